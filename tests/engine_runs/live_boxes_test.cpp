// An automated run while boards are swapped and the operator has a message box open: "Quit
// Tool?", the refused page change and, after STOP, the end-of-run warning. Each box's event
// loop keeps handling the library's events: status lines and repaints, removals, arrivals
// and their preparation, all while the device records are built again under the box.
#include "run_fixture.h"

#include "tests/support/pumping_window.h"

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

class LiveBoxesTest : public EngineRunTestBase<PumpingWindow> {
protected:
    static constexpr int kSwapMs = 500;
    static constexpr int kSwaps = 20;

    // One socket at 1-1-1 whose board is swapped every kSwapMs; the third board fails.
    bool StartSwappingRun() {
        SimBenchJson bench(1, 100);
        bench.AddSwapped(SimBoard(), {.count = kSwaps,
                                      .everyMs = kSwapMs,
                                      .leaveEarlyMs = 100,
                                      .arriveEarlyMs = 50,
                                      .failing = [](int k) { return k == 2; }});
        const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
        return StartOn(bench,
                       {TopologyNode::Controller(u"1-1"_s), SchemeHub(u"1-1-1"_s, u"H1"_s, cfg)}) &&
               S().ChooseOption(false) && S().StartAndWait();
    }

    // The box stays open until a board has left, another has arrived and been prepared, and
    // has been programmed: one whole swap handled inside it.
    void CloseAfterOneSwap() {
        W().closeWhen = [this](const PumpingWindow::OpenBox& box) {
            const QStringList lines = S().LinesSince(box.linesAtEntry);
            const auto removed = lines.indexOf(u"Device Removed"_s);
            return removed >= 0 &&
                   lines.indexOf(u"Status of H1 : Programmed and Verified Successfully"_s,
                                 removed) > removed;
        };
    }

    void ExpectOneSwapHandledInside(std::size_t box) {
        const QStringList lines = W().LinesWhileOpen(box);
        EXPECT_TRUE(lines.contains(u"Device Removed"_s)) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(u"Device Arrived"_s));
        EXPECT_FALSE(lines.filter(u" : Device Prepared for operation"_s).isEmpty());
        EXPECT_TRUE(lines.contains(u"Status of H1 : Programmed and Verified Successfully"_s));
        EXPECT_GT(W().boxes[box].invalidationsAtClose, W().boxes[box].invalidationsAtEntry)
            << "the tree is repainted";
    }
};

TEST_F(LiveBoxesTest, EveryKindOfBoxKeepsARunningLineLive) {
    ASSERT_TRUE(StartSwappingRun());
    ASSERT_TRUE(PumpUntil([&] {
        return !S().LinesWith(u"Status of H1 : Programmed and Verified Successfully"_s).isEmpty();
    }));

    // "Quit Tool?": Enter answers No, and the line goes on while the operator reads it.
    CloseAfterOneSwap();
    EXPECT_FALSE(Sheet().ConfirmClose());
    ASSERT_EQ(W().boxes.size(), 1U);
    EXPECT_EQ(W().messages[0].caption, u"Quit Tool?"_s);
    EXPECT_EQ(W().messages[0].DefaultAnswer(), MessageAnswer::No);
    ExpectOneSwapHandledInside(0);

    // The refused page change.
    EXPECT_FALSE(Sheet().RequestActivePage(kConfigPage));
    ASSERT_EQ(W().boxes.size(), 2U);
    EXPECT_EQ(W().boxes[1].text, u"Stop Programming before modifying the configuration"_s);
    ExpectOneSwapHandledInside(1);
    EXPECT_TRUE(Sheet().GetProgrammerStatus());

    // STOP: the end-of-run warning opens once the counters are saved and START is back; the
    // next board that arrives while it is open is shown (the tree is built again) but not
    // prepared, since the run is over.
    ASSERT_FALSE(S().LinesWith(u"Status of H1 : Failed Program Verify"_s).isEmpty());
    W().closeWhen = [this](const PumpingWindow::OpenBox& box) {
        return S().LinesSince(box.linesAtEntry).contains(u"Device Arrived"_s);
    };
    ASSERT_TRUE(S().StopAndWait());
    ASSERT_TRUE(PumpUntil([&] { return W().boxes.size() == 3 && W().depth == 0; }));
    EXPECT_EQ(W().boxes[2].text, u"Operation on one or more device failed"_s);
    EXPECT_GE(W().boxes[2].startButtonAtEntry, 1);
    const QStringList afterRun = W().LinesWhileOpen(2);
    EXPECT_TRUE(afterRun.contains(u"Device Arrived"_s)) << afterRun.join(u'\n').toStdString();
    EXPECT_TRUE(afterRun.filter(u"Device Prepared"_s).isEmpty());
    EXPECT_EQ(W().maxDepth, 1);

    // Every board programmed got a number of its own, and the file holds a later one.
    const auto record = ReadProgrammingRecord();
    EXPECT_TRUE(RepeatedSerials(record).isEmpty());
    const QStringList accepted = AcceptedSerials(record);
    ASSERT_GE(accepted.size(), 3);
    EXPECT_GE(FileCurrent(u"1-1-1"_s).toInt(), accepted.size() + 1);
}

} // namespace
} // namespace testsupport
