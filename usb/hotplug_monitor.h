// The library's own thread: it reads the udev monitor and turns the arrival and removal of
// USB devices into calls of the library's handlers, until it is destroyed.
#pragma once

#include "usb/udev_objects.h"
#include "usb/usb_device.h"

#include <functional>
#include <string>
#include <thread>

namespace usbhub {

class HotplugMonitor {
public:
    struct Handlers {
        std::function<void(UsbDevice)> added;            // a device arrived (or changed)
        std::function<void(const std::string&)> removed; // the device with this path left
    };

    // Takes over `context` and `monitor` (already receiving USB devices): from now on only the
    // monitor's thread uses them. False from Started() when the thread could not be set up.
    HotplugMonitor(UdevContext context, UdevMonitor monitor, Handlers handlers);
    // Stops the thread and waits for it (a handler that runs is finished first).
    ~HotplugMonitor();
    HotplugMonitor(const HotplugMonitor&) = delete;
    HotplugMonitor& operator=(const HotplugMonitor&) = delete;

    bool Started() const { return thread_.joinable(); }

private:
    void Run();

    UdevContext context_;
    UdevMonitor monitor_;
    Handlers handlers_;
    int stopFd_ = -1; // an eventfd: written to stop the thread
    std::thread thread_;
};

} // namespace usbhub
