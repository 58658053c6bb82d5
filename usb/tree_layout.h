// Lays this machine's USB devices out as the library ABI shows a tree: one controller per host
// controller (its USB2 and USB3 root hubs merged), ordered by PCI address; behind it the
// devices, every parent at a smaller position than its children, each with the port it is
// plugged into.
//
// A USB3 hub is two devices to the system: a SuperSpeed half on the USB3 root hub and a
// high-speed half on the USB2 one, their ports linked in pairs ("peer"). It is shown once, at
// its USB2 position, with the devices of both halves behind it; a SuperSpeed device is placed
// at the USB2 port its port is linked with. A SuperSpeed port without a link is numbered after
// the USB2 ports of the hub or controller it belongs to.
#pragma once

#include "usb/usb_device.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace usbhub {

struct LayoutNode {
    int32_t type = 0;   // the ABI's device type: controller 0, device 1, hub 2
    int32_t parent = 0; // the parent's position; 0 (the controller) for the controller itself
    int32_t port = 0;   // the port of the parent it is plugged into; 0 for the controller
    std::string instanceId;
    std::string description;
    std::string path;
};

// Position 0 is the controller, positions 1 and up the devices behind it, parents first and
// siblings in port order.
using ControllerLayout = std::vector<LayoutNode>;

std::vector<ControllerLayout> LayOutTree(const std::map<std::string, UsbDevice>& devices);

// "USB\VID_vvvv&PID_pppp\<serial, or the sysfs name without one>".
std::string InstanceIdOf(const UsbDevice& device);

} // namespace usbhub
