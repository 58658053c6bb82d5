// The window's own rules: which page may come to the front, the Topology menu on the
// execution page, and what closing the window asks while a run is active.
#include "app/sheet.h"
#include "tests/support/bench_builder.h"
#include "tests/support/files.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using namespace testsupport;

// Turns a UTF-8 literal into a QString; every expected text in these tests goes through it.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The two refusals RequestActivePage shows, each as an exclamation box.
const QString kSaveFirst = QStringLiteral("Save the topology before Programming");
const QString kStopFirst = QStringLiteral("Stop Programming before modifying the configuration");

// Each test starts with a one-Aster bench and a matching file on disk. The file is not loaded
// until LoadSaved is called, so the sheet begins with nothing saved.
class PageRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(UseBench(SimBenchJson().Add(SimBoard::Aster(0, 1)).ToJson()).isEmpty());
        saved_ = SandboxPath(S("saved.tcf"));
        // Controller 1-1 and hub 1-1-1 match the bench, so loading this file succeeds.
        ASSERT_TRUE(WriteTopologyFile(
            saved_, {TopologyNode::Controller(S("1-1")), TopologyNode::Hub(S("1-1-1"))}));
        ASSERT_TRUE(f.Start());
    }

    // Loads the file directly, without a dialog. Clear then drops the load's status lines, so
    // later checks see only what the test itself causes.
    void LoadSaved() {
        ASSERT_EQ(f.sheet->LoadTopologyFile(saved_), CSheet::LoadResult::Loaded);
        ASSERT_TRUE(f.sheet->IsTopologySaved());
        f.window.Clear();
    }

    SheetFixture f;
    QString saved_;
};

TEST_F(PageRulesTest, ExecutionPageNeedsASavedTopology) {
    ASSERT_FALSE(f.sheet->IsTopologySaved());
    f.window.Clear();

    // The refusal leaves every piece of page state on the configuration page: the tree's drawing
    // mode, the Topology menu and PageBeforeChange.
    EXPECT_FALSE(f.sheet->RequestActivePage(kProgrammerPage));
    ASSERT_EQ(f.window.MessageTexts(), QStringList({kSaveFirst}));
    EXPECT_EQ(f.window.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(f.sheet->ActivePage(), kConfigPage);
    EXPECT_EQ(f.window.activePage, kConfigPage);
    EXPECT_EQ(f.sheet->GetTreeCtrl().ExecutionMode(), TopologyTreeModel::kConfigurationDrawing);
    EXPECT_TRUE(f.window.topologyMenuEnabled);
    EXPECT_EQ(f.sheet->PageBeforeChange(), kConfigPage);

    // Staying where one is needs nothing.
    EXPECT_TRUE(f.sheet->RequestActivePage(kConfigPage));
    EXPECT_EQ(f.window.messages.size(), 1U);
}

TEST_F(PageRulesTest, TopologyMenuIsGreyedOnTheExecutionPageOnly) {
    LoadSaved();
    // With a saved topology the switch succeeds, greys the Topology menu and changes the tree to
    // execution drawing.
    ASSERT_TRUE(f.sheet->RequestActivePage(kProgrammerPage));
    EXPECT_TRUE(f.window.messages.empty());
    EXPECT_EQ(f.window.activePage, kProgrammerPage);
    EXPECT_FALSE(f.window.topologyMenuEnabled);
    EXPECT_EQ(f.sheet->GetTreeCtrl().ExecutionMode(), TopologyTreeModel::kExecutionDrawing);
    // Status lines now go to the execution page.
    f.sheet->AddStatus(S("line"));
    // Once the execution page is in front, AddStatus writes there instead of the configuration
    // page.
    EXPECT_EQ(f.window.StatusTexts(kProgrammerPage), QStringList({S("line")}));

    ASSERT_TRUE(f.sheet->RequestActivePage(kConfigPage));
    // PageBeforeChange records the page just left.
    EXPECT_EQ(f.sheet->PageBeforeChange(), kProgrammerPage);
    EXPECT_EQ(f.window.activePage, kConfigPage);
    EXPECT_TRUE(f.window.topologyMenuEnabled);
    EXPECT_EQ(f.sheet->GetTreeCtrl().ExecutionMode(), TopologyTreeModel::kConfigurationDrawing);
    EXPECT_TRUE(f.window.messages.empty());
}

TEST_F(PageRulesTest, ClosingAsksOnlyWhileARunIsActive) {
    // With no run active, closing succeeds without a question.
    EXPECT_TRUE(f.sheet->ConfirmClose());
    EXPECT_TRUE(f.window.messages.empty());
}

// An automated run with nothing to program keeps the programmer manager running until STOP.
TEST_F(PageRulesTest, DuringARunTheExecutionPageStaysAndClosingAsks) {
    LoadSaved();
    // The automated run brings the execution page to the front by itself. StartAndWait then
    // returns once the programmer reports that it is running.
    f.sheet->OnProgramoptionsAutomatedprogram();
    ASSERT_EQ(f.sheet->ActivePage(), kProgrammerPage);
    ASSERT_TRUE(testsupport::StartAndWait(*f.sheet));
    ASSERT_TRUE(f.sheet->GetProgrammerStatus());
    f.window.Clear();

    // While a run is active, the configuration page is refused with kStopFirst.
    EXPECT_FALSE(f.sheet->RequestActivePage(kConfigPage));
    ASSERT_EQ(f.window.MessageTexts(), QStringList({kStopFirst}));
    EXPECT_EQ(f.window.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(f.window.activePage, kProgrammerPage);
    EXPECT_FALSE(f.window.topologyMenuEnabled);

    f.window.Clear();
    // The answers are used in order, one per question: the first close is refused and the second
    // accepted.
    f.window.messageAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    EXPECT_FALSE(f.sheet->ConfirmClose());
    EXPECT_TRUE(f.sheet->ConfirmClose());
    ASSERT_EQ(f.window.messages.size(), 2U);
    for (const MessageRequest& question : f.window.messages) {
        EXPECT_EQ(question.text,
                  S("Programmer thread is still running.\r\nClick Yes to Quit anyway"));
        EXPECT_EQ(question.caption, S("Quit Tool?"));
        EXPECT_EQ(question.icon, MessageIcon::Question);
        EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    }
    // Answering the question does not stop the run.
    EXPECT_TRUE(f.sheet->GetProgrammerStatus());

    // StopProgramming only asks the run to stop. PumpUntil processes events for up to 20000 ms
    // until LastRun reports that the run has ended.
    ASSERT_TRUE(f.sheet->StopProgramming());
    ASSERT_TRUE(PumpUntil([&] { return f.sheet->LastRun().ended; }, 20000));
    EXPECT_FALSE(f.sheet->GetProgrammerStatus());
    f.window.Clear();
    EXPECT_TRUE(f.sheet->ConfirmClose());
    // Once the run has ended, the configuration page comes back and the menu is enabled again.
    EXPECT_TRUE(f.sheet->RequestActivePage(kConfigPage));
    EXPECT_TRUE(f.window.messages.empty());
    EXPECT_TRUE(f.window.topologyMenuEnabled);
}

} // namespace
