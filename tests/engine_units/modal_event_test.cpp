// Device events and the message boxes of the sheet: a box's nested event loop hands posted
// events to the sheet at once and in posting order; a handler never runs inside another, and
// the notice a handler raises is shown once the handler is done, with events still flowing.
#include "app/device_event.h"
#include "app/sheet.h"
#include "hub/hub_abi.h"
#include "hub/hub_status_text.h"
#include "tests/support/pumping_window.h"
#include "tests/support/sim_bench.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace testsupport;

void PostManagerState(int32_t state) {
    DeviceStatusNotifier(hubabi::IntegerToEventData(state), hubabi::kEventManagerState);
}

QStringList ManagerLines(std::initializer_list<int32_t> states) {
    QStringList lines;
    for (const int32_t state : states) {
        lines.push_back(ManagerStateText(state));
    }
    return lines;
}

void PostFailedRunEnd() {
    DeviceStatusNotifier(hubabi::IntegerToEventData(hubabi::kRunSomeFailed),
                         hubabi::kEventRunEnded);
}

TEST(ModalEventTest, EventsArrivingWhileABoxIsOpenAreHandledAtOnceInOrder) {
    EnsureCoreApplication();
    PumpingWindow window;
    CSheet sheet(window);
    window.whenOpened = [](const PumpingWindow::OpenBox&) {
        for (const int32_t state : {hubabi::kManagerReady, hubabi::kManagerStarted,
                                    hubabi::kManagerFinished, hubabi::kManagerNothingToDo}) {
            PostManagerState(state);
        }
    };
    window.closeWhen = [&](const PumpingWindow::OpenBox&) { return window.status.size() == 4; };
    MessageRequest request;
    request.text = QStringLiteral("a box");
    sheet.Ask(request);

    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.LinesWhileOpen(0),
              ManagerLines({hubabi::kManagerReady, hubabi::kManagerStarted,
                            hubabi::kManagerFinished, hubabi::kManagerNothingToDo}));
}

TEST(ModalEventTest, AHandlersNoticeComesAfterItsStateChangesAndEventsFlowInside) {
    EnsureCoreApplication();
    PumpingWindow window;
    CSheet sheet(window);
    // The end of a failed run shows a warning box; a state event posted while it is open is
    // handled before it closes.
    window.whenOpened = [](const PumpingWindow::OpenBox&) {
        PostManagerState(hubabi::kManagerStarted);
    };
    const QString started = ManagerStateText(hubabi::kManagerStarted);
    window.closeWhen = [&](const PumpingWindow::OpenBox&) {
        return window.StatusTexts().contains(started);
    };
    PostFailedRunEnd();
    ASSERT_TRUE(PumpUntil([&] { return window.boxes.size() == 1 && window.depth == 0; }));

    EXPECT_EQ(window.MessageTexts(),
              QStringList({QStringLiteral("Operation on one or more device failed")}));
    EXPECT_EQ(window.boxes[0].startButtonAtEntry, 1) << "START comes back before the box";
    EXPECT_TRUE(sheet.LastRun().ended);
    EXPECT_TRUE(window.LinesWhileOpen(0).contains(started));
}

TEST(ModalEventTest, NoticesOfRunsThatEndBackToBackComeEachAfterItsOwnEnd) {
    EnsureCoreApplication();
    PumpingWindow window;
    CSheet sheet(window);
    // Two failed runs end back to back: each warning opens once its run's end is handled,
    // START shown first; the state events between them are handled in order meanwhile.
    PostFailedRunEnd();
    PostManagerState(hubabi::kManagerReady);
    PostFailedRunEnd();
    PostManagerState(hubabi::kManagerStarted);
    const QString started = ManagerStateText(hubabi::kManagerStarted);
    ASSERT_TRUE(PumpUntil([&] {
        return window.StatusTexts().contains(started) && window.boxes.size() == 2 &&
               window.depth == 0;
    }));

    EXPECT_EQ(window.boxes[0].startButtonAtEntry, 1);
    EXPECT_EQ(window.boxes[1].startButtonAtEntry, 2);
    const QStringList lines = window.StatusTexts();
    EXPECT_LT(lines.indexOf(ManagerStateText(hubabi::kManagerReady)), lines.indexOf(started));
}

TEST(ModalEventTest, EventsPostedBeforeTheWindowClosedAreOnlyFreed) {
    EnsureCoreApplication();
    RecordingWindow window;
    CSheet sheet(window);
    PostManagerState(hubabi::kManagerStarted);
    DeviceStatusNotifier(std::malloc(16), hubabi::kEventRepaint);
    sheet.OnDestroy();
    PumpFor(50);
    EXPECT_TRUE(window.StatusTexts().isEmpty());
    EXPECT_EQ(window.invalidations, 0);
    EXPECT_EQ(sheet.GetTreeCtrl().FirstRootItem(), nullptr) << "no enumeration after close";
}

} // namespace
