// The udev hub library through its exports, as the tool binds them: what the tree's nodes
// report, the library's description and its answers to programming, and the arrival and
// removal events of boards plugged in and out (a hub taking its subtree, a removal whose device
// has no attributes left).
#include "hub/hub_binding.h"
#include "hub/library_object.h"
#include "hub/utf16_text.h"
#include "tests/support/qt_print.h"
#include "tests/usb_library/usb_testbed.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using usbtest::Board;
using usbtest::UsbTestbed;

struct Event {
    int32_t code = 0;
    QString path;

    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& event, std::ostream* out) {
    *out << "{" << event.code << ", " << event.path.toStdString() << "}";
}

// What the library's thread reported, in order; the callback frees the blocks.
class EventLog {
public:
    static bool Callback(void* data, int32_t code) {
        const QString path = FromUtf16(static_cast<const char16_t*>(data));
        std::free(data);
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({code, path});
        changed_.notify_all();
        return true;
    }

    // The first `count` events, once that many came (within a few seconds).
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

Event Arrived(const std::string& path) {
    return {hubabi::kEventArrived, QString::fromStdString(path)};
}
Event Removed(const std::string& path) {
    return {hubabi::kEventRemoved, QString::fromStdString(path)};
}

// What a tree's node reports, by path.
struct NodeReport {
    int32_t type = -1;
    QString parentPath;
    int32_t port = -1;
    QString instanceId;
    QString description;

    bool operator==(const NodeReport&) const = default;
};

void PrintTo(const NodeReport& node, std::ostream* out) {
    *out << "{type " << node.type << ", parent " << node.parentPath.toStdString() << ", port "
         << node.port << ", " << node.instanceId.toStdString() << ", "
         << node.description.toStdString() << "}";
}

class UsbEventsTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TESSARO_LIB_DIR", TESSARO_USB_LIB_DIR); }

    bool Bind() {
        binding_ = HubBinding::Load();
        return binding_ != nullptr;
    }
    const HubEntryPoints& Hub() const { return binding_->Entries(); }

    // The tree the library gives after the tool is finished with the last one, by path.
    std::map<QString, NodeReport> FreshTree() {
        Hub().FinishedUsingDeviceTreeUI();
        return Walk(*Hub().CreateDeviceTreeUI());
    }

    std::map<QString, NodeReport> Walk(hubabi::IDeviceTree& tree) const {
        std::map<QString, NodeReport> nodes;
        for (int32_t c = 0; c < tree.GetControllerCount(); ++c) {
            std::vector<QString> paths;
            for (int32_t d = 0; d < tree.GetDeviceCount(c); ++d) {
                const OwnedDeviceNode node = TakeDevice(tree, c, d);
                EXPECT_NE(node, nullptr) << "the library leaves no gaps";
                if (node == nullptr) {
                    paths.emplace_back();
                    continue;
                }
                const QString path = FromUtf16(node->GetDevicePath());
                paths.push_back(path);
                const int32_t parent = node->GetParentIndex();
                EXPECT_TRUE(d == 0 || (parent >= 0 && parent < d)) << "parents come first";
                nodes[path] = {node->GetType(),
                               d == 0 ? QString() : paths[static_cast<std::size_t>(parent)],
                               Hub().GetDevicePortNumber(c, d), FromUtf16(node->GetInstanceId()),
                               FromUtf16(node->GetDescription())};
            }
        }
        return nodes;
    }

    std::unique_ptr<HubBinding> binding_;
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

TEST_F(UsbEventsTest, NodesReportIdsDescriptionsPathsAndPorts) {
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

    ASSERT_TRUE(Bind());
    const std::map<QString, NodeReport> expected = {
        {Q(c), {0, {}, 0, u"PCI\\VEN_8086&DEV_A36D\\0000:00:14.0"_s, u"Test xHCI"_s}},
        {Q(hubPath), {2, Q(c), 1, u"USB\\VID_5A17&PID_7510\\KX0042"_s, u"Tessaro Hub"_s}},
        {Q(keyboard), {1, Q(hubPath), 2, u"USB\\VID_046D&PID_C31C\\1-1.2"_s, u"USB Keyboard"_s}},
        {Q(ethernet),
         {1, Q(hubPath), 3, u"USB\\VID_0BDA&PID_8153\\1-1.3"_s, u"Gigabit Ethernet Adapter"_s}},
        {Q(unknown), {1, Q(hubPath), 4, u"USB\\VID_F1F1&PID_0001\\1-1.4"_s, u"USB Device"_s}},
    };
    EXPECT_EQ(FreshTree(), expected);

    // GetDeviceIndicesUI finds a path whatever the case of its letters.
    int32_t controller = -1;
    int32_t position = -1;
    EXPECT_EQ(Hub().GetDeviceIndicesUI(Utf16(Q(keyboard).toUpper()), &controller, &position), 1);
    EXPECT_EQ(controller, 0);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(Hub().GetDeviceIndicesUI(u"/sys/devices/none", &controller, &position), 0);

    const HubLibraryDescription& library = binding_->Description();
    EXPECT_EQ(library.name, u"USB tree (udev)"_s);
    EXPECT_EQ(library.version, QStringLiteral(TESSARO_VERSION));
    EXPECT_FALSE(library.programsHubs);
    EXPECT_EQ(library.file, QStringLiteral(TESSARO_USB_LIB_DIR "/libTessaroKDXLib.so"));
    // Programming is not supported; nothing is new to take settings.
    EXPECT_EQ(Hub().StartProgrammerManager(1), hubabi::kResultNotSupported);
    EXPECT_EQ(Hub().SetConfigurationBlock(0, 1, nullptr, 0), hubabi::kResultNotSupported);
    EXPECT_NE(Hub().SetStorageMode(0, 1, hubabi::kStorageOtp), 0);
    EXPECT_LT(Hub().GetUUID(0, 1, nullptr, 0), 0);
    EXPECT_EQ(Hub().IsNewDevice(0, 1), 0);
    EXPECT_EQ(Hub().IsProgrammerManagerRunning(), 0);
}

TEST_F(UsbEventsTest, ArrivalsAndRemovalsAreReportedAndTheTreeFollowsOnceFinished) {
    UsbTestbed bed;
    const auto c = bed.Controller("0000:00:14.0");
    const auto roots = bed.XhciRootHubs(c, 1, 4);
    ASSERT_TRUE(Bind());
    hubabi::IDeviceTree* before = Hub().CreateDeviceTreeUI(); // the library reads the tree
    ASSERT_EQ(before->GetDeviceCount(0), 1);
    // Boards that come before the tool registers are reported once it does.
    const auto hub = bed.PlugUsb3Hub(roots[0], 3, roots[1], 3);
    Hub().RegisterNotificationCallback(&EventLog::Callback);
    const auto keyboard = bed.Plug(hub[0], 1, Board::Device(0x046D, 0xC31C, "USB Keyboard"));
    EXPECT_EQ(EventLog::WaitFor(3),
              (std::vector<Event>{Arrived(hub[0]), Arrived(hub[1]), Arrived(keyboard)}));

    // The tree the tool walks stays as it was until it is finished with it.
    EXPECT_EQ(Hub().CreateDeviceTreeUI(), before);
    EXPECT_EQ(before->GetDeviceCount(0), 1);
    std::map<QString, NodeReport> tree = FreshTree();
    ASSERT_EQ(tree.size(), 3U) << "the USB3 hub shows once";
    EXPECT_EQ(tree[Q(hub[0])].port, 3);
    EXPECT_EQ(tree[Q(keyboard)].parentPath, Q(hub[0]));

    // The keyboard's attributes are gone before its removal is sent.
    bed.Unplug(keyboard);
    EXPECT_EQ(EventLog::WaitFor(4).back(), Removed(keyboard));
    tree = FreshTree();
    EXPECT_EQ(tree.count(Q(keyboard)), 0U);
    EXPECT_EQ(tree.count(Q(hub[0])), 1U);
}

TEST_F(UsbEventsTest, ARemovedHubTakesItsSubtreeDeepestFirst) {
    UsbTestbed bed;
    const auto c = bed.Controller("0000:00:14.0");
    const auto root = bed.RootHub(c, 1, false, 4);
    const auto hub = bed.Plug(root, 1, Board::Hub(0x7510));
    const auto inner = bed.Plug(hub, 2, Board::Hub(0x7111));
    const auto keyboard = bed.Plug(inner, 1, Board::Device(0x046D, 0xC31C, "USB Keyboard"));
    const auto other = bed.Plug(root, 2, Board::Hub(0x7111));
    ASSERT_TRUE(Bind());
    ASSERT_EQ(FreshTree().size(), 5U);
    Hub().RegisterNotificationCallback(&EventLog::Callback);

    // Only the hub's own removal comes (the ones behind it were missed).
    bed.Unplug(hub, /*childEvents=*/false);
    EXPECT_EQ(EventLog::WaitFor(3),
              (std::vector<Event>{Removed(keyboard), Removed(inner), Removed(hub)}));
    const std::map<QString, NodeReport> tree = FreshTree();
    EXPECT_EQ(tree.size(), 2U);
    EXPECT_EQ(tree.count(Q(other)), 1U);
}

} // namespace
