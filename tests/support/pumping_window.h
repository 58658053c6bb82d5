// A recording window whose message boxes and file dialogs run a nested event loop while they
// are open, as real ones do, so that posted device events are handled in the middle of the
// operation that asked. It records what happened while each one was open.
#pragma once

#include "tests/support/recording_window.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace testsupport {

class PumpingWindow : public RecordingWindow {
public:
    // One message box or file dialog, from opening to closing.
    struct OpenBox {
        QString text;  // the message, or the dialog's title
        int depth = 0; // 1: opened while no other was open
        std::size_t linesAtEntry = 0;
        std::size_t linesAtClose = 0;
        int startButtonAtEntry = 0;
        int invalidationsAtEntry = 0;
        int invalidationsAtClose = 0;
    };

    // Runs when a box opens, before its loop (e.g. posts events); may be left empty.
    std::function<void(const OpenBox&)> whenOpened;
    // The box closes once this holds (or after closeAfterMs); empty: after pumpMs.
    std::function<bool(const OpenBox&)> closeWhen;
    int pumpMs = 50;
    int closeAfterMs = 5000;

    std::vector<OpenBox> boxes; // in the order they opened
    int depth = 0;
    int maxDepth = 0;

    MessageAnswer ShowMessage(const MessageRequest& request) override;
    QString AskForFile(const FileDialogRequest& request) override;

    // The status lines added while box `index` was open.
    QStringList LinesWhileOpen(std::size_t index) const;

private:
    void Pump(const QString& text);
};

} // namespace testsupport
