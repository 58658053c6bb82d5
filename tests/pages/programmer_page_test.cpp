// The execution page's START/STOP and radio rules, and the sheet's page and close rules the
// window applies, on the simulated bench with the example topology.
#include "page_bench.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using pagetest::PageBench;
using M = ProgrammerPageModel;

// The default bench, slowed down so that a run lasts long enough to look at it.
void UseSlowBench() {
    // The path is built by joining the source directory macro and the literal as adjacent string
    // literals.
    QFile file(QStringLiteral(TESSARO_SOURCE_DIR "/examples/benches/default.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray json = file.readAll();
    // The match is on the exact text, the space after the colon included. The 1500 ms programming
    // time keeps a run going long enough to inspect it.
    json.replace("\"programmingMs\": 20", "\"programmingMs\": 1500");
    ASSERT_FALSE(testsupport::UseBench(json).isEmpty());
}

class ProgrammerPage : public ::testing::Test {
protected:
    void SetUp() override {
        UseSlowBench();
        bench = std::make_unique<PageBench>();
        topology = testsupport::CopyExampleTopology();
        // Loading must succeed, because every test changes pages or starts a run on this topology.
        ASSERT_EQ(bench->sheet.LoadTopologyFile(topology), CSheet::LoadResult::Loaded);
    }
    void TearDown() override {
        // A run left going by a test is stopped and waited for, up to 20000 ms, before the fixture
        // is destroyed.
        if (bench != nullptr && bench->sheet.GetProgrammerStatus()) {
            static_cast<void>(bench->sheet.StopProgramming()); // the wait below tells
            testsupport::PumpUntil([this] { return bench->sheet.LastRun().ended; }, 20000);
        }
    }
    const ControlState& Control(int id) const { return bench->programmer.Controls().At(id); }
    bool Running() { return bench->sheet.GetProgrammerStatus(); }
    // START prepares the hubs while the event loop runs; the manager starts after.
    bool StartedRunning() {
        // Pumps events for up to 20000 ms until the manager reports running; false means it never
        // started.
        return testsupport::PumpUntil([this] { return Running(); }, 20000);
    }

    std::unique_ptr<PageBench> bench;
    QString topology;
};

TEST_F(ProgrammerPage, EnteringThePageShowsTheTopologyFile) {
    // The box stays empty until the programmer page is entered.
    EXPECT_TRUE(Control(M::kTopologyFileBox).text.isEmpty());
    ASSERT_TRUE(bench->sheet.RequestActivePage(kProgrammerPage));
    EXPECT_EQ(Control(M::kTopologyFileBox).text, topology);
    // The topology menu is off on the programmer page and back on once the config page is active
    // again.
    EXPECT_FALSE(bench->window.topologyMenuEnabled);
    ASSERT_TRUE(bench->sheet.RequestActivePage(kConfigPage));
    EXPECT_TRUE(bench->window.topologyMenuEnabled);
}

TEST_F(ProgrammerPage, StartTurnsIntoStopAndStopHidesBothUntilTheRunEnds) {
    ASSERT_TRUE(bench->sheet.RequestActivePage(kProgrammerPage));
    EXPECT_TRUE(Control(M::kStartButton).visible);
    EXPECT_FALSE(Control(M::kStopButton).visible);

    bench->programmer.OnBnClickedButtonStart();
    ASSERT_TRUE(StartedRunning());
    EXPECT_FALSE(Control(M::kStartButton).visible);
    EXPECT_TRUE(Control(M::kStopButton).visible);

    // A second START while the manager runs is refused and changes no button.
    bench->programmer.OnBnClickedButtonStart();
    EXPECT_FALSE(Control(M::kStartButton).visible);
    EXPECT_TRUE(Control(M::kStopButton).visible);

    // After STOP both buttons stay hidden until the run has ended, so neither can be pressed while
    // it winds down.
    bench->programmer.OnBnClickedStopProgramButton();
    EXPECT_FALSE(Control(M::kStartButton).visible);
    EXPECT_FALSE(Control(M::kStopButton).visible);
    EXPECT_TRUE(bench->programmer.Status().Text().contains(
        QStringLiteral("Stopping the execution engine. Please wait..\r\n")));

    // Once LastRun().ended turns true, START is shown again and STOP stays hidden.
    ASSERT_TRUE(testsupport::PumpUntil([this] { return bench->sheet.LastRun().ended; }, 20000));
    EXPECT_TRUE(Control(M::kStartButton).visible);
    EXPECT_FALSE(Control(M::kStopButton).visible);
}

TEST_F(ProgrammerPage, RadioButtonsFollowTheMenuMarksAndRefuseChangesDuringARun) {
    EXPECT_TRUE(Control(M::kRadioOnce).checked);
    EXPECT_FALSE(Control(M::kRadioAutomated).checked);

    bench->programmer.OnBnClickedRadioOnce(); // already selected: nothing changes
    EXPECT_TRUE(bench->sheet.IsExecuteOnce());
    EXPECT_TRUE(Control(M::kRadioOnce).checked);

    // Outside a run the choice switches and the window's execute-once mark is cleared.
    bench->programmer.OnBnClickedRadioAutomated();
    EXPECT_FALSE(bench->sheet.IsExecuteOnce());
    EXPECT_FALSE(bench->window.executeOnceShown);
    EXPECT_TRUE(Control(M::kRadioAutomated).checked);
    EXPECT_FALSE(Control(M::kRadioOnce).checked);

    bench->programmer.OnBnClickedRadioOnce();
    ASSERT_TRUE(bench->sheet.IsExecuteOnce());

    ASSERT_TRUE(bench->sheet.RequestActivePage(kProgrammerPage));
    bench->programmer.OnBnClickedButtonStart();
    ASSERT_TRUE(StartedRunning());
    // During a run the click is refused: the sheet stays on execute once, the window's mark stays,
    // and the radios still show once.
    bench->programmer.OnBnClickedRadioAutomated();
    EXPECT_TRUE(bench->sheet.IsExecuteOnce());
    EXPECT_TRUE(bench->window.executeOnceShown);
    EXPECT_TRUE(Control(M::kRadioOnce).checked);
    EXPECT_FALSE(Control(M::kRadioAutomated).checked);
}

TEST_F(ProgrammerPage, PageChangesAreRefusedWhileUnsavedOrRunning) {
    // An unsaved topology blocks entering the programmer page.
    bench->sheet.SetTopologySaved(false);
    // Earlier messages are cleared so the count below holds only the refusal's message.
    bench->window.Clear();
    EXPECT_FALSE(bench->sheet.RequestActivePage(kProgrammerPage));
    EXPECT_EQ(bench->sheet.ActivePage(), kConfigPage);
    ASSERT_EQ(bench->window.messages.size(), 1u);
    EXPECT_EQ(bench->window.messages[0].text,
              QStringLiteral("Save the topology before Programming"));
    EXPECT_EQ(bench->window.messages[0].icon, MessageIcon::Exclamation);

    bench->sheet.SetTopologySaved(true);
    ASSERT_TRUE(bench->sheet.RequestActivePage(kProgrammerPage));
    bench->programmer.OnBnClickedButtonStart();
    ASSERT_TRUE(StartedRunning());
    bench->window.Clear();
    // During a run, going to the config page is refused with a message of its own.
    EXPECT_FALSE(bench->sheet.RequestActivePage(kConfigPage));
    EXPECT_EQ(bench->sheet.ActivePage(), kProgrammerPage);
    ASSERT_EQ(bench->window.messages.size(), 1u);
    EXPECT_EQ(bench->window.messages[0].text,
              QStringLiteral("Stop Programming before modifying the configuration"));
}

TEST_F(ProgrammerPage, ClosingAsksOnlyWhileARun) {
    bench->window.Clear();
    // With no run, closing goes ahead without a question.
    EXPECT_TRUE(bench->sheet.ConfirmClose());
    EXPECT_TRUE(bench->window.messages.empty());

    ASSERT_TRUE(bench->sheet.RequestActivePage(kProgrammerPage));
    bench->programmer.OnBnClickedButtonStart();
    ASSERT_TRUE(StartedRunning());
    // The answer is queued before ConfirmClose asks; No keeps the tool open.
    bench->window.messageAnswers.push_back(MessageAnswer::No);
    EXPECT_FALSE(bench->sheet.ConfirmClose());
    ASSERT_EQ(bench->window.messages.size(), 1u);
    EXPECT_EQ(bench->window.messages[0].caption, QStringLiteral("Quit Tool?"));
    EXPECT_EQ(bench->window.messages[0].text,
              QStringLiteral("Programmer thread is still running.\r\nClick Yes to Quit anyway"));
    EXPECT_EQ(bench->window.messages[0].buttons, MessageButtons::YesNo);
    // A second close asks again, and Yes lets it go ahead.
    bench->window.messageAnswers.push_back(MessageAnswer::Yes);
    EXPECT_TRUE(bench->sheet.ConfirmClose());
}

} // namespace
