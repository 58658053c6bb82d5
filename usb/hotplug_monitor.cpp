/*
 * Runs a thread that waits on the udev monitor's socket and an eventfd at the same time. Each
 * monitor event is received and passed to the removed handler, or read and passed to the added
 * handler, and any event on the eventfd ends the loop. The destructor writes to the eventfd and
 * then joins, so the handlers run only on that thread and never after destruction. The
 * DeviceReader is made on the thread itself, which keeps every use of the context there.
 */
#include "usb/hotplug_monitor.h"

#include "usb/device_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace usbhub {

HotplugMonitor::HotplugMonitor(UdevContext context, UdevMonitor monitor, Handlers handlers)
    : context_(std::move(context)), monitor_(std::move(monitor)), handlers_(std::move(handlers)),
      stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without an eventfd the thread could not be stopped, so none is started and Started() reports
    // false.
    if (stopFd_ >= 0) {
        thread_ = std::thread([this] { Run(); });
    }
}

HotplugMonitor::~HotplugMonitor() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Retried only when a signal interrupts the write.
        while (write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (stopFd_ >= 0) {
        close(stopFd_);
    }
}

void HotplugMonitor::Run() {
    const DeviceReader reader(context_.get());
    pollfd watched[2] = {{udev_monitor_get_fd(monitor_.get()), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        // A timeout of -1 waits indefinitely. An interrupted poll is restarted, and any other
        // failure ends the thread.
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // A stop request wins over device events pending at the same time.
        if (watched[1].revents != 0) {
            return;
        }
        if ((watched[0].revents & POLLIN) == 0) {
            if (watched[0].revents != 0) {
                return; // the monitor's socket failed: no more events will come
            }
            continue;
        }
        // The received device is owned here and unreferenced at the end of each pass; a null
        // receive is skipped.
        const UdevDevice device(udev_monitor_receive_device(monitor_.get()));
        if (device == nullptr) {
            continue;
        }
        const char* action = udev_device_get_action(device.get());
        const std::string what = action != nullptr ? action : "";
        if (what == "remove") {
            // Gone: its attributes cannot be read any more, only its path is left.
            handlers_.removed(udev_device_get_syspath(device.get()));
        } else if (what == "add" || what == "change") {
            if (auto read = reader.Read(device.get())) {
                handlers_.added(std::move(*read));
            }
        }
    }
}

} // namespace usbhub
