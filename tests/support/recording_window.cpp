/*
 * Implements the recording side of the sheet window interface: each call the sheet makes is
 * appended to a public vector or bumps a counter or flag, and message boxes and file dialogs take
 * their answers from the front of scripted queues. The query helpers read recorded status lines
 * and messages back as plain texts, and Clear empties the recordings between a test's steps.
 */
#include "tests/support/recording_window.h"

namespace testsupport {

void RecordingWindow::AppendStatus(int page, const QString& line) {
    status.push_back({page, line});
}

void RecordingWindow::ActivatePage(int page) {
    activePage = page;
    activatedPages.push_back(page);
}

MessageAnswer RecordingWindow::ShowMessage(const MessageRequest& request) {
    messages.push_back(request);
    // With no scripted answer left, the request's own default answer is returned, so a test
    // scripts only the answers it cares about.
    if (messageAnswers.empty()) {
        return request.DefaultAnswer();
    }
    const MessageAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

QString RecordingWindow::AskForFile(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    // Once the scripted file answers run out, an empty path is returned, as a cancelled dialog
    // would give.
    if (fileAnswers.empty()) {
        return QString();
    }
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

void RecordingWindow::ShowExecutionOption(bool once) {
    executeOnceShown = once;
}

void RecordingWindow::EnableTopologyMenu(bool enabled) {
    topologyMenuEnabled = enabled;
}

void RecordingWindow::ShowStartButton() {
    ++startButtonShown;
}

void RecordingWindow::UpdateCfgSettingUI() {
    ++cfgUpdates;
}

void RecordingWindow::InvalidateTree() {
    ++invalidations;
}

void RecordingWindow::ShowCounters(const std::optional<ProductionCounters>& shown) {
    counters.push_back(shown);
}

QStringList RecordingWindow::StatusTexts(int page) const {
    QStringList texts;
    for (const StatusLine& line : status) {
        // A negative page selects the lines of every page.
        if (page < 0 || line.page == page) {
            texts.push_back(line.text);
        }
    }
    return texts;
}

QStringList RecordingWindow::StatusTextsSince(std::size_t mark) const {
    QStringList texts;
    for (std::size_t i = mark; i < status.size(); ++i) {
        texts.push_back(status[i].text);
    }
    return texts;
}

QStringList RecordingWindow::MessageTexts() const {
    QStringList texts;
    for (const MessageRequest& m : messages) {
        texts.push_back(m.text);
    }
    return texts;
}

// Only the four recorded lists are emptied; counters, flags, the counters list and the scripted
// queues keep their values. A mark taken before Clear then yields nothing from StatusTextsSince
// until the status list grows past it.
void RecordingWindow::Clear() {
    status.clear();
    messages.clear();
    fileRequests.clear();
    activatedPages.clear();
}

} // namespace testsupport
