// The udev hub library through its exports only, loaded with dlopen as a plain C caller (no
// Qt, so the suite also runs under ThreadSanitizer: the hot-plug monitor has a thread of its
// own): what the tree's nodes report, the library's description and its answers to
// programming, and the arrival and removal events of boards plugged in and out (a hub taking
// its subtree, a removal whose device has no attributes left).
#include "tests/support/dl_library.h"
#include "tests/support/hub_api.h"
#include "tests/usb_library/usb_testbed.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::DlLibrary;
using testsupport::HubApi;
using usbtest::Board;
using usbtest::UsbTestbed;

// The tests' texts are ASCII.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != u'\0'; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

struct Event {
    int32_t code = 0;
    std::string path;

    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& event, std::ostream* out) {
    *out << "{" << event.code << ", " << event.path << "}";
}

Event Arrived(const std::string& path) {
    return {hubabi::kEventArrived, path};
}
Event Removed(const std::string& path) {
    return {hubabi::kEventRemoved, path};
}

// What the library reported, in order; the callback frees the blocks as the tool does.
class EventLog {
public:
    static bool Callback(void* data, int32_t code) {
        Event event{code, Narrow(static_cast<const char16_t*>(data))};
        std::free(data);
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
        return true;
    }

    // The events so far, once at least `count` came (or a few seconds passed).
    static std::vector<Event> WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
        return events_;
    }

private:
    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline std::vector<Event> events_;
};

// What a tree's node reports.
struct NodeReport {
    int32_t type = -1;
    std::string parentPath;
    int32_t port = -1;
    std::string instanceId;
    std::string description;

    bool operator==(const NodeReport&) const = default;
};

void PrintTo(const NodeReport& node, std::ostream* out) {
    *out << "{type " << node.type << ", parent " << node.parentPath << ", port " << node.port
         << ", " << node.instanceId << ", " << node.description << "}";
}

using Tree = std::map<std::string, NodeReport>; // by device path

// The udev library, loaded once the test bed's machine is set up (it reads the tree on first
// use) and unloaded before the test bed goes.
class UsbLibrary {
public:
    UsbLibrary() : library_(TESSARO_USB_LIB_DIR "/libTessaroKDXLib.so"), api_(library_) {}

    const HubApi& Api() const { return api_; }

    // The tree the library gives once the caller is finished with the last one.
    Tree FreshTree() const {
        api_.finishedWithTrees();
        return Walk(*api_.createTree());
    }

    Tree Walk(hubabi::IDeviceTree& tree) const {
        Tree nodes;
        for (int32_t c = 0; c < tree.GetControllerCount(); ++c) {
            std::vector<std::string> paths;
            for (int32_t d = 0; d < tree.GetDeviceCount(c); ++d) {
                hubabi::IDeviceNode* node = tree.GetDevice(c, d);
                EXPECT_NE(node, nullptr) << "the library leaves no gaps";
                if (node == nullptr) {
                    paths.emplace_back();
                    continue;
                }
                const std::string path = Narrow(node->GetDevicePath());
                paths.push_back(path);
                const int32_t parent = node->GetParentIndex();
                EXPECT_TRUE(d == 0 || (parent >= 0 && parent < d)) << "parents come first";
                nodes[path] = {node->GetType(),
                               d == 0 ? std::string() : paths[static_cast<std::size_t>(parent)],
                               api_.getPortNumber(c, d), Narrow(node->GetInstanceId()),
                               Narrow(node->GetDescription())};
                node->Release(1);
            }
        }
        return nodes;
    }

private:
    DlLibrary library_;
    HubApi api_;
};

std::u16string Wide(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

TEST(UsbLibraryExports, NodesReportIdsDescriptionsPathsAndPorts) {
    UsbTestbed bed;
    const auto c = bed.Controller("0000:00:14.0", 0x8086, 0xA36D, "Test xHCI");
    const auto roots = bed.XhciRootHubs(c, 1, 4);
    Board hub = Board::Hub(0x7510, "KX0042");
    hub.product = "Tessaro Hub";
    const auto hubPath = bed.Plug(roots[0], 1, hub);
    const auto keyboard = bed.Plug(hubPath, 2, Board::Device(0x046D, 0xC31C, "USB Keyboard"));
    Board adapter = Board::Device(0x0BDA, 0x8153);
    adapter.model = "Gigabit Ethernet Adapter";
    const auto ethernet = bed.Plug(hubPath, 3, adapter);
    const auto unknown = bed.Plug(hubPath, 4, Board::Device(0xF1F1, 0x0001));

    UsbLibrary library;
    const Tree expected = {
        {c, {0, {}, 0, "PCI\\VEN_8086&DEV_A36D\\0000:00:14.0", "Test xHCI"}},
        {hubPath, {2, c, 1, "USB\\VID_5A17&PID_7510\\KX0042", "Tessaro Hub"}},
        {keyboard, {1, hubPath, 2, "USB\\VID_046D&PID_C31C\\1-1.2", "USB Keyboard"}},
        {ethernet, {1, hubPath, 3, "USB\\VID_0BDA&PID_8153\\1-1.3", "Gigabit Ethernet Adapter"}},
        {unknown, {1, hubPath, 4, "USB\\VID_F1F1&PID_0001\\1-1.4", "USB Device"}},
    };
    EXPECT_EQ(library.FreshTree(), expected);
    const HubApi& api = library.Api();

    // GetDeviceIndicesUI finds a path whatever the case of its letters.
    std::string shouting = keyboard;
    for (char& ch : shouting) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    int32_t controller = -1;
    int32_t position = -1;
    EXPECT_EQ(api.getDeviceIndices(Wide(shouting).c_str(), &controller, &position), 1);
    EXPECT_EQ(controller, 0);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(api.getDeviceIndices(u"/sys/devices/none", &controller, &position), 0);

    hubabi::LibraryInfo info{};
    info.structSize = sizeof(info);
    ASSERT_EQ(api.getLibraryInfo(&info), 1);
    EXPECT_EQ(std::u16string(info.name), u"USB tree (udev)");
    EXPECT_EQ(std::u16string(info.version), Wide(TESSARO_VERSION));
    EXPECT_EQ(info.flags & hubabi::kLibraryProgramsHubs, 0U);
    // Programming is not supported; nothing is new to take settings.
    EXPECT_EQ(api.start(1), hubabi::kResultNotSupported);
    EXPECT_EQ(api.setConfigurationBlock(0, 1, nullptr, 0), hubabi::kResultNotSupported);
    EXPECT_NE(api.setStorageMode(0, 1, hubabi::kStorageOtp), 0);
    EXPECT_LT(api.getUuid(0, 1, nullptr, 0), 0);
    EXPECT_EQ(api.isNewDevice(0, 1), 0);
    EXPECT_EQ(api.isRunning(), 0);
}

TEST(UsbLibraryExports, ArrivalsAndRemovalsAreReportedAndTheTreeFollowsOnceFinished) {
    UsbTestbed bed;
    const auto c = bed.Controller("0000:00:14.0");
    const auto roots = bed.XhciRootHubs(c, 1, 4);
    UsbLibrary library;
    const HubApi& api = library.Api();
    hubabi::IDeviceTree* before = api.createTree(); // the library reads the machine
    ASSERT_EQ(before->GetDeviceCount(0), 1);
    // Boards that come before the caller registers are reported once it does.
    const auto hub = bed.PlugUsb3Hub(roots[0], 3, roots[1], 3);
    api.registerCallback(&EventLog::Callback);
    const auto keyboard = bed.Plug(hub[0], 1, Board::Device(0x046D, 0xC31C, "USB Keyboard"));
    EXPECT_EQ(EventLog::WaitFor(3),
              (std::vector<Event>{Arrived(hub[0]), Arrived(hub[1]), Arrived(keyboard)}));

    // The tree the caller walks stays as it was until it is finished with it.
    EXPECT_EQ(api.createTree(), before);
    EXPECT_EQ(before->GetDeviceCount(0), 1);
    Tree tree = library.FreshTree();
    ASSERT_EQ(tree.size(), 3U) << "the USB3 hub shows once";
    EXPECT_EQ(tree[hub[0]].port, 3);
    EXPECT_EQ(tree[keyboard].parentPath, hub[0]);

    // The keyboard's attributes are gone before its removal is sent.
    bed.Unplug(keyboard);
    EXPECT_EQ(EventLog::WaitFor(4).back(), Removed(keyboard));
    tree = library.FreshTree();
    EXPECT_EQ(tree.count(keyboard), 0U);
    EXPECT_EQ(tree.count(hub[0]), 1U);
}

TEST(UsbLibraryExports, ARemovedHubTakesItsSubtreeDeepestFirst) {
    UsbTestbed bed;
    const auto c = bed.Controller("0000:00:14.0");
    const auto root = bed.RootHub(c, 1, false, 4);
    const auto hub = bed.Plug(root, 1, Board::Hub(0x7510));
    const auto inner = bed.Plug(hub, 2, Board::Hub(0x7111));
    const auto keyboard = bed.Plug(inner, 1, Board::Device(0x046D, 0xC31C, "USB Keyboard"));
    const auto other = bed.Plug(root, 2, Board::Hub(0x7111));
    UsbLibrary library;
    ASSERT_EQ(library.FreshTree().size(), 5U);
    library.Api().registerCallback(&EventLog::Callback);

    // Only the hub's own removal comes (the ones behind it were missed).
    bed.Unplug(hub, /*childEvents=*/false);
    EXPECT_EQ(EventLog::WaitFor(3),
              (std::vector<Event>{Removed(keyboard), Removed(inner), Removed(hub)}));
    const Tree tree = library.FreshTree();
    EXPECT_EQ(tree.size(), 2U);
    EXPECT_EQ(tree.count(other), 1U);
}

} // namespace
