/*
 * Overrides the window's message box and file dialog so that each one runs a nested event loop
 * while it is open. Each open box is recorded with the status-line count, start-button state and
 * invalidation count at entry and at close. Boxes may open inside one another, which depth and
 * maxDepth track.
 */
#include "tests/support/pumping_window.h"

#include "tests/support/sim_bench.h"

#include <algorithm>

namespace testsupport {

MessageAnswer PumpingWindow::ShowMessage(const MessageRequest& request) {
    // The base class records the request first. The nested loop then runs, and only after it ends
    // is the base's answer returned.
    const MessageAnswer answer = RecordingWindow::ShowMessage(request);
    Pump(request.text);
    return answer;
}

QString PumpingWindow::AskForFile(const FileDialogRequest& request) {
    const QString answer = RecordingWindow::AskForFile(request);
    Pump(request.title);
    return answer;
}

QStringList PumpingWindow::LinesWhileOpen(std::size_t index) const {
    QStringList lines;
    const OpenBox& box = boxes.at(index);
    // linesAtClose is 0 until the box closes, so a box that is still open yields no lines.
    for (std::size_t i = box.linesAtEntry; i < box.linesAtClose; ++i) {
        lines.push_back(status[i].text);
    }
    return lines;
}

void PumpingWindow::Pump(const QString& text) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    const std::size_t index = boxes.size();
    // The closing counts start at 0 and are filled in below, once the loop returns.
    boxes.push_back({text, depth, status.size(), 0, startButtonShown, invalidations, 0});
    // A copy: boxes opened inside this one may grow the vector.
    const OpenBox opened = boxes[index];
    if (whenOpened) {
        whenOpened(opened);
    }
    if (closeWhen) {
        // The loop runs until closeWhen holds or closeAfterMs passes. A timeout still closes the
        // box.
        PumpUntil([&] { return closeWhen(opened); }, closeAfterMs);
    } else {
        PumpFor(pumpMs);
    }
    // The box is found again by index, because nested boxes may have reallocated the vector during
    // the loop.
    boxes[index].linesAtClose = status.size();
    boxes[index].invalidationsAtClose = invalidations;
    --depth;
}

} // namespace testsupport
