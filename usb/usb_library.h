// The udev hub library as one object: this machine's USB devices (read once at start, then
// kept up to date by the hot-plug monitor), the snapshots handed to the tool, and the
// callback. Every tree export of exports.cpp forwards to one member; the programming exports
// answer "not supported" without it.
//
// A snapshot handed out stays the one CreateDeviceTreeUI gives until the tool calls
// FinishedUsingDeviceTreeUI: the positions the tool's records keep always refer to the tree it
// walked. GetDeviceIndicesUI and GetDevicePortNumber answer for that tree too.
#pragma once

#include "hub/hub_abi.h"
#include "usb/device_list.h"
#include "usb/hotplug_monitor.h"
#include "usb/usb_snapshot.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace usbhub {

class UsbLibrary {
public:
    // The process's library object, made on first use (which reads the USB tree and starts the
    // monitor) and destroyed at unload or exit (which stops it).
    static UsbLibrary& Instance();

    UsbLibrary(const UsbLibrary&) = delete;
    UsbLibrary& operator=(const UsbLibrary&) = delete;
    ~UsbLibrary();

    hubabi::IDeviceTree* CreateDeviceTree();
    void FinishedUsingDeviceTree();
    // Events that came while no callback was registered are handed to the new one first.
    void RegisterCallback(hubabi::NotificationCallback callback);
    int32_t GetDeviceIndices(const char16_t* path, int32_t* controller, int32_t* device);
    int32_t GetPortNumber(int32_t controller, int32_t device);

private:
    UsbLibrary();

    void Added(UsbDevice device);
    void Removed(const std::string& path);
    // Hands the event to the callback, or keeps it until there is one.
    void Notify(int32_t code, const std::string& path);
    // The snapshot the tool works with; made when there is none (mutex held).
    UsbSnapshot& CurrentSnapshot();

    struct PendingEvent {
        int32_t code = 0;
        std::string path;
    };

    std::mutex mutex_; // the device list, the snapshots, the callback and the pending events
    DeviceList devices_;
    std::vector<std::unique_ptr<UsbSnapshot>> snapshots_; // oldest first
    bool finishedWithCurrent_ = true; // FinishedUsingDeviceTreeUI came after the last hand-out
    hubabi::NotificationCallback callback_ = nullptr;
    std::deque<PendingEvent> pending_;
    // Held while events are handed over, so that they reach the callback in order.
    std::mutex deliveryMutex_;
    std::unique_ptr<HotplugMonitor> monitor_; // last: stopped first
};

} // namespace usbhub
