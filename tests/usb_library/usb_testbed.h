// This machine's USB tree made of hand-written sysfs devices (umockdev), for the udev hub
// library loaded into the test process (the test program links umockdev's preload library,
// which shows the test bed as /sys). Paths follow the kernel's names: a PCI controller is
// /sys/devices/pci0000:00/<address>, a root hub <controller>/usbN, the device at port p of a
// hub <hub>/N-p behind root hub N and <hub>/<hub's name>.p behind any other hub. Every device
// that is added sends "add", as the system does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _UMockdevTestbed;

namespace usbtest {

struct Board {
    uint16_t vendorId = 0x5A17;
    uint16_t productId = 0x7510;
    bool hub = true;
    int ports = 4;           // hubs
    bool superSpeed = false; // 5 Gb/s: the SuperSpeed half of a USB3 hub, or a USB3 device
    std::string serial;      // empty: the device has none
    std::string product;     // empty: none
    std::string model;       // the hardware database's name (a udev property); empty: none

    static Board Hub(uint16_t productId = 0x7510, const std::string& serial = {});
    static Board Device(uint16_t vendorId, uint16_t productId, const std::string& product = {});
};

class UsbTestbed {
public:
    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // A PCI host controller; `model` is the hardware database's name of it (empty: none).
    std::string Controller(const std::string& pciAddress, uint16_t vendorId = 0x1B21,
                           uint16_t deviceId = 0x1242, const std::string& model = {});
    // A host controller that is no PCI device (a platform device).
    std::string PlatformController(const std::string& name);
    // Root hub N of a controller.
    std::string RootHub(const std::string& controller, int bus, bool superSpeed, int ports);
    // An xHCI controller's two root hubs, USB2 (bus) and USB3 (bus + 1), `ports` ports each,
    // their ports linked in pairs unless `linked` is false. Returns {USB2, USB3}.
    std::vector<std::string> XhciRootHubs(const std::string& controller, int bus, int ports,
                                          bool linked = true);

    // Plugs `board` into `port` of `hub`; its path.
    std::string Plug(const std::string& hub, int port, const Board& board);
    // Plugs a USB3 hub in: its high-speed half into `usb2Port` of `usb2Hub`, its SuperSpeed
    // half into `usb3Port` of `usb3Hub`, their ports linked in pairs. Returns {USB2, USB3}.
    std::vector<std::string> PlugUsb3Hub(const std::string& usb2Hub, int usb2Port,
                                         const std::string& usb3Hub, int usb3Port,
                                         uint16_t productId = 0x7510, int ports = 4);
    // Links port `a` of `hubA` and port `b` of `hubB` as the two halves of one connector.
    void LinkPorts(const std::string& hubA, int a, const std::string& hubB, int b);

    // Takes the device at `path` out, and what is behind it. Its attributes are gone before
    // its "remove" is sent (a removed device has none). With `childEvents` the devices behind
    // it send their "remove" first, deepest first, as the system does; without, only the
    // device itself does.
    void Unplug(const std::string& path, bool childEvents = true);

private:
    _UMockdevTestbed* testbed_;
    std::string sysDir_; // the folder that stands for /sys
};

} // namespace usbtest
