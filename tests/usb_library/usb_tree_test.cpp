// The tool on the udev hub library: the trees of hand-written machines as the window shows
// them (topology strings by port, a USB3 hub once, controllers in PCI order), the tree
// following boards that leave and arrive, and the runner's tree on --hub-library usb.
#include "app/status_bar_text.h"
#include "tests/support/cli_process.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "tests/usb_library/usb_testbed.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using testsupport::SheetFixture;
using usbtest::Board;
using usbtest::UsbTestbed;

// The tree as the window shows it, each item with its topology string.
QStringList TreeWithTopology(CSheet& sheet) {
    // Walks the items in the order AllItems gives them and writes one line for each item. A line
    // holds two spaces per ancestor, the item's text, and the record's internal port name in
    // brackets when there is a record, as in "    Fennel [1-1-2]". The "My Computer" root has no
    // record in any expected tree.
    QStringList lines;
    for (const TreeItem* item : sheet.GetTreeCtrl().AllItems()) {
        int depth = 0;
        for (const TreeItem* p = item->Parent(); p != nullptr; p = p->Parent()) {
            ++depth;
        }
        QString line = QString(depth * 2, u' ') + item->Text();
        if (item->Record() != nullptr) {
            line += u" ["_s + item->Record()->GetInternalPortName() + u']';
        }
        lines.push_back(line);
    }
    return lines;
}

// The board is taken by value, so each constant below is a separate copy.
Board SuperSpeed(Board board) {
    board.superSpeed = true;
    return board;
}

// A USB2 keyboard and a SuperSpeed stick, shared by the tree cases.
const Board kKeyboard = Board::Device(0x046D, 0xC31C, "USB Keyboard");
const Board kStick = SuperSpeed(Board::Device(0x0781, 0x5581, "USB Stick"));

class UsbLibraryTest : public ::testing::Test {
protected:
    // Each test here points TESSARO_LIB_DIR at the udev library's build folder before its sheet
    // fixture starts.
    void SetUp() override { qputenv("TESSARO_LIB_DIR", TESSARO_USB_LIB_DIR); }
};

// name labels the instantiated test and its printout. build fills the test bed, and lines are the
// expected window lines from top to bottom.
struct TreeCase {
    const char* name;
    std::function<void(UsbTestbed&)> build;
    std::vector<const char*> lines;
};

void PrintTo(const TreeCase& c, std::ostream* out) {
    *out << c.name;
}

class UsbTreeTest : public UsbLibraryTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(UsbTreeTest, TheWindowShowsTheMachinesTree) {
    // The machine is complete before the fixture starts, so the tree under test is the first one
    // the tool reads.
    UsbTestbed bed;
    GetParam().build(bed);
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    QStringList expected;
    for (const char* line : GetParam().lines) {
        expected.push_back(QString::fromUtf8(line));
    }
    EXPECT_EQ(TreeWithTopology(*f.sheet), expected);
}

const TreeCase kTrees[] = {
    {"Usb3HubOnceAtItsUsb2Position",
     [](UsbTestbed& bed) {
         // The hub's USB2 half sits on port 2 of usb1 and its SuperSpeed half on port 2 of usb2.
         // The keyboard on the USB2 half and the stick on the SuperSpeed half both end up under
         // the single hub item at 1-1-2.
         const auto c = bed.Controller("0000:00:14.0", 0x8086, 0xA36D, "Test xHCI");
         const auto roots = bed.XhciRootHubs(c, 1, 4);
         const auto hub = bed.PlugUsb3Hub(roots[0], 2, roots[1], 2);
         bed.Plug(hub[0], 1, kKeyboard);
         bed.Plug(hub[1], 3, kStick);
     },
     {"My Computer", "  Test xHCI [1-1]", "    Fennel [1-1-2]", "      USB Keyboard [1-1-2-1]",
      "      USB Stick [1-1-2-3]"}},
    {"PortNumbersNotRanks",
     [](UsbTestbed& bed) {
         // Topology strings use port numbers, not the order of the children. The hub on root port
         // 3 is 1-1-3, and its children on ports 2 and 4 are 1-1-3-2 and 1-1-3-4, not -1 and -2.
         const auto c = bed.Controller("0000:00:1d.0", 0x8086, 0x1E26, "Test EHCI");
         const auto root = bed.RootHub(c, 1, false, 6);
         const auto hub = bed.Plug(root, 3, Board::Hub(0x7510));
         bed.Plug(hub, 2, Board::Hub(0x7111));
         bed.Plug(hub, 4, kKeyboard);
     },
     {"My Computer", "  Test EHCI [1-1]", "    Fennel [1-1-3]", "      Aster [1-1-3-2]",
      "      USB Keyboard [1-1-3-4]"}},
    {"ControllersInPciOrderOthersAfter",
     [](UsbTestbed& bed) {
         // The controllers are added as card B, then a platform controller, then card A. The
         // expected tree puts 0000:00:14.0 first and 0000:05:00.0 second. The platform controller
         // comes last under a generic name.
         const auto b = bed.Controller("0000:05:00.0", 0x1B21, 0x1242, "Card B");
         bed.Plug(bed.RootHub(b, 3, false, 2), 1, Board::Hub(0x7111));
         const auto platform = bed.PlatformController("dummy_hcd.0");
         bed.Plug(bed.RootHub(platform, 5, false, 1), 1, Board::Device(0x1D6B, 0x0104, "Gadget"));
         const auto a = bed.Controller("0000:00:14.0", 0x8086, 0xA36D, "Card A");
         bed.Plug(bed.RootHub(a, 1, false, 4), 2, Board::Hub(0x7510));
     },
     {"My Computer", "  Card A [1-1]", "    Fennel [1-1-2]", "  Card B [1-2]", "    Aster [1-2-1]",
      "  USB Host Controller [1-3]", "    Gadget [1-3-1]"}},
    {"UnlinkedSuperSpeedPortAfterTheUsb2Ports",
     [](UsbTestbed& bed) {
         const auto c = bed.Controller("0000:00:14.0", 0x8086, 0xA36D, "Test xHCI");
         // With the ports not linked, SuperSpeed port 1 is numbered after the four USB2 ports: 4 +
         // 1 gives 1-1-5.
         const auto roots = bed.XhciRootHubs(c, 1, 4, /*linked=*/false);
         bed.Plug(roots[0], 1, kKeyboard);
         bed.Plug(roots[1], 1, kStick);
     },
     {"My Computer", "  Test xHCI [1-1]", "    USB Keyboard [1-1-1]", "    USB Stick [1-1-5]"}},
};

// Each case's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Trees, UsbTreeTest, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase>& param) {
                             return std::string(param.param.name);
                         });

// A fixture of three Aster boards on ports 1 to 3 of a Fennel hub on root port 1.
struct BoardsOnAHub {
    UsbTestbed bed;
    std::string hub;
    std::vector<std::string> boards; // by port - 1

    BoardsOnAHub() {
        const auto c = bed.Controller("0000:00:14.0", 0x8086, 0xA36D, "Test xHCI");
        hub = bed.Plug(bed.RootHub(c, 1, false, 4), 1, Board::Hub(0x7510));
        for (int port = 1; port <= 3; ++port) {
            boards.push_back(bed.Plug(hub, port, Board::Hub(0x7111)));
        }
    }
};

TEST_F(UsbLibraryTest, ABoardTakenOutLeavesItsSiblingsWhereTheyAre) {
    BoardsOnAHub machine;
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    // Port 3's topology string and instance id are kept so the test can show that removing port 2
    // moves nothing else.
    const QString third = u"1-1-1-3"_s;
    ASSERT_NE(f.Record(third), nullptr);
    const QString thirdId = f.Record(third)->GetDeviceInstanceID();

    // Log lines are counted from this mark, so only the removal and arrival below are seen.
    const std::size_t mark = f.Mark();
    // boards[1] is the board on port 2.
    machine.bed.Unplug(machine.boards[1]);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return f.Record(u"1-1-1-2"_s) == nullptr; }))
        << f.TreeLines().join(u'\n').toStdString();
    ASSERT_NE(f.Record(third), nullptr) << "the board on port 3 keeps its string";
    EXPECT_EQ(f.Record(third)->GetDeviceInstanceID(), thirdId);
    EXPECT_NE(f.Record(u"1-1-1-1"_s), nullptr);
    EXPECT_EQ(f.LinesWith(u"Device Removed"_s, mark).size(), 1);

    // Plugged again into port 2 of the same hub, the board gets the same path and topology string
    // back. The log then has one arrival line since the mark, next to the one removal.
    machine.bed.Plug(machine.hub, 2, Board::Hub(0x7111));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return f.Record(u"1-1-1-2"_s) != nullptr; }));
    EXPECT_EQ(f.Record(third)->GetDeviceInstanceID(), thirdId);
    EXPECT_EQ(f.LinesWith(u"Device Arrived"_s, mark).size(), 1);
}

TEST_F(UsbLibraryTest, TheWindowSaysTheLibraryProgramsNothingAndStartIsRefused) {
    BoardsOnAHub machine;
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    // The window's library line starts with the library's own name, and that line appears in the
    // log exactly once.
    EXPECT_TRUE(f.window.hubLibrary.startsWith(u"hub library: USB tree (udev) "_s))
        << f.window.hubLibrary.toStdString();
    EXPECT_TRUE(f.window.hubLibrary.endsWith(u"(this library shows the USB tree but does not "
                                             "program hubs)"_s));
    EXPECT_EQ(f.LinesWith(f.window.hubLibrary).size(), 1);

    // Starting is refused with exactly one log line built from kShowsTreeOnly, and the last run is
    // not marked as started.
    const std::size_t mark = f.Mark();
    EXPECT_FALSE(f.sheet->StartProgramming());
    EXPECT_EQ(f.LinesSince(mark),
              QStringList({u"Cannot start programming: "_s + QString::fromLatin1(kShowsTreeOnly)}));
    EXPECT_FALSE(f.sheet->LastRun().started);
}

TEST_F(UsbLibraryTest, RunnerTreeOnTheUsbLibrary) {
    BoardsOnAHub machine;
    // The board on port 1 is gone before the runner starts, so no [1-1-1-1] line may appear.
    machine.bed.Unplug(machine.boards[0]);
    // The runner finds bin/usb from its own folder; the test bed reaches it through the
    // preload library (a sanitized runner would refuse it without verify_asan_link_order=0).
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    // TESSARO_LIB_DIR gets an empty value, and LD_PRELOAD brings umockdev's library into the
    // runner. The ASan option is appended to any options already set, with a ':' joiner only when
    // there were some.
    const testsupport::CliResult result =
        testsupport::RunCli({u"tree"_s, u"--hub-library"_s, u"usb"_s},
                            {{u"TESSARO_LIB_DIR"_s, QString()},
                             {u"LD_PRELOAD"_s, QStringLiteral(UMOCKDEV_PRELOAD_PATH)},
                             {u"ASAN_OPTIONS"_s, (asan.isEmpty() ? QString() : asan + u':') +
                                                     u"verify_asan_link_order=0"_s}});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = result.OutLines();
    EXPECT_TRUE(lines.contains(u"hub library: USB tree (udev) "_s +
                               QStringLiteral(TESSARO_VERSION) +
                               u" (this library shows the USB tree but does not program hubs)"_s))
        << result.out.toStdString();
    // Each runner line shows the item indented by depth, its name, two spaces, the topology
    // string, then its type and state numbers.
    EXPECT_TRUE(lines.contains(u"    Fennel  [1-1-1] type=2 state=3"_s))
        << result.out.toStdString();
    EXPECT_FALSE(result.out.contains(u"[1-1-1-1]"_s));
    EXPECT_TRUE(lines.contains(u"      Aster  [1-1-1-2] type=2 state=3"_s));
    EXPECT_TRUE(lines.contains(u"      Aster  [1-1-1-3] type=2 state=3"_s));
}

} // namespace
