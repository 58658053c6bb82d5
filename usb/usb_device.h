// What the library keeps of one USB device of this machine (a udev device of subsystem "usb"
// and type "usb_device"), read from sysfs when it arrived. A device that is gone has no
// readable attributes any more, so the library works from these copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace usbhub {

// A port of a hub (a root hub included): the hub's sysfs path and the port's number on it.
struct PortAddress {
    std::string hub;
    int port = 0;

    bool operator==(const PortAddress&) const = default;
};

// The host controller a root hub belongs to (the root hub's parent device).
struct HostController {
    std::string path;        // its sysfs path
    std::string sortKey;     // PCI controllers first, by PCI address; then the others by path
    std::string description; // from the hardware database where it has one
    std::string instanceId;  // PCI\VEN_xxxx&DEV_xxxx\<address>, or its sysfs name
};

struct UsbDevice {
    std::string path;   // sysfs path: the key, and the device path the tool sees
    std::string name;   // sysfs name: "usb1" for a root hub, "1-4.2" for a device
    std::string parent; // sysfs path of the hub it is plugged into; empty for a root hub
    int port = 0;       // its port on that hub; 0 for a root hub
    // The USB2/USB3 partner of that port, when the system links them (sysfs "port/peer").
    std::optional<PortAddress> peer;
    std::optional<HostController> controller; // root hubs only

    uint16_t vendorId = 0;
    uint16_t productId = 0;
    bool hub = false;
    bool superSpeed = false; // runs at 5 Gb/s or more
    int portCount = 0;       // hubs: how many ports they have
    std::string serial;      // empty when the device has none
    std::string description;

    bool IsRootHub() const { return parent.empty(); }
};

} // namespace usbhub
