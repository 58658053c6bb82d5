// A window for engine tests: records everything the sheet shows and answers message boxes and
// file dialogs from scripted answers (the default button / cancel when none is scripted).
#pragma once

#include "app/sheet_window.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <vector>

namespace testsupport {

class RecordingWindow : public ISheetWindow {
public:
    struct StatusLine {
        int page;
        QString text;
    };

    // Recorded.
    std::vector<StatusLine> status;
    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> fileRequests;
    std::vector<int> activatedPages;
    int activePage = kConfigPage;
    bool executeOnceShown = true;
    bool topologyMenuEnabled = true;
    int startButtonShown = 0; // times ShowStartButton ran
    int cfgUpdates = 0;
    int invalidations = 0;
    std::vector<std::optional<ProductionCounters>> counters; // every ShowCounters, in order
    QString hubLibrary;                                      // the last ShowHubLibrary

    // Scripted answers, used in order.
    std::deque<MessageAnswer> messageAnswers;
    std::deque<QString> fileAnswers;

    void AppendStatus(int page, const QString& line) override;
    void ActivatePage(int page) override;
    MessageAnswer ShowMessage(const MessageRequest& request) override;
    QString AskForFile(const FileDialogRequest& request) override;
    void ShowExecutionOption(bool once) override;
    void EnableTopologyMenu(bool enabled) override;
    void ShowStartButton() override;
    void UpdateCfgSettingUI() override;
    void InvalidateTree() override;
    void ShowCounters(const std::optional<ProductionCounters>& shown) override;
    void ShowHubLibrary(const QString& text) override { hubLibrary = text; }

    // The texts of the status lines (of one page, or of all when page < 0).
    QStringList StatusTexts(int page = -1) const;
    // The texts of the status lines from index `mark` on (of every page).
    QStringList StatusTextsSince(std::size_t mark) const;
    QStringList MessageTexts() const;
    void Clear();
};

} // namespace testsupport
