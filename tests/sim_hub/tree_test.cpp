// Walking the simulated USB tree: the built-in bench, a bench file, snapshots and lookups.
#include "tests/sim_hub/sim_hub_fixture.h"
#include "tests/sim_hub/tree_walk.h"

#include <gtest/gtest.h>

#include <set>

namespace simhubtest {
namespace {

// Tests the simulated hub library's device tree. Each test loads a bench through the SimHubTest
// fixture: the built-in one, an example bench file or JSON assembled in place. It then takes a
// snapshot with createTree and reads it back through WalkTree, GetDevice, GetDeviceCount and the
// flat calls on Api(). Besides positions, parents, types and texts, the tests cover gaps between
// positions, out-of-range indices, snapshot reuse and lifetime across a run, lookups by path and
// UUID, storage modes, port numbers, library info and which symbols the built library exports.
class DeviceTree : public SimHubTest {};

// One row of kDefaultBench, in the order WalkTree returns positions; position 0 of each controller
// is the controller itself, and type 0 marks those rows.
struct ExpectedPosition {
    // Dash-joined topology string, compared as text against the walked one.
    const char* topology;
    int32_t controller;
    int32_t position;
    int32_t type;
    const char* usbIds; // "VID_xxxx&PID_xxxx" of the instance ID, "" for a controller
};

// The built-in bench as docs/simulator.md describes it.
const ExpectedPosition kDefaultBench[] = {
    {"1-1", 0, 0, 0, ""},
    {"1-1-1", 0, 1, 2, "VID_5A17&PID_7111"},
    {"1-1-2", 0, 2, 2, "VID_5A17&PID_7510"},
    {"1-1-1-1", 0, 3, 1, "VID_046D&PID_C31C"},
    {"1-1-1-2", 0, 4, 2, "VID_5A17&PID_7205"},
    {"1-1-1-2-1", 0, 6, 1, "VID_0781&PID_5581"},
    {"1-1-3", 0, 7, 2, "VID_5A17&PID_7305"},
    {"1-1-4", 0, 8, 2, "VID_5A17&PID_7113"},
    {"1-1-5", 0, 9, 2, "VID_1234&PID_5678"},
    {"1-2", 1, 0, 0, ""},
    {"1-2-1", 1, 1, 2, "VID_5A17&PID_7401"},
    {"1-2-2", 1, 2, 2, "VID_5A17&PID_7402"},
    {"1-2-3", 1, 3, 2, "VID_5A17&PID_7511"},
    {"1-2-3-1", 1, 4, 2, "VID_5A17&PID_7512"},
    {"1-2-3-2", 1, 5, 2, "VID_5A17&PID_7520"},
    {"1-2-4", 1, 6, 2, "VID_5A17&PID_7510"},
    {"1-2-2-1", 1, 7, 1, "VID_046D&PID_0825"},
    {"1-3", 2, 0, 0, ""},
};

// Shared by the built-in bench and its example file. Device counts are the highest position plus
// one, gaps included: controller 0 uses positions 0 to 9 with 5 empty, so 10; controller 1 uses 0
// to 7, so 8; controller 2 has only itself, so 1. The walk skips the gap and returns the 18 rows
// in position order, which is why 1-2-2-1 at position 7 comes after 1-2-4.
void ExpectDefaultBench(hubabi::IDeviceTree* tree) {
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetControllerCount(), 3);
    EXPECT_EQ(tree->GetDeviceCount(0), 10);
    EXPECT_EQ(tree->GetDeviceCount(1), 8);
    EXPECT_EQ(tree->GetDeviceCount(2), 1);
    // Position 5 of controller 0 holds nothing, so the tree hands back no node for it.
    EXPECT_EQ(tree->GetDevice(0, 5), nullptr) << "the gap in controller 0";

    const auto walked = WalkTree(tree);
    // Rows are compared by index, so a missing or extra position fails here before the loop
    // misreads the table.
    ASSERT_EQ(walked.size(), std::size(kDefaultBench));
    std::set<std::string> foldedPaths;
    for (std::size_t i = 0; i < walked.size(); ++i) {
        const ExpectedPosition& expected = kDefaultBench[i];
        const WalkedPosition& got = walked[i];
        SCOPED_TRACE(expected.topology);
        EXPECT_EQ(got.topology, expected.topology);
        EXPECT_EQ(got.controller, expected.controller);
        EXPECT_EQ(got.position, expected.position);
        EXPECT_EQ(got.type, expected.type);
        // Each parent must sit at a lower position than its child; for a controller, max(0, 1) = 1
        // demands a parent of 0 or below.
        EXPECT_LT(got.parent, std::max(got.position, 1));
        if (expected.type != 0) {
            // rfind with start 0 can only match at the front, so this checks that the instance ID
            // begins with USB\, the table's VID/PID pair and a backslash; controller rows have no
            // instance ID to check.
            EXPECT_EQ(got.instanceId.rfind(std::string("USB\\") + expected.usbIds + "\\", 0), 0U)
                << got.instanceId;
        }
        EXPECT_FALSE(got.description.empty());
        EXPECT_FALSE(got.path.empty());
        // Device paths may be at most 201 characters long.
        EXPECT_LE(got.path.size(), 201U);
        // Paths must differ even when ASCII case is ignored; the cast to unsigned char keeps
        // std::tolower defined for bytes above 127.
        std::string folded = Ascii(got.path);
        for (char& c : folded) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(foldedPaths.insert(folded).second) << "path used twice: " << folded;
    }
}

TEST_F(DeviceTree, BuiltInBenchHasEveryKindOfPosition) {
    LoadDefault();
    ExpectDefaultBench(Api().createTree());

    // Every device has a UUID, every hub starts with storage mode 4 and status 0, and every
    // hub counts as new while no run is active.
    for (const auto& position : WalkTree(Api().createTree())) {
        // Position 0 is the controller itself, for which getUuid fails, so the loop skips it.
        if (position.position == 0) {
            continue;
        }
        uint8_t uuid[16] = {};
        // getUuid returns the number of bytes it wrote, here the full 16.
        EXPECT_EQ(Api().getUuid(position.controller, position.position, uuid, 16), 16);
        const bool hub = position.type == hubabi::kDeviceTypeHub;
        // Mode 4 is reported for the devices too, not only for hubs.
        EXPECT_EQ(Api().getStorageMode(position.controller, position.position), 4);
        EXPECT_EQ(Api().getHubStatus(position.controller, position.position), 0);
        EXPECT_EQ(Api().isNewDevice(position.controller, position.position), hub ? 1 : 0);
        EXPECT_EQ(Api().canBeRemoved(position.controller, position.position), 1);
    }
}

// The example file must yield exactly the tree of the built-in bench, checked against the same
// table.
TEST_F(DeviceTree, ExampleDefaultBenchFileIsTheBuiltInBench) {
    LoadBenchFile(std::string(TESSARO_SOURCE_DIR) + "/examples/benches/default.json");
    ExpectDefaultBench(Api().createTree());
}

// shift.json is checked only for loading and for where its vendor-5A17 boards sit: three of them,
// one each as the first child of 1-1-1, 1-1-2 and 1-1-3.
TEST_F(DeviceTree, ExampleShiftBenchIsValid) {
    LoadBenchFile(std::string(TESSARO_SOURCE_DIR) + "/examples/benches/shift.json");
    hubabi::IDeviceTree* tree = Api().createTree();
    ASSERT_EQ(tree->GetControllerCount(), 1) << "the example no longer loads";
    std::vector<std::string> sockets;
    for (const auto& position : WalkTree(tree)) {
        if (position.instanceId.find("VID_5A17") != std::string::npos) {
            sockets.push_back(position.topology);
        }
    }
    EXPECT_EQ(sockets, (std::vector<std::string>{"1-1-1-1", "1-1-2-1", "1-1-3-1"}));
}

// The bench leaves positions 1, 4 and 6 empty, nests position 7 behind 3 and 3 behind 2, and gives
// position 7 the bare type number 5 and position 5 no instance ID, to show how each comes out of
// the tree.
TEST_F(DeviceTree, BenchFileGivesPositionsParentsAndTypes) {
    json devices = json::array();
    devices.push_back(Hub(2, "top", 1, "7510"));
    devices.push_back(Hub(3, "behind", 2, "7111", {{"parent", 2}}));
    devices.push_back(json{{"position", 7},
                           {"parent", 3},
                           {"type", 5},
                           {"path", "\\\\?\\USB#odd#thing"},
                           {"description", "Odd device"}});
    devices.push_back(json{{"position", 5}, {"parent", 2}, {"type", "device"}, {"path", "dev5"}});
    LoadBench(OneControllerBench(devices));

    hubabi::IDeviceTree* tree = Api().createTree();
    ASSERT_EQ(tree->GetControllerCount(), 1);
    EXPECT_EQ(tree->GetDeviceCount(0), 8) << "highest position + 1";
    for (int32_t gap : {1, 4, 6}) {
        EXPECT_EQ(tree->GetDevice(0, gap), nullptr) << gap;
    }
    // Indices outside the tree give null: a negative device, device 8 which equals the count, a
    // second controller where there is one, and a negative controller.
    for (auto [c, d] : {std::pair{0, -1}, std::pair{0, 8}, std::pair{1, 0}, std::pair{-1, 0}}) {
        EXPECT_EQ(tree->GetDevice(c, d), nullptr) << c << "," << d;
    }
    // Counts for missing or negative controllers are 0 rather than an error.
    EXPECT_EQ(tree->GetDeviceCount(1), 0);
    EXPECT_EQ(tree->GetDeviceCount(-1), 0);

    const auto walked = WalkTree(tree);
    // The controller, then positions 2, 3, 5 and 7; the empty positions are skipped.
    ASSERT_EQ(walked.size(), 5U);
    EXPECT_EQ(walked[0].type, hubabi::kDeviceTypeController);
    EXPECT_EQ(walked[0].description, "Controller");
    // A position without an instance ID shows up in the walk as the text "(null)", the controller
    // included.
    EXPECT_EQ(walked[0].instanceId, "(null)");
    EXPECT_EQ(walked[1].topology, "1-1-1");
    EXPECT_EQ(walked[1].type, hubabi::kDeviceTypeHub);
    EXPECT_EQ(walked[1].instanceId, "USB\\VID_5A17&PID_7510\\top");
    EXPECT_EQ(walked[2].topology, "1-1-1-1");
    EXPECT_EQ(walked[2].parent, 2);
    // Topology numbers a child by its rank among its parent's children in position order: position
    // 5 is the second child of 2 after position 3, so 1-1-1-2, while position 7, the only child of
    // 3, gets 1-1-1-1-1.
    EXPECT_EQ(walked[3].topology, "1-1-1-2");
    EXPECT_EQ(walked[3].type, hubabi::kDeviceTypeDevice);
    EXPECT_EQ(walked[3].instanceId, "(null)");
    EXPECT_EQ(walked[3].description, "USB Composite Device") << "default description";
    EXPECT_EQ(walked[4].topology, "1-1-1-1-1");
    // A type number the library has no name for passes through as written.
    EXPECT_EQ(walked[4].type, 5);
    EXPECT_EQ(walked[4].description, "Odd device");

    // Hub calls on positions that are no hub.
    EXPECT_NE(Api().setStorageMode(0, 5, 0), 0);
    // Position 4 is a gap, so it is refused as well.
    EXPECT_NE(Api().setStorageMode(0, 4, 0), 0);
    // The refused call leaves position 5 reporting mode 4.
    EXPECT_EQ(Api().getStorageMode(0, 5), 4);
    EXPECT_EQ(Api().isNewDevice(0, 5), 0);
    uint8_t uuid[16];
    EXPECT_LT(Api().getUuid(0, 5, uuid, 16), 0) << "a device without UUID";
}

// Port numbers come straight from each entry's port field; without one the answer is 0, as it is
// for the controller at position 0 and for position 9, which does not exist. The library info call
// fills a structure sized by the caller.
TEST_F(DeviceTree, PortsAreTheBenchFilesAndTheLibraryDescribesItself) {
    json devices = json::array();
    devices.push_back(Hub(1, "top", 1, "7510", {{"port", 4}}));
    devices.push_back(
        json{{"position", 2}, {"parent", 1}, {"port", 2}, {"type", "device"}, {"path", "dev2"}});
    devices.push_back(json{{"position", 3}, {"parent", 1}, {"type", "device"}, {"path", "dev3"}});
    LoadBench(OneControllerBench(devices));
    Api().createTree();
    // Pairs of position and expected port.
    const std::pair<int32_t, int32_t> positions[] = {{1, 4}, {2, 2}, {3, 0}, {0, 0}, {9, 0}};
    for (const auto& [position, port] : positions) {
        EXPECT_EQ(Api().getPortNumber(0, position), port) << position;
    }

    hubabi::LibraryInfo info{};
    // structSize tells the library how many bytes of the structure the caller provides.
    info.structSize = sizeof(info);
    ASSERT_EQ(Api().getLibraryInfo(&info), 1);
    EXPECT_EQ(std::u16string(info.name), u"Simulated hub bench");
    EXPECT_FALSE(std::u16string(info.version).empty());
    EXPECT_EQ(info.flags, hubabi::kLibraryProgramsHubs);
    // A caller that knows less of the structure gets only what fits.
    hubabi::LibraryInfo older{};
    // Sized to end where name begins: flags, which lies before it, is filled, while name stays
    // zeroed.
    older.structSize = offsetof(hubabi::LibraryInfo, name);
    EXPECT_EQ(Api().getLibraryInfo(&older), 1);
    EXPECT_EQ(older.flags, hubabi::kLibraryProgramsHubs);
    EXPECT_EQ(older.name[0], u'\0');
    // Four bytes hold too little of the structure, so the call refuses with 0, as it does for a
    // null pointer.
    older.structSize = 4;
    EXPECT_EQ(Api().getLibraryInfo(&older), 0);
    EXPECT_EQ(Api().getLibraryInfo(nullptr), 0);
}

// createTree hands back the same snapshot while the bench is unchanged, and a change makes a new
// one. The old snapshot stays readable until finishedWithTrees. Nodes taken from a snapshot keep
// their texts after it is dropped.
TEST_F(DeviceTree, SnapshotsStayUntilFinishedAndStayFewHoweverOftenAsked) {
    json devices = json::array({Hub(1, "a", 1, "7510"), Hub(2, "b", 2, "7510")});
    json bench = OneControllerBench(devices);
    bench["timeline"] = json::array({json{{"atMs", 0}, {"remove", HubPath("b", "7510")}}});
    LoadBench(bench);

    hubabi::IDeviceTree* first = Api().createTree();
    // A hundred thousand calls with nothing changed between them all return the first snapshot, so
    // repeated asking does not pile up snapshots.
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(Api().createTree(), first) << "a new snapshot while nothing changed";
    }
    // Nodes are fresh objects; their texts outlive the snapshot.
    hubabi::IDeviceNode* node = first->GetDevice(0, 2);
    // Each GetDevice call makes a new node, so the two pointers differ and each is released on its
    // own; node is held past the end of its snapshot.
    hubabi::IDeviceNode* again = first->GetDevice(0, 2);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node, again);
    again->Release(1);

    // The timeline starts with the first run: board b leaves.
    Api().start(1);
    // Waits until both the removal and the end of the run are reported, so the bench has changed
    // before the next snapshot is asked for.
    ASSERT_TRUE(Recorder().WaitFor([](const EventRecorder::Events& events) {
        return EventRecorder::CountCode(events, hubabi::kEventRemoved) == 1 &&
               EventRecorder::CountCode(events, hubabi::kEventRunEnded) == 1;
    }));
    hubabi::IDeviceTree* second = Api().createTree();
    EXPECT_NE(second, first);
    // Only position 1 is left, so the count is 2.
    EXPECT_EQ(second->GetDeviceCount(0), 2);
    EXPECT_EQ(second->GetDevice(0, 2), nullptr);
    // The old snapshot still shows the old bench until FinishedUsingDeviceTreeUI.
    EXPECT_EQ(first->GetDeviceCount(0), 3);
    // The first snapshot still holds position 2 and gives a node for it.
    hubabi::IDeviceNode* old = first->GetDevice(0, 2);
    ASSERT_NE(old, nullptr);
    old->Release(1);

    // Dropping the old snapshots keeps the newest, so asking again returns the second without
    // building another.
    Api().finishedWithTrees();
    EXPECT_EQ(Api().createTree(), second) << "the newest snapshot is kept";
    // node came from the dropped first snapshot, yet its path still reads as board b's.
    EXPECT_EQ(Ascii(node->GetDevicePath()), HubPath("b", "7510"));
    node->Release(1);
}

// Path lookups ignore ASCII letter case; adding or subtracting 32 switches the case of ASCII
// letters and leaves every other character alone. UUIDs are read into caller buffers of at least
// 16 bytes.
TEST_F(DeviceTree, LookupsByPathAndUuid) {
    LoadDefault();
    const std::u16string path = PathOf(1, 5);
    std::u16string upper = path;
    std::u16string lower = path;
    for (char16_t& c : upper) {
        c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    }
    for (char16_t& c : lower) {
        c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    for (const auto& query : {path, upper, lower}) {
        int32_t controller = -1;
        int32_t device = -1;
        EXPECT_EQ(Api().getDeviceIndices(query.c_str(), &controller, &device), 1);
        EXPECT_EQ(controller, 1);
        EXPECT_EQ(device, 5);
    }
    int32_t controller = -1;
    int32_t device = -1;
    EXPECT_EQ(Api().getDeviceIndices(PathOf(2, 0).c_str(), &controller, &device), 1)
        << "a controller's own path";
    EXPECT_EQ(controller, 2);
    EXPECT_EQ(device, 0);
    // An unknown path, a null path and a null output pointer all give 0.
    EXPECT_EQ(Api().getDeviceIndices(u"\\\\?\\USB#nothing", &controller, &device), 0);
    EXPECT_EQ(Api().getDeviceIndices(nullptr, &controller, &device), 0);
    EXPECT_EQ(Api().getDeviceIndices(path.c_str(), nullptr, &device), 0);

    // One byte more than the UUID, left at 0, shows whether the call writes past 16 bytes.
    uint8_t uuid[17] = {};
    EXPECT_EQ(Api().getUuid(0, 1, uuid, 16), 16);
    // The UUID the built-in bench gives position 1 of controller 0.
    const uint8_t expected[16] = {0x4B, 0x45, 0x4C, 0x56, 0x54, 0x45, 0x53, 0x53,
                                  0x01, 0x01, 0x00, 0x71, 0x11, 0x01, 0x01, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(uuid, uuid + 16), std::vector<uint8_t>(expected, expected + 16));
    EXPECT_EQ(uuid[16], 0) << "nothing written past 16 bytes";
    // A buffer under 16 bytes or a null buffer is refused with a negative result, as are the gap,
    // a controller and a controller that does not exist.
    EXPECT_LT(Api().getUuid(0, 1, uuid, 15), 0);
    EXPECT_LT(Api().getUuid(0, 1, nullptr, 16), 0);
    EXPECT_LT(Api().getUuid(0, 5, uuid, 16), 0) << "the gap";
    EXPECT_LT(Api().getUuid(0, 0, uuid, 16), 0) << "a controller has none";
    EXPECT_LT(Api().getUuid(7, 1, uuid, 16), 0);
}

// Storage modes 0 to 4 are accepted on a hub. The loop leaves mode 4 set, which the refused 5 and
// -1 must not change. Non-hubs, gaps and unknown controllers are refused.
TEST_F(DeviceTree, StorageModeAndSettingsOfAHub) {
    LoadDefault();
    for (int32_t mode = 0; mode <= 4; ++mode) {
        EXPECT_EQ(Api().setStorageMode(0, 2, mode), 0);
        EXPECT_EQ(Api().getStorageMode(0, 2), mode);
    }
    EXPECT_NE(Api().setStorageMode(0, 2, 5), 0);
    EXPECT_NE(Api().setStorageMode(0, 2, -1), 0);
    EXPECT_EQ(Api().getStorageMode(0, 2), 4) << "a refused mode changes nothing";
    EXPECT_NE(Api().setStorageMode(0, 3, 0), 0) << "not a hub";
    EXPECT_NE(Api().setStorageMode(0, 5, 0), 0) << "the gap";
    EXPECT_NE(Api().setStorageMode(9, 1, 0), 0) << "no such controller";
}

// Loads the built library by file and looks up symbols by name: each listed export must resolve,
// while the internal C++ symbols must not.
TEST_F(DeviceTree, OnlyTheExportsAreVisible) {
    testsupport::DlLibrary library(testsupport::LibraryPath(hubabi::kLibraryName));
    for (const char* name : hubabi::kExportNames) {
        EXPECT_NE(library.Find<void (*)()>(name), nullptr) << name;
    }
    EXPECT_EQ(library.Find<void (*)()>("_ZN6simhub10SimLibrary8InstanceEv"), nullptr);
    EXPECT_EQ(library.Find<void (*)()>("_ZN6simcfg27InspectConfigurationPayloadEPKhmb"), nullptr);
}

} // namespace
} // namespace simhubtest
