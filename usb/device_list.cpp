#include "usb/device_list.h"

#include <algorithm>

namespace usbhub {

bool DeviceList::Add(UsbDevice device) {
    ++generation_;
    std::string path = device.path;
    return devices_.insert_or_assign(std::move(path), std::move(device)).second;
}

std::vector<std::string> DeviceList::Remove(const std::string& path) {
    std::vector<std::string> removed;
    if (devices_.count(path) == 0) {
        return removed;
    }
    // Sysfs nests a device's folder in its hub's: the subtree is every path below this one.
    const std::string below = path + '/';
    for (auto it = devices_.lower_bound(below);
         it != devices_.end() && it->first.rfind(below, 0) == 0; ++it) {
        removed.push_back(it->first);
    }
    removed.push_back(path);
    // Deeper devices first, as the system reports them.
    std::stable_sort(
        removed.begin(), removed.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
        });
    for (const std::string& gone : removed) {
        devices_.erase(gone);
    }
    ++generation_;
    return removed;
}

} // namespace usbhub
