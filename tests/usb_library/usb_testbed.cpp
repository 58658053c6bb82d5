/*
 * Builds a fake sysfs tree in a umockdev test bed from text records (P: path, E: udev property, A:
 * attribute, L: link) and returns each device's path with a "/sys" prefix. The unnamed helpers
 * turn a hub's path into the kernel-style names of its children, its interface and its port
 * folders. Plug, LinkPorts and Unplug all use those names, so each "port" and "peer" link lands in
 * the folder the other side looks for. Unplug works on the real folder under the test bed's sys
 * directory: it strips attributes and sends "remove" before it takes the device out.
 */
#include "tests/usb_library/usb_testbed.h"

#include <umockdev.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace usbtest {

namespace {

// Four lowercase hex digits, zero-padded: 0x46D gives "046d". The buffer has room for any
// uint16_t.
std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
    return text;
}

std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// A root hub is any device whose last path part starts with "usb", such as usb1.
bool IsRootHub(const std::string& path) {
    return NameOf(path).rfind("usb", 0) == 0;
}

// The folder of a hub's ports (its interface): "N-0:1.0" for root hub N, else "<name>:1.0".
std::string InterfaceOf(const std::string& hub) {
    // For ".../usb1" the "1" after "usb" gives "1-0:1.0"; for ".../1-2" the result is "1-2:1.0".
    const std::string name = NameOf(hub);
    return IsRootHub(hub) ? name.substr(3) + "-0:1.0" : name + ":1.0";
}

// The result is relative to the hub's folder: port 2 of usb1 is "1-0:1.0/usb1-port2", and port 3
// of hub 1-2 is "1-2:1.0/1-2-port3".
std::string PortFolder(const std::string& hub, int port) {
    return InterfaceOf(hub) + "/" + NameOf(hub) + "-port" + std::to_string(port);
}

// Port 2 of usb1 gives "1-2" and port 3 of 1-2 gives "1-2.3", so each level adds its port number.
std::string ChildName(const std::string& hub, int port) {
    const std::string name = NameOf(hub);
    return IsRootHub(hub) ? name.substr(3) + "-" + std::to_string(port)
                          : name + "." + std::to_string(port);
}

// `to` relative to the folder `from` (both absolute, no links between).
std::string Relative(const std::string& from, const std::string& to) {
    // The computation is purely lexical, so the "/sys/..." paths need not exist on disk. From
    // .../usb1/1-0:1.0/usb1-port1 to .../usb2/2-0:1.0/usb2-port1 it gives
    // "../../../usb2/2-0:1.0/usb2-port1".
    const std::filesystem::path relative =
        std::filesystem::path(to).lexically_relative(std::filesystem::path(from));
    return relative.string();
}

} // namespace

// The vendor, the hub flag and the four ports come from Board's member defaults.
Board Board::Hub(uint16_t productId, const std::string& serial) {
    Board board;
    board.productId = productId;
    board.serial = serial;
    return board;
}

// A plain device has no hub class and no ports, so Plug writes maxchild 0 for it.
Board Board::Device(uint16_t vendorId, uint16_t productId, const std::string& product) {
    Board board;
    board.vendorId = vendorId;
    board.productId = productId;
    board.hub = false;
    board.ports = 0;
    board.product = product;
    return board;
}

// umockdev returns a newly allocated string for the sys folder; it is copied into sysDir_ and
// freed at once.
UsbTestbed::UsbTestbed() : testbed_(umockdev_testbed_new()) {
    gchar* sys = umockdev_testbed_get_sys_dir(testbed_);
    sysDir_ = sys;
    g_free(sys);
}

UsbTestbed::~UsbTestbed() {
    g_object_unref(testbed_);
}

std::string UsbTestbed::Controller(const std::string& pciAddress, uint16_t vendorId,
                                   uint16_t deviceId, const std::string& model) {
    const std::string path = "/devices/pci0000:00/" + pciAddress;
    // Vendor and device are written as "0x"-prefixed attributes, the form sysfs uses for PCI
    // devices.
    std::string text = "P: " + path + "\nE: SUBSYSTEM=pci\nA: vendor=0x" + Hex4(vendorId) +
                       "\nA: device=0x" + Hex4(deviceId) + "\n";
    if (!model.empty()) {
        text += "E: ID_MODEL_FROM_DATABASE=" + model + "\n";
    }
    GError* error = nullptr;
    // If a record fails, the test fails with umockdev's message, but the path is still returned.
    // g_clear_error frees the error and sets it back to null.
    EXPECT_TRUE(umockdev_testbed_add_from_string(testbed_, text.c_str(), &error))
        << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    // The returned path carries the "/sys" prefix that the records leave out. The other methods
    // strip it again with substr(4).
    return "/sys" + path;
}

std::string UsbTestbed::PlatformController(const std::string& name) {
    const std::string path = "/devices/platform/" + name;
    GError* error = nullptr;
    EXPECT_TRUE(umockdev_testbed_add_from_string(
        testbed_, ("P: " + path + "\nE: SUBSYSTEM=platform\n").c_str(), &error));
    g_clear_error(&error);
    return "/sys" + path;
}

std::string UsbTestbed::RootHub(const std::string& controller, int bus, bool superSpeed,
                                int ports) {
    // The "/sys" prefix is dropped and usbN is appended: bus 1 under 0000:00:14.0 gives
    // /devices/pci0000:00/0000:00:14.0/usb1.
    const std::string path = controller.substr(4) + "/usb" + std::to_string(bus);
    const std::string text = "P: " + path +
                             "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=1d6b\n"
                             "A: idProduct=" +
                             Hex4(superSpeed ? 3 : 2) +
                             "\nA: bDeviceClass=09\nA: speed=" + (superSpeed ? "5000" : "480") +
                             "\nA: maxchild=" + std::to_string(ports) + "\n";
    GError* error = nullptr;
    EXPECT_TRUE(umockdev_testbed_add_from_string(testbed_, text.c_str(), &error))
        << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    return "/sys" + path;
}

std::vector<std::string> UsbTestbed::XhciRootHubs(const std::string& controller, int bus, int ports,
                                                  bool linked) {
    // Bus 1 gives usb1 for USB2 and usb2 for USB3. Port p of one hub is linked to port p of the
    // other only while linked is true.
    const std::string usb2 = RootHub(controller, bus, false, ports);
    const std::string usb3 = RootHub(controller, bus + 1, true, ports);
    for (int port = 1; linked && port <= ports; ++port) {
        LinkPorts(usb2, port, usb3, port);
    }
    return {usb2, usb3};
}

std::string UsbTestbed::Plug(const std::string& hub, int port, const Board& board) {
    // Port 2 of /sys/.../usb1 becomes /devices/.../usb1/1-2, nested inside the hub's own folder.
    const std::string path = hub.substr(4) + "/" + ChildName(hub, port);
    std::string text = "P: " + path + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    if (!board.model.empty()) {
        text += "E: ID_MODEL_FROM_DATABASE=" + board.model + "\n";
    }
    // Hubs get class 09 and their port count. Other boards get class 00 and maxchild 0, whatever
    // their ports field holds.
    text += "A: idVendor=" + Hex4(board.vendorId) + "\nA: idProduct=" + Hex4(board.productId) +
            "\nA: bDeviceClass=" + (board.hub ? "09" : "00") +
            "\nA: speed=" + (board.superSpeed ? "5000" : "480") +
            "\nA: maxchild=" + std::to_string(board.hub ? board.ports : 0) + "\n";
    if (!board.serial.empty()) {
        text += "A: serial=" + board.serial + "\n";
    }
    if (!board.product.empty()) {
        text += "A: product=" + board.product + "\n";
    }
    // The device's "port" link goes up to the hub's folder and into its port folder, where
    // LinkPorts puts the "peer" links. For port 2 of usb1 the link is ../1-0:1.0/usb1-port2.
    text += "L: port=../" + PortFolder(hub, port) + "\n";
    GError* error = nullptr;
    EXPECT_TRUE(umockdev_testbed_add_from_string(testbed_, text.c_str(), &error))
        << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    return "/sys" + path;
}

std::vector<std::string> UsbTestbed::PlugUsb3Hub(const std::string& usb2Hub, int usb2Port,
                                                 const std::string& usb3Hub, int usb3Port,
                                                 uint16_t productId, int ports) {
    // Both halves share vendor, product and port count. Only the second half is SuperSpeed, so the
    // two records differ in speed and place alone.
    Board half = Board::Hub(productId);
    half.ports = ports;
    const std::string usb2 = Plug(usb2Hub, usb2Port, half);
    half.superSpeed = true;
    const std::string usb3 = Plug(usb3Hub, usb3Port, half);
    for (int port = 1; port <= ports; ++port) {
        LinkPorts(usb2, port, usb3, port);
    }
    return {usb2, usb3};
}

void UsbTestbed::LinkPorts(const std::string& hubA, int a, const std::string& hubB, int b) {
    const std::string folderA = hubA + "/" + PortFolder(hubA, a);
    const std::string folderB = hubB + "/" + PortFolder(hubB, b);
    // Each port folder gets a relative "peer" link to the other port folder, so the pair points
    // both ways.
    umockdev_testbed_set_attribute_link(testbed_, hubA.c_str(),
                                        (PortFolder(hubA, a) + "/peer").c_str(),
                                        Relative(folderA, folderB).c_str());
    umockdev_testbed_set_attribute_link(testbed_, hubB.c_str(),
                                        (PortFolder(hubB, b) + "/peer").c_str(),
                                        Relative(folderB, folderA).c_str());
}

void UsbTestbed::Unplug(const std::string& path, bool childEvents) {
    namespace fs = std::filesystem;
    // The "/sys" prefix is swapped for the real folder that stands for /sys.
    const fs::path folder = sysDir_ + path.substr(4);
    // The device and everything behind it: the folders that hold a uevent file.
    std::vector<std::string> devices;
    // Every folder that holds a uevent file is a device: the device's own folder and each device
    // nested in it. Directory links are not followed, so the "port" and "peer" links do not pull
    // in other hubs.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "uevent") {
            devices.push_back("/sys" + entry.path().parent_path().string().substr(sysDir_.size()));
        }
    }
    devices.push_back(path);
    // Paths with more slashes sort first, so children come before their parents. std::sort is not
    // stable, so devices at the same depth come in no set order.
    std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& device : devices) {
        // Without childEvents, only the device itself is stripped and sends "remove". The devices
        // behind it keep their attributes until the folder is removed.
        if (!childEvents && device != path) {
            continue;
        }
        // What the library could read of it goes first.
        for (const auto& entry : fs::directory_iterator(sysDir_ + device.substr(4))) {
            const std::string name = entry.path().filename().string();
            // is_directory follows links, so links to folders stay along with the subfolders. The
            // uevent file stays, so the folder still reads as a device.
            if (!entry.is_directory() && name != "uevent" && name != "subsystem") {
                fs::remove(entry.path());
            }
        }
        umockdev_testbed_uevent(testbed_, device.c_str(), "remove");
    }
    // The device leaves the test bed only after every "remove" has been sent.
    umockdev_testbed_remove_device(testbed_, path.c_str());
}

} // namespace usbtest
