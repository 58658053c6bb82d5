// Owners of libudev's reference-counted objects: each is unreferenced once, when its owner
// goes. libudev objects are not thread-safe: one thread uses one context and what it made.
#pragma once

#include <libudev.h>

#include <memory>

namespace usbhub {

struct UdevUnref {
    void operator()(udev* object) const { udev_unref(object); }
    void operator()(udev_device* object) const { udev_device_unref(object); }
    void operator()(udev_enumerate* object) const { udev_enumerate_unref(object); }
    void operator()(udev_monitor* object) const { udev_monitor_unref(object); }
    void operator()(udev_hwdb* object) const { udev_hwdb_unref(object); }
};

using UdevContext = std::unique_ptr<udev, UdevUnref>;
using UdevDevice = std::unique_ptr<udev_device, UdevUnref>;
using UdevEnumerate = std::unique_ptr<udev_enumerate, UdevUnref>;
using UdevMonitor = std::unique_ptr<udev_monitor, UdevUnref>;
using UdevHwdb = std::unique_ptr<udev_hwdb, UdevUnref>;

} // namespace usbhub
