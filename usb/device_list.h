// The library's own copy of this machine's USB devices, kept up to date from the hot-plug
// monitor. Not locked itself: the library guards it with its mutex.
#pragma once

#include "usb/usb_device.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace usbhub {

class DeviceList {
public:
    // Adds the device or refreshes what is known of it; true when it was not known before.
    bool Add(UsbDevice device);
    // Removes the device at `path` and every device behind it (a hub takes its subtree); their
    // paths, the ones behind it first. Empty when no device has the path.
    std::vector<std::string> Remove(const std::string& path);

    const std::map<std::string, UsbDevice>& Devices() const { return devices_; }
    // Changes with every change of the list.
    uint64_t Generation() const { return generation_; }

private:
    std::map<std::string, UsbDevice> devices_; // by sysfs path
    uint64_t generation_ = 1;
};

} // namespace usbhub
