// The engine's tree as a Qt item model: QAbstractItemModelTester watches it through start-up,
// re-enumerations, the topology commands and item changes, and must find nothing wrong.
#include "app/sheet.h"
#include "tests/support/bench_builder.h"
#include "tests/support/files.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>

namespace {

using namespace testsupport;

// Collects what the model tester reports (it reports through its logging category).
QStringList& TesterReports() {
    // A function-local static, so the list exists before the first report arrives and is shared by
    // every test in the binary. Nothing here ever clears it, so a report logged in one test also
    // fails the final check of each later test.
    static QStringList reports;
    return reports;
}

// Holds whatever handler was installed before SetUp. Messages from other categories keep going
// there, and TearDown puts it back.
QtMessageHandler& PreviousHandler() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

// Works as the Qt message handler. Messages in the qt.modeltest category are stored and not passed
// on. Every other message goes to the previous handler, or is dropped when there was none.
void CollectTesterReports(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (context.category != nullptr &&
        QLatin1String(context.category) == QLatin1String("qt.modeltest")) {
        TesterReports().push_back(text);
        return;
    }
    if (PreviousHandler() != nullptr) {
        PreviousHandler()(type, context, text);
    }
}

// Installs the collecting handler for each test. The testers below use Warning mode, so their
// findings arrive as log messages that this handler collects, instead of aborting the run.
class TreeModelTest : public ::testing::Test {
protected:
    void SetUp() override { PreviousHandler() = qInstallMessageHandler(CollectTesterReports); }
    void TearDown() override { qInstallMessageHandler(PreviousHandler()); }
};

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Runs start-up, a file load, a rename, two deletions and three re-enumerations while the tester
// watches every signal. The test passes only if the tester logged nothing.
TEST_F(TreeModelTest, ModelStaysConsistentThroughEnumerationsAndCommands) {
    ASSERT_FALSE(UseBench(SimBenchJson(2)
                              .Add(SimBoard::Aster(0, 1))
                              .Add(SimBoard::Aster(0, 2, 1))
                              .Add(SimBoard::Device(0, 4, 2))
                              .Add(SimBoard::Aster(0, 5))
                              .ToJson())
                     .isEmpty());
    // The file names a controller at 1-1 and a hub at 1-1-1 with a label, so loading it changes
    // the texts of rows that already exist.
    const QString file = SandboxPath(S("tree.tcf"));
    ASSERT_TRUE(WriteTopologyFile(
        file, {TopologyNode::Controller(S("1-1")), TopologyNode::Hub(S("1-1-1"), S("Labelled"))}));
    SheetFixture f;
    TopologyTreeModel& model = f.sheet->GetTreeCtrl();
    // Made before Start, so the first reset and population of the tree are checked as well.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    ASSERT_TRUE(f.Start());
    // Start-up must reset the model at least once.
    EXPECT_GE(resets.count(), 1);
    ASSERT_EQ(f.sheet->LoadTopologyFile(file), CSheet::LoadResult::Loaded);
    f.sheet->OnTopologyView();
    f.sheet->SelectTreeItem(f.Item(S("1-1-1-1")));
    f.sheet->OnTvnEndlabeleditConfigTree(f.Item(S("1-1-1-1")), S("Renamed"), false);
    // Each EnumUSB after a rename or deletion rebuilds the tree under the tester, so removing and
    // inserting rows is checked after every change.
    f.sheet->EnumUSB();
    f.sheet->DeleteTreeItems(f.Item(S("1-1-1")));
    f.sheet->EnumUSB();
    // Deleting the first root item takes away the whole tree before the last enumeration builds it
    // again.
    f.sheet->DeleteTreeItems(model.FirstRootItem());
    f.sheet->EnumUSB();

    // Compared with an empty list, so the text of any report shows in the failure output.
    EXPECT_EQ(TesterReports(), QStringList());
}

TEST_F(TreeModelTest, ModelShowsTextsRecordsAndEditabilityByPage) {
    ASSERT_FALSE(UseBench(SimBenchJson().Add(SimBoard::Aster(0, 1)).ToJson()).isEmpty());
    const QString file = SandboxPath(S("tree.tcf"));
    ASSERT_TRUE(WriteTopologyFile(
        file, {TopologyNode::Controller(S("1-1")), TopologyNode::Hub(S("1-1-1"))}));
    SheetFixture f;
    TopologyTreeModel& model = f.sheet->GetTreeCtrl();
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(f.Start());
    ASSERT_EQ(f.sheet->LoadTopologyFile(file), CSheet::LoadResult::Loaded);

    // Exactly one top-level row, the root. Its kRecordRole value is null because it has no record.
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(model.data(root).toString(), S("My Computer"));
    EXPECT_EQ(model.data(root, TopologyTreeModel::kRecordRole).value<void*>(), nullptr);
    ASSERT_EQ(model.rowCount(root), 1);
    const QModelIndex controller = model.index(0, 0, root);
    const QModelIndex hub = model.index(0, 0, controller);
    EXPECT_EQ(model.data(hub).toString(), S("Aster"));
    // The record role hands back the same record pointer the fixture finds for 1-1-1.
    EXPECT_EQ(model.data(hub, TopologyTreeModel::kRecordRole).value<void*>(),
              static_cast<void*>(f.Record(S("1-1-1"))));
    EXPECT_EQ(model.parent(hub), controller);
    EXPECT_TRUE(model.flags(hub).testFlag(Qt::ItemIsEditable));

    // On the programmer page the model is in drawing mode, and the same hub row, reached again by
    // index, is no longer editable.
    ASSERT_TRUE(f.sheet->RequestActivePage(kProgrammerPage));
    EXPECT_EQ(model.ExecutionMode(), TopologyTreeModel::kExecutionDrawing);
    EXPECT_FALSE(model.flags(model.index(0, 0, model.index(0, 0, model.index(0, 0))))
                     .testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(TesterReports(), QStringList());
}

} // namespace
