// Reads a USB device of this machine from sysfs into a UsbDevice: names and IDs from its
// attributes, descriptions from the hardware database, the port it is plugged into and that
// port's USB2/USB3 partner from the hub's port links.
#pragma once

#include "usb/udev_objects.h"
#include "usb/usb_device.h"

#include <optional>
#include <string>

namespace usbhub {

class DeviceReader {
public:
    // Reads with `context` (and the hardware database it opens), from one thread only.
    explicit DeviceReader(udev* context);

    // The device, when `device` is a USB device (not an interface) whose attributes can still
    // be read; nothing otherwise.
    std::optional<UsbDevice> Read(udev_device* device) const;

private:
    // The hardware database's model name for a device: its udev property, else a lookup of
    // `modalias`; empty when neither knows it.
    std::string ModelName(udev_device* device, const std::string& modalias) const;
    HostController ReadController(udev_device* controller) const;

    UdevHwdb hwdb_; // null when the system has no hardware database
};

// The number at the end of a USB device's sysfs name ("1-4.2" -> 2); 0 when there is none.
int PortFromName(const std::string& name);

// The hub and port of a port's sysfs path (".../usb2/2-0:1.0/usb2-port3" -> .../usb2, 3).
std::optional<PortAddress> PortFromPortPath(const std::string& portPath);

} // namespace usbhub
