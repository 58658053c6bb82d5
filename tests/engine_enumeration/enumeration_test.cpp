// The USB tree walk against the simulated bench: topology strings, positions without a node,
// the naming table, new hubs on either page, lookups by device path and the tree operations.
#include "app/sheet.h"
#include "tests/support/bench_builder.h"
#include "tests/support/files.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonValue>

namespace {

using namespace testsupport;

// Turns UTF-8 literals into QString for the comparisons.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Controller 0 with positions 1 (parent 0), 2 (parent 1), 3 (parent 1) and 4 (parent 2).
TEST(EnumerationTest, TopologyStringsFollowTheRankAmongSiblings) {
    // Each test installs its bench before the fixture starts; UseBench must give a nonempty
    // result.
    ASSERT_FALSE(UseBench(SimBenchJson()
                              .Add(SimBoard::Aster(0, 1))
                              .Add(SimBoard::Aster(0, 2, 1))
                              .Add(SimBoard::Aster(0, 3, 1))
                              .Add(SimBoard::Aster(0, 4, 2))
                              .ToJson())
                     .isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());

    // Index j is the position, and 0 is the controller "1-1". Names follow rank among siblings.
    // Position 1 is the controller's first child, 1-1-1. Positions 2 and 3 are children 1 and 2 of
    // position 1. Position 4 is the first child of position 2, 1-1-1-1-1.
    const char* expected[] = {"1-1", "1-1-1", "1-1-1-1", "1-1-1-2", "1-1-1-1-1"};
    const auto& table = f.sheet->DeviceTable();
    ASSERT_EQ(table.size(), 1U);
    ASSERT_EQ(table[0].size(), std::size(expected));
    for (std::size_t j = 0; j < std::size(expected); ++j) {
        ASSERT_NE(table[0][j], nullptr) << j;
        EXPECT_EQ(table[0][j]->GetInternalPortName(), S(expected[j])) << "position " << j;
        EXPECT_EQ(table[0][j]->Controller(), 0);
        EXPECT_EQ(table[0][j]->Device(), static_cast<int>(j));
    }
    // Each item hangs under its parent position's item, and is shown expanded there.
    const auto parentOf = [&](const char* topology) {
        return f.Item(S(topology))->Parent()->Record()->GetInternalPortName();
    };
    EXPECT_EQ(parentOf("1-1-1"), S("1-1"));
    EXPECT_EQ(parentOf("1-1-1-1"), S("1-1-1"));
    EXPECT_EQ(parentOf("1-1-1-2"), S("1-1-1"));
    EXPECT_EQ(parentOf("1-1-1-1-1"), S("1-1-1-1"));
    // The list is depth-first with two spaces per level, so position 4 is listed under position 2
    // before position 3.
    EXPECT_EQ(f.TreeLines(),
              QStringList({S("My Computer"), S("  Test Host Controller 0"), S("    Aster"),
                           S("      Aster"), S("        Aster"), S("      Aster")}));
    // Items with children start expanded; a leaf does not.
    EXPECT_TRUE(f.sheet->GetTreeCtrl().FirstRootItem()->IsExpanded());
    EXPECT_TRUE(f.Item(S("1-1-1"))->IsExpanded());
    EXPECT_TRUE(f.Item(S("1-1-1-1"))->IsExpanded());
    EXPECT_FALSE(f.Item(S("1-1-1-2"))->IsExpanded()); // no children
}

// Positions 1 and 4 behind the controller, 2 and 3 behind position 1, with the ports the bench
// gives them (0: none); the topology strings of positions 1 to 4.
std::vector<QString> StringsWithPorts(const int (&ports)[4]) {
    // These are the parents of positions 1 to 4, where 0 is the controller.
    const int parents[] = {0, 1, 1, 0};
    SimBenchJson bench;
    for (int position = 1; position <= 4; ++position) {
        SimBoard board = SimBoard::Aster(0, position, parents[position - 1]);
        // A port of 0 leaves the key out, so the bench gives that board no port.
        if (ports[position - 1] != 0) {
            board.extra.insert(QStringLiteral("port"), ports[position - 1]);
        }
        bench.Add(board);
    }
    EXPECT_FALSE(UseBench(bench.ToJson()).isEmpty());
    SheetFixture f;
    EXPECT_TRUE(f.Start());
    std::vector<QString> strings;
    // The loop starts at 1 to skip the controller's own string.
    for (std::size_t j = 1; j < f.sheet->DeviceTable().at(0).size(); ++j) {
        strings.push_back(f.sheet->DeviceTable()[0][j]->GetInternalPortName());
    }
    return strings;
}

// A library that tells ports: a board taken out renames none of its siblings.
TEST(EnumerationTest, PortNumbersNameTheChildrenOfAParentThatHasThemForAll) {
    // Both levels have ports for all children. Positions 1 and 4 take ports 2 and 1, giving 1-1-2
    // and 1-1-1. Positions 2 and 3, under position 1, take ports 3 and 1, giving 1-1-2-3 and
    // 1-1-2-1.
    EXPECT_EQ(StringsWithPorts({2, 3, 1, 1}),
              (std::vector<QString>{S("1-1-2"), S("1-1-2-3"), S("1-1-2-1"), S("1-1-1")}));
}

TEST(EnumerationTest, AChildWithoutAPortGivesItsSiblingsRanks) {
    // Position 3 has no port, so positions 2 and 3 fall back to their ranks, 1-1-2-1 and 1-1-2-2,
    // even though position 2 has port 3; the controller's children keep their ports.
    EXPECT_EQ(StringsWithPorts({2, 3, 0, 1}),
              (std::vector<QString>{S("1-1-2"), S("1-1-2-1"), S("1-1-2-2"), S("1-1-1")}));
}

// Controller 0 lacks positions 2 and 5, controller 1 has nothing behind it, controller 2 lacks
// position 1.
QByteArray BenchWithGaps() {
    // There are three controllers. Device(0, 4, 1) and Aster(0, 6, 1) sit behind position 1, and
    // Device(0, 7, 3) sits behind position 3.
    return SimBenchJson(3)
        .Add(SimBoard::Aster(0, 1))
        .Add(SimBoard::Aster(0, 3))
        .Add(SimBoard::Device(0, 4, 1))
        .Add(SimBoard::Aster(0, 6, 1))
        .Add(SimBoard::Device(0, 7, 3))
        .Add(SimBoard::Aster(2, 2))
        .ToJson();
}

TEST(EnumerationTest, PositionsWithoutANodeKeepNumberingAndTableAligned) {
    ASSERT_FALSE(UseBench(BenchWithGaps()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());

    // Per controller, per position: the topology string, empty where the library has no node.
    const std::vector<std::vector<const char*>> expected = {
        {"1-1", "1-1-1", "", "1-1-2", "1-1-1-1", "", "1-1-1-2", "1-1-2-1"},
        {"1-2"},
        {"1-3", "", "1-3-1"},
    };
    // Controller 0's children are positions 1 and 3, ranks 1 and 2, giving 1-1-1 and 1-1-2;
    // position 7, the only child of position 3, becomes 1-1-2-1. Controllers 1 and 2 are 1-2 and
    // 1-3, and position 2 is the only child of controller 2, giving 1-3-1.
    const auto& table = f.sheet->DeviceTable();
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
        ASSERT_EQ(table[c].size(), expected[c].size()) << "controller " << c;
        for (std::size_t j = 0; j < expected[c].size(); ++j) {
            const QString topology = S(expected[c][j]);
            if (topology.isEmpty()) {
                EXPECT_EQ(table[c][j], nullptr) << c << "/" << j;
                continue;
            }
            ASSERT_NE(table[c][j], nullptr) << c << "/" << j;
            EXPECT_EQ(table[c][j]->GetInternalPortName(), topology) << c << "/" << j;
            EXPECT_EQ(table[c][j]->Controller(), static_cast<int>(c));
            EXPECT_EQ(table[c][j]->Device(), static_cast<int>(j));
            EXPECT_NE(f.Item(topology), nullptr) << topology.toStdString();
        }
    }
    // A missing position leaves no item and no node.
    EXPECT_EQ(f.sheet->GetTreeCtrl().AllItems().size(), 1U + 3U + 6U);
    // There are nine nodes: three controllers and six boards, one for each item below My Computer.
    EXPECT_EQ(CTCFData::Instance().Count(), 9);
    // Controller 1 has no boards, so its item has no child.
    EXPECT_EQ(f.sheet->GetTreeCtrl().FirstChild(f.Item(S("1-2"))), nullptr);
}

// Hubs named from the IDs in their instance ID; each creates its node with the part family
// detected for it, even right after a hub of another family.
TEST(EnumerationTest, HubsAreNamedAndTypedFromTheirInstanceId) {
    struct NamingCase {
        QJsonValue instanceId;
        const char* name;
        int partType;
    };
    // Recognized and unrecognized IDs alternate, so a part type left over from the hub before
    // would show. Both a string that does not parse and a null ID read as 0000-0000, and other IDs
    // are named from their vendor and product.
    const NamingCase cases[] = {
        {S("USB\\VID_5A17&PID_7111\\6&1&0&1"), "Aster", kPartAsterFamily},
        {S("USB\\VID_5A17&PID_7113\\6&1&0&2"), "Kelvane-7113", kPartNotRecognized},
        {S("USB\\VID_5A17&PID_7520\\6&1&0&3"), "Fennel", kPartFennel},
        {S("garbage"), "0000-0000", kPartNotRecognized},
        {S("USB\\VID_5A17&PID_7205\\6&1&0&5"), "Birch", kPartAsterFamily},
        {S("USB\\VID_1234&PID_5678\\6&1&0&6"), "1234-5678", kPartNotRecognized},
        {S("USB\\VID_5A17&PID_7402\\6&1&0&7"), "Elder", kPartAsterFamily},
        {QJsonValue(QJsonValue::Null), "0000-0000", kPartNotRecognized},
    };
    SimBenchJson bench;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Hub i sits at position i + 1, directly behind controller 0, so its string is 1-1-(i +
        // 1).
        SimBoard hub = SimBoard::Aster(0, static_cast<int>(i) + 1);
        hub.extra.insert(QStringLiteral("instanceId"), cases[i].instanceId);
        bench.Add(hub);
    }
    // A plain device after the hubs keeps the description the bench gives it.
    bench.Add(SimBoard::Device(0, static_cast<int>(std::size(cases)) + 1, 0,
                               S("USB Mass Storage Device")));
    ASSERT_FALSE(UseBench(bench.ToJson()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString topology = QStringLiteral("1-1-%1").arg(i + 1);
        ASSERT_NE(f.Item(topology), nullptr) << topology.toStdString();
        EXPECT_EQ(f.Item(topology)->Text(), S(cases[i].name)) << topology.toStdString();
        EXPECT_EQ(f.Record(topology)->GetPortName(), S(cases[i].name));
        EXPECT_EQ(CTCFData::Instance().GetPartType(f.Node(topology)), cases[i].partType)
            << cases[i].name << " at " << topology.toStdString();
    }
    const QString plain = QStringLiteral("1-1-%1").arg(std::size(cases) + 1);
    EXPECT_EQ(f.Item(plain)->Text(), S("USB Mass Storage Device"));
}

// Controller 0 with an Aster (1-1-1), a keyboard behind it (1-1-1-1) and a Fennel (1-1-2).
const SimBoard kAster = SimBoard::Aster(0, 1);

QByteArray SmallBench() {
    return SimBenchJson()
        .Add(kAster)
        .Add(SimBoard::Fennel(0, 2))
        .Add(SimBoard::Device(0, 3, 1))
        .ToJson();
}

// Every position of SmallBench.
QByteArray FullTopology() {
    return TopologyText({TopologyNode::Controller(S("1-1")),
                         TopologyNode::Hub(S("1-1-1"), QString(), kMemorySpi),
                         TopologyNode::Device(S("1-1-1-1")), TopologyNode::Hub(S("1-1-2"))});
}

// Only the controller and the Aster: the Fennel and the keyboard are new to it.
QByteArray PartialTopology() {
    return TopologyText(
        {TopologyNode::Controller(S("1-1")), TopologyNode::Hub(S("1-1-1"), QString(), kMemorySpi)});
}

TEST(EnumerationTest, NewHubIsReportedWithTheConfigurationPageInFront) {
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    const QString partial = QDir::current().absoluteFilePath(S("partial.tcf"));
    // The partial file leaves out the Fennel at 1-1-2 and the keyboard at 1-1-1-1.
    ASSERT_TRUE(WriteBytes(partial, PartialTopology()));
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    // Discards what Start reported, so only the load's lines are compared.
    f.window.Clear();

    ASSERT_EQ(f.sheet->LoadTopologyFile(partial), CSheet::LoadResult::Loaded);
    EXPECT_EQ(
        f.window.StatusTexts(kConfigPage),
        QStringList({S("Cleared existing topology information"), S("Topoloy changed @ 1-1-2")}));
    EXPECT_FALSE(f.sheet->IsTopologySaved());
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), partial);
    // 1-1-1, which the file knows, is marked kTopologyWithOperation; positions absent from the
    // file are kTopologyNew.
    EXPECT_EQ(f.Record(S("1-1-1"))->GetTopoLogy(), kTopologyWithOperation);
    EXPECT_EQ(f.Record(S("1-1-2"))->GetTopoLogy(), kTopologyNew);
    EXPECT_EQ(f.Record(S("1-1-1-1"))->GetTopoLogy(), kTopologyNew); // not a hub: no line
}

TEST(EnumerationTest, NewHubIsNotReportedWithTheExecutionPageInFront) {
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    const QString full = QDir::current().absoluteFilePath(S("full.tcf"));
    const QString partial = QDir::current().absoluteFilePath(S("partial.tcf"));
    ASSERT_TRUE(WriteBytes(full, FullTopology()));
    ASSERT_TRUE(WriteBytes(partial, PartialTopology()));
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    // Loading the full topology first leaves it saved, so the checks below show that the partial
    // load does not unsave it.
    ASSERT_EQ(f.sheet->LoadTopologyFile(full), CSheet::LoadResult::Loaded);
    ASSERT_TRUE(f.sheet->IsTopologySaved());
    ASSERT_TRUE(f.sheet->RequestActivePage(kProgrammerPage));
    f.window.Clear();

    // The same enumeration, now matched for the execution page.
    ASSERT_EQ(f.sheet->LoadTopologyFile(partial), CSheet::LoadResult::Loaded);
    // Matched for the execution page, the new hub 1-1-2 draws no status line.
    EXPECT_EQ(f.window.StatusTexts(), QStringList({S("Cleared existing topology information")}));
    // The clearing line goes to the execution page, which is the page in front.
    EXPECT_EQ(f.window.status.front().page, kProgrammerPage);
    EXPECT_TRUE(f.sheet->IsTopologySaved());
    EXPECT_EQ(f.Record(S("1-1-2"))->GetTopoLogy(), kTopologyNew);

    // Back on the configuration page the next enumeration reports it.
    ASSERT_TRUE(f.sheet->RequestActivePage(kConfigPage));
    f.window.Clear();
    // A fresh enumeration with the configuration page in front reports the hub and unsaves the
    // topology.
    f.sheet->EnumUSB();
    EXPECT_EQ(f.window.StatusTexts(kConfigPage), QStringList({S("Topoloy changed @ 1-1-2")}));
    EXPECT_FALSE(f.sheet->IsTopologySaved());
}

TEST(EnumerationTest, WithoutControllersTheTreeHoldsOnlyMyComputer) {
    // With zero controllers there is no item below My Computer, no table row, no node and no
    // message.
    ASSERT_FALSE(UseBench(SimBenchJson(0).ToJson()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.TreeLines(), QStringList({S("My Computer")}));
    EXPECT_TRUE(f.sheet->DeviceTable().empty());
    EXPECT_EQ(CTCFData::Instance().Count(), 0);
    EXPECT_TRUE(f.window.messages.empty());
}

TEST(EnumerationTest, EveryEnumerationStartsFromNothing) {
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    const QStringList before = f.TreeLines();
    // Re-enumerating three times must rebuild the same tree rather than add to it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(f.sheet->EnumUSB());
    }
    EXPECT_EQ(f.TreeLines(), before);
    // There is one top-level item and one controller row with four positions.
    EXPECT_EQ(f.sheet->GetTreeCtrl().TopLevelCount(), 1);
    EXPECT_EQ(f.sheet->DeviceTable().size(), 1U);
    EXPECT_EQ(f.sheet->DeviceTable()[0].size(), 4U);
    EXPECT_EQ(CTCFData::Instance().Count(), 4); // the nodes made the first time are found again
}

TEST(EnumerationTest, PreparingNeedsAnActiveAutomatedRun) {
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    f.window.Clear();
    // With the execution option off, enumerating with the Aster's path and true prints no
    // preparation line.
    f.sheet->SetExecutionOption(false);
    EXPECT_TRUE(f.sheet->EnumUSB(kAster.Path(), true));
    for (const QString& line : f.window.StatusTexts()) {
        EXPECT_FALSE(line.contains(S("Prepared")) || line.contains(S("Preparing")))
            << line.toStdString();
    }
}

TEST(EnumerationTest, DevicePathsAreFoundIgnoringCase) {
    ASSERT_FALSE(UseBench(BenchWithGaps()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());

    const auto path = [](int controller, int position) {
        return SimBoard::Aster(controller, position).Path();
    };
    struct PathCase {
        QString path;
        bool found;
        int controller;
        int position;
    };
    // Each lookup starts with 7 in both outputs to show they are always written: the found
    // position, 0 for a controller, or 0 and 0 when nothing matches.
    const PathCase cases[] = {
        {path(0, 6), true, 0, 6},
        {path(2, 2).toLower(), true, 2, 2},
        {SimBoard::Device(0, 7, 3).Path().toUpper(), true, 0, 7},
        {SimBenchJson::ControllerPath(1), true, 1, 0},
        {path(0, 2), false, 0, 0}, // the position the bench leaves empty
        {S("\\\\?\\USB#VID_FFFF&PID_FFFF#nowhere"), false, 0, 0},
        {QString(), false, 0, 0},
    };
    for (const PathCase& c : cases) {
        int controller = 7;
        int position = 7;
        EXPECT_EQ(f.sheet->GetNodeIndexFromDevicePath(c.path, controller, position), c.found)
            << c.path.toStdString();
        EXPECT_EQ(controller, c.controller) << c.path.toStdString();
        EXPECT_EQ(position, c.position) << c.path.toStdString();
    }
}

TEST(EnumerationTest, DeletingAMiddleItemTakesItsSubtreeAndLaterSiblings) {
    // Controller 0: hubs 1-1-1, 1-1-2 (with a device behind it) and 1-1-3; controller 1: a hub.
    ASSERT_FALSE(UseBench(SimBenchJson(2)
                              .Add(SimBoard::Aster(0, 1))
                              .Add(SimBoard::Aster(0, 2))
                              .Add(SimBoard::Aster(0, 3))
                              .Add(SimBoard::Device(0, 4, 2))
                              .Add(SimBoard::Aster(1, 1))
                              .ToJson())
                     .isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    TopologyTreeModel& tree = f.sheet->GetTreeCtrl();

    // A null item deletes nothing, leaving 8 items: My Computer, two controllers and five boards.
    f.sheet->DeleteTreeItems(nullptr);
    EXPECT_EQ(tree.AllItems().size(), 8U);

    f.sheet->SelectTreeItem(f.Item(S("1-1-3")));
    ASSERT_NE(f.sheet->SelectedDevice(), nullptr);
    // Counts configuration-page updates so the deletion's notice can be seen.
    const int updatesBefore = f.window.cfgUpdates;

    // Removes 1-1-2, the device behind it and the later sibling 1-1-3, which was selected; 1-1-1
    // and controller 1 stay.
    f.sheet->DeleteTreeItems(f.Item(S("1-1-2")));
    EXPECT_EQ(f.TreeLines(),
              QStringList({S("My Computer"), S("  Test Host Controller 0"), S("    Aster"),
                           S("  Test Host Controller 1"), S("    Aster")}));
    EXPECT_NE(f.Item(S("1-1-1")), nullptr);
    EXPECT_NE(f.Item(S("1-2-1")), nullptr);
    // The selected record went with its item; the configuration page is told.
    EXPECT_EQ(f.sheet->SelectedDevice(), nullptr);
    EXPECT_EQ(tree.SelectedItem(), nullptr);
    EXPECT_GT(f.window.cfgUpdates, updatesBefore);

    // Deleting from the root empties the tree.
    f.sheet->DeleteTreeItems(tree.FirstRootItem());
    EXPECT_EQ(tree.TopLevelCount(), 0);
}

TEST(EnumerationTest, TopologyStringOfAnItemComesFromItsRecord) {
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    // A device's item gives its record's topology string.
    EXPECT_EQ(f.sheet->GetTopologyString(f.Item(S("1-1-1-1"))), S("1-1-1-1"));
    // The root item has no record, and a null item gives nothing either; both give an empty
    // string.
    EXPECT_EQ(f.sheet->GetTopologyString(f.sheet->GetTreeCtrl().FirstRootItem()), QString());
    EXPECT_EQ(f.sheet->GetTopologyString(nullptr), QString());
}

} // namespace
