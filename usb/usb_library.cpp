/*
 * Keeps one process-wide record of the machine's USB devices, taken from udev. The constructor
 * subscribes to hot-plug events, walks the devices already present into the device list, then
 * hands the udev context and monitor to a HotplugMonitor whose handlers call Added and Removed.
 * Those update the list under mutex_ and report each change through Notify, which either calls the
 * registered callback or queues the event for RegisterCallback to replay. Tree queries all go
 * through CurrentSnapshot, so the tool keeps seeing one snapshot until it calls
 * FinishedUsingDeviceTree. Notify and RegisterCallback both take deliveryMutex_ before mutex_,
 * which keeps events in order.
 */
#include "usb/usb_library.h"

#include "text/utf_text.h"
#include "usb/device_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace usbhub {

namespace {

// Events kept while no callback is registered; older ones are dropped beyond this.
constexpr std::size_t kMaxPendingEvents = 1024;
// Longest device path read from an argument.
constexpr std::size_t kMaxArgumentUnits = 4096;

void Complain(const std::string& text) {
    std::fprintf(stderr, "TessaroKDXLib (usb): %s\n", text.c_str());
}

// The event's text block: the path as NUL-terminated UTF-16 from std::malloc (the receiver
// frees it with std::free).
void* TextBlock(const std::string& path) {
    const std::u16string text = utf::Utf8ToUtf16(path);
    // The size + 1 units include the terminating NUL; for "ab" that is 3 units, or 6 bytes. If the
    // allocation fails, null is returned and the caller drops the event.
    auto* block = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (block != nullptr) {
        std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    }
    return block;
}

} // namespace

UsbLibrary& UsbLibrary::Instance() {
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe.
    static UsbLibrary library;
    return library;
}

UsbLibrary::UsbLibrary() {
    UdevContext context(udev_new());
    if (context == nullptr) {
        Complain("cannot open udev: the USB tree is empty");
        return;
    }
    // Listening starts before the walk, so that no device slips between the two.
    UdevMonitor monitor(udev_monitor_new_from_netlink(context.get(), "udev"));
    // If filtering or enabling fails, the monitor is dropped, so the code below reports that there
    // is no hot-plug support instead of using a half-set-up monitor.
    if (monitor != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "usb", "usb_device") < 0 ||
         udev_monitor_enable_receiving(monitor.get()) < 0)) {
        monitor.reset();
    }

    {
        // The block ends the reader and the walk, which borrow context.get(), before the context
        // is moved into the HotplugMonitor.
        const DeviceReader reader(context.get());
        const UdevEnumerate walk(udev_enumerate_new(context.get()));
        if (walk != nullptr) {
            udev_enumerate_add_match_subsystem(walk.get(), "usb");
            udev_enumerate_add_match_property(walk.get(), "DEVTYPE", "usb_device");
            udev_enumerate_scan_devices(walk.get());
            udev_list_entry* entry = nullptr;
            // No lock is needed here because the handlers are installed only later, so nothing
            // else touches devices_ yet. Entries that no longer open, or that Read rejects, are
            // skipped.
            udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(walk.get())) {
                const UdevDevice device(
                    udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
                if (device == nullptr) {
                    continue;
                }
                if (auto read = reader.Read(device.get())) {
                    devices_.Add(std::move(*read));
                }
            }
        }
    }

    if (monitor == nullptr) {
        Complain("no udev monitor: devices that arrive or leave are not reported");
        return;
    }
    HotplugMonitor::Handlers handlers;
    // The handlers capture this and run on the monitor's thread. The destructor stops the monitor
    // first, so they never outlive the object.
    handlers.added = [this](UsbDevice device) { Added(std::move(device)); };
    handlers.removed = [this](const std::string& path) { Removed(path); };
    monitor_ = std::make_unique<HotplugMonitor>(std::move(context), std::move(monitor),
                                                std::move(handlers));
    if (!monitor_->Started()) {
        Complain("cannot start the hot-plug thread: devices that arrive or leave are not reported");
    }
}

UsbLibrary::~UsbLibrary() {
    monitor_.reset(); // no handler runs from here on
}

void UsbLibrary::Added(UsbDevice device) {
    // The path is copied because the device is moved into the list below.
    const std::string path = device.path;
    bool arrived = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An event is sent only when Add reports a change.
        arrived = devices_.Add(std::move(device));
    }
    if (arrived) {
        Notify(hubabi::kEventArrived, path);
    }
}

void UsbLibrary::Removed(const std::string& path) {
    std::vector<std::string> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Remove returns every path it dropped, possibly none, and each one gets its own event.
        gone = devices_.Remove(path);
    }
    // Notify runs after mutex_ is released, because it takes deliveryMutex_ before mutex_.
    for (const std::string& removed : gone) {
        Notify(hubabi::kEventRemoved, removed);
    }
}

void UsbLibrary::Notify(int32_t code, const std::string& path) {
    // mutex_ is released before the callback runs, so the callback can call CreateDeviceTree or
    // the other queries.
    std::lock_guard<std::mutex> delivery(deliveryMutex_);
    hubabi::NotificationCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback = callback_;
        if (callback == nullptr) {
            // When the queue is full, the oldest event is dropped: the 1025th event pushes out the
            // first.
            if (pending_.size() == kMaxPendingEvents) {
                pending_.pop_front();
            }
            pending_.push_back({code, path});
            return;
        }
    }
    if (void* block = TextBlock(path)) {
        callback(block, code);
    }
}

void UsbLibrary::RegisterCallback(hubabi::NotificationCallback callback) {
    std::lock_guard<std::mutex> delivery(deliveryMutex_);
    std::deque<PendingEvent> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback_ = callback;
        // A null callback unregisters and leaves the queued events waiting for the next callback.
        if (callback == nullptr) {
            return;
        }
        // The swap empties pending_ while the lock is held. Replaying under deliveryMutex_ makes
        // new Notify calls wait until the backlog has been handed over.
        pending.swap(pending_);
    }
    for (const PendingEvent& event : pending) {
        if (void* block = TextBlock(event.path)) {
            callback(block, event.code);
        }
    }
}

UsbSnapshot& UsbLibrary::CurrentSnapshot() {
    // With a hand-out at generation 5 and an arrival that makes it 6, the generation-5 snapshot is
    // still returned until FinishedUsingDeviceTree. The next call after that builds generation 6.
    if (snapshots_.empty() ||
        (finishedWithCurrent_ && snapshots_.back()->Generation() != devices_.Generation())) {
        snapshots_.push_back(
            std::make_unique<UsbSnapshot>(LayOutTree(devices_.Devices()), devices_.Generation()));
    }
    return *snapshots_.back();
}

hubabi::IDeviceTree* UsbLibrary::CreateDeviceTree() {
    std::lock_guard<std::mutex> lock(mutex_);
    UsbSnapshot& snapshot = CurrentSnapshot();
    finishedWithCurrent_ = false;
    return &snapshot;
}

void UsbLibrary::FinishedUsingDeviceTree() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (snapshots_.size() > 1) {
        // Only the newest snapshot is kept. Nodes that are still held keep their texts through
        // shared ownership.
        snapshots_.erase(snapshots_.begin(), snapshots_.end() - 1);
    }
    finishedWithCurrent_ = true;
}

int32_t UsbLibrary::GetDeviceIndices(const char16_t* path, int32_t* controller, int32_t* device) {
    if (path == nullptr || controller == nullptr || device == nullptr) {
        return 0;
    }
    const std::u16string_view text = utf::TerminatedText(path, kMaxArgumentUnits);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto where = CurrentSnapshot().Locate(text);
    if (!where) {
        return 0;
    }
    *controller = where->first;
    *device = where->second;
    return 1;
}

int32_t UsbLibrary::GetPortNumber(int32_t controller, int32_t device) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Out-of-range positions give 0.
    return CurrentSnapshot().PortOf(controller, device);
}

} // namespace usbhub
