/*
 * Turns udev devices of type "usb_device" into UsbDevice values. Read takes the IDs, class, speed,
 * port count, serial and product text from sysfs attributes. When the device has no product text,
 * ModelName looks in the hardware database, and a fixed text is used last. A device under another
 * USB device gets its port from its sysfs name and its port's partner from the resolved port
 * links. A device without such a parent is a root hub and gets its HostController from its own
 * parent. Trimmed, Number and Hex4 do the parsing and formatting these steps share.
 */
#include "usb/device_reader.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace usbhub {

namespace {

constexpr const char* kModelProperty = "ID_MODEL_FROM_DATABASE";
constexpr const char* kDefaultDeviceDescription = "USB Device";
constexpr const char* kDefaultControllerDescription = "USB Host Controller";
// A port links to its USB2/USB3 partner through "peer"; a device to its port through "port".
constexpr const char* kPeerOfOwnPort = "/port/peer";
constexpr const char* kPortDirectoryMark = "-port";
constexpr int kSuperSpeedMbps = 5000;
constexpr const char* kHubClass = "09";

// Strips spaces, tabs and line ends from both ends; null and all-blank text both give empty, so a
// missing attribute reads the same as an empty one.
std::string Trimmed(const char* text) {
    if (text == nullptr) {
        return {};
    }
    std::string value(text);
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Attribute(udev_device* device, const char* name) {
    return Trimmed(udev_device_get_sysattr_value(device, name));
}

// A number in `text` in `base`; `fallback` when it does not parse whole.
long Number(const std::string& text, int base, long fallback) {
    // from_chars accepts no "0x" prefix, so it is removed first: "0x1d6b" and "1d6b" both give
    // 0x1D6B.
    std::string digits = text;
    if (base == 16 && digits.rfind("0x", 0) == 0) {
        digits.erase(0, 2);
    }
    long value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    // Only a parse that uses every character counts: "12a" in base 10, an empty string or a value
    // beyond long gives `fallback`.
    return error == std::errc() && stop == end && !digits.empty() ? value : fallback;
}

std::string Hex4(long value) {
    char text[8];
    // Keeps the low 16 bits as four upper-case hex digits with leading zeros: 0xab -> "00AB",
    // 0x1D6B0 -> "D6B0".
    std::snprintf(text, sizeof text, "%04lX", value & 0xFFFF);
    return text;
}

// The canonical path `path` leads to through its links; nothing when it leads nowhere.
std::optional<std::string> CanonicalPath(const std::string& path) {
    // realpath with a null buffer allocates its result, which std::free releases here; it gives
    // null when a link on the way is missing or dangling.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

std::string ParentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // Empty when there is no slash or only the leading one ("/a" -> ""), so stepping up twice from
    // a short path ends empty instead of at "/".
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

} // namespace

int PortFromName(const std::string& name) {
    // Cuts at the last '.' or '-': "1-4.2" -> "2", "1-4" -> "4"; a root hub's "usb1" has neither
    // and gives 0.
    const auto mark = name.find_last_of(".-");
    if (mark == std::string::npos) {
        return 0;
    }
    const long port = Number(name.substr(mark + 1), 10, 0);
    // Zero, negative and out-of-range numbers all give 0, the value that means no port.
    return port > 0 && port < INT_MAX ? static_cast<int>(port) : 0;
}

std::optional<PortAddress> PortFromPortPath(const std::string& portPath) {
    // The last path component; with no slash npos + 1 wraps to 0, and the whole string is used.
    const std::string folder = portPath.substr(portPath.find_last_of('/') + 1);
    const auto mark = folder.rfind(kPortDirectoryMark);
    if (mark == std::string::npos) {
        return std::nullopt;
    }
    // The digits after the last "-port": "usb2-port3" -> 3.
    const long port =
        Number(folder.substr(mark + std::char_traits<char>::length(kPortDirectoryMark)), 10, 0);
    // The port's folder sits in the hub's interface folder, which sits in the hub's.
    const std::string hub = ParentFolder(ParentFolder(portPath));
    // A missing or non-positive number, or a path too short to have a folder two levels up, gives
    // nothing.
    if (port <= 0 || port >= INT_MAX || hub.empty()) {
        return std::nullopt;
    }
    return PortAddress{hub, static_cast<int>(port)};
}

DeviceReader::DeviceReader(udev* context) : hwdb_(udev_hwdb_new(context)) {}

// The device's own udev property is tried first. The database is searched by modalias only when
// that property is empty and a database is open, and the first entry with the same property name
// wins.
std::string DeviceReader::ModelName(udev_device* device, const std::string& modalias) const {
    std::string model = Trimmed(udev_device_get_property_value(device, kModelProperty));
    if (!model.empty() || hwdb_ == nullptr) {
        return model;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry,
                            udev_hwdb_get_properties_list_entry(hwdb_.get(), modalias.c_str(), 0)) {
        if (std::string(udev_list_entry_get_name(entry)) == kModelProperty) {
            return Trimmed(udev_list_entry_get_value(entry));
        }
    }
    return {};
}

HostController DeviceReader::ReadController(udev_device* controller) const {
    HostController result;
    result.path = udev_device_get_syspath(controller);
    const std::string name = udev_device_get_sysname(controller);
    const char* subsystem = udev_device_get_subsystem(controller);
    // PCI controllers sort before all others ("0 " before "1 "), among themselves by sysfs name,
    // which is the PCI address; the rest sort by full path.
    const bool pci = subsystem != nullptr && std::string(subsystem) == "pci";
    result.sortKey = (pci ? "0 " + name : "1 " + result.path);
    std::string modalias;
    if (pci) {
        const long vendor = Number(Attribute(controller, "vendor"), 16, 0);
        const long device = Number(Attribute(controller, "device"), 16, 0);
        // For vendor 0x1234 and device 0x5678 at 0000:00:14.0 this gives
        // "PCI\VEN_1234&DEV_5678\0000:00:14.0"; unreadable IDs become "0000".
        result.instanceId = "PCI\\VEN_" + Hex4(vendor) + "&DEV_" + Hex4(device) + "\\" + name;
        // The IDs are padded to the eight hex digits of a PCI modalias, and only this leading part
        // is looked up.
        modalias = "pci:v0000" + Hex4(vendor) + "d0000" + Hex4(device);
    } else {
        result.instanceId = name;
        // Other controllers use their own modalias attribute, empty when they have none.
        modalias = Attribute(controller, "modalias");
    }
    result.description = ModelName(controller, modalias);
    if (result.description.empty()) {
        result.description = kDefaultControllerDescription;
    }
    return result;
}

std::optional<UsbDevice> DeviceReader::Read(udev_device* device) const {
    // Interfaces and other device types of the usb subsystem are skipped; only whole devices are
    // read.
    const char* type = udev_device_get_devtype(device);
    if (type == nullptr || std::string(type) != "usb_device") {
        return std::nullopt;
    }
    UsbDevice result;
    result.path = udev_device_get_syspath(device);
    result.name = udev_device_get_sysname(device);
    const std::string vendor = Attribute(device, "idVendor");
    const std::string product = Attribute(device, "idProduct");
    if (vendor.empty() || product.empty()) {
        return std::nullopt; // gone already, or not a USB device after all
    }
    // Unparsable IDs become 0, and the cast keeps the low 16 bits.
    result.vendorId = static_cast<uint16_t>(Number(vendor, 16, 0));
    result.productId = static_cast<uint16_t>(Number(product, 16, 0));
    // Compared as text with the attribute's two-digit form.
    result.hub = Attribute(device, "bDeviceClass") == kHubClass;
    // The speed attribute is in Mb/s: "5000" and "10000" count as SuperSpeed, "480" does not, and
    // an unreadable value gives 0.
    result.superSpeed = Number(Attribute(device, "speed"), 10, 0) >= kSuperSpeedMbps;
    // 0 for devices that are not hubs, and when the attribute cannot be read.
    result.portCount = static_cast<int>(Number(Attribute(device, "maxchild"), 10, 0));
    result.serial = Attribute(device, "serial");
    // The device's own product string comes first, then the database by vendor and product (for
    // example "usb:v1234p5678"), then the fixed text.
    result.description = Attribute(device, "product");
    if (result.description.empty()) {
        result.description =
            ModelName(device, "usb:v" + Hex4(result.vendorId) + "p" + Hex4(result.productId));
    }
    if (result.description.empty()) {
        result.description = kDefaultDeviceDescription;
    }

    // The parent's reference belongs to `device`: not unreferenced here.
    udev_device* parent =
        udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    // Under another USB device means plugged into a hub port. The port number comes from the sysfs
    // name, and the partner from following the device's "port" link and then that port's "peer"
    // link to the partner port's folder.
    if (parent != nullptr) {
        result.parent = udev_device_get_syspath(parent);
        result.port = PortFromName(result.name);
        if (const auto peer = CanonicalPath(result.path + kPeerOfOwnPort)) {
            result.peer = PortFromPortPath(*peer);
        }
    } else if (udev_device* controller = udev_device_get_parent(device)) {
        result.controller = ReadController(controller);
    } else {
        return std::nullopt; // a root hub without a controller: not a tree we can show
    }
    return result;
}

} // namespace usbhub
