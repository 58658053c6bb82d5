/*
 * Stands in for a window where there is no screen. Status lines go to stdout and message texts to
 * stderr, each flushed at once. File dialogs get the one name set beforehand.
 */
#include "cli/headless_window.h"

void HeadlessWindow::AppendStatus(int, const QString& line) {
    std::fprintf(out_, "%s\n", qUtf8Printable(line));
    std::fflush(out_);
}

void HeadlessWindow::ShowStartButton() {
    startShown_ = true;
    if (startListener_) {
        // Called on every showing, not only the first.
        startListener_();
    }
}

MessageAnswer HeadlessWindow::ShowMessage(const MessageRequest& request) {
    QString text = request.text;
    while (text.endsWith(u'\n') || text.endsWith(u'\r')) {
        // Strips trailing line ends so each message stays on one stderr line.
        text.chop(1);
    }
    std::fprintf(err_, "%s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(text));
    std::fflush(err_);
    return request.DefaultAnswer();
}

QString HeadlessWindow::AskForFile(const FileDialogRequest&) {
    const QString answer = nextFile_;
    // Cleared, so a second dialog gets an empty answer, which means cancelled.
    nextFile_.clear();
    return answer;
}
