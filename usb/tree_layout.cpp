/*
 * Builds the tree in two passes over the device map. The Layout constructor indexes root hubs by
 * controller and devices by the port they occupy, then files every non-root device under the key
 * of the node it will appear beneath. Build then walks those keys depth-first from each controller
 * in sortKey order, appending nodes so that parents come before children. Usb2Half, NodeOf and
 * Usb2PortsBefore hold the rules that merge a USB3 hub's halves and renumber SuperSpeed ports.
 */
#include "usb/tree_layout.h"

#include "hub/hub_abi.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>
#include <utility>

namespace usbhub {

namespace {

// A serial number longer than this is cut in the instance ID.
constexpr std::size_t kMaxSerialInId = 126;

// Four upper-case hex digits: 0xab -> "00AB".
std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// Nodes of the logical tree are named by a key: a device's path, or this mark and the
// controller's path.
const std::string kControllerMark = "controller:";

// One entry filed under a node: the port it is shown at, and the device path used to sort it and
// look it up.
struct Child {
    int port = 0;
    std::string key;
};

class Layout {
public:
    // Both root hubs of a controller carry the same controller path, so they share one entry, and
    // emplace keeps the first one seen.
    explicit Layout(const std::map<std::string, UsbDevice>& devices) : devices_(devices) {
        for (const auto& [path, device] : devices_) {
            if (device.IsRootHub()) {
                const HostController& controller = *device.controller;
                controllers_.emplace(controller.path, controller);
                if (!device.superSpeed) {
                    // When several USB2 root hubs share a controller, the largest port count is
                    // kept.
                    int& ports = usb2RootPorts_[controller.path];
                    ports = std::max(ports, device.portCount);
                }
            } else {
                // Indexes every non-root device by hub and port so a peer link can be resolved to
                // the device at the partner port; a later device at the same address replaces an
                // earlier one.
                atPort_[PortAddress{device.parent, device.port}] = path;
            }
        }
        // A second pass, because Usb2Half needs atPort_ to be complete.
        for (const auto& [path, device] : devices_) {
            if (!device.IsRootHub()) {
                PlaceDevice(device);
            }
        }
    }

    std::vector<ControllerLayout> Build() {
        std::vector<const HostController*> order;
        for (const auto& [path, controller] : controllers_) {
            order.push_back(&controller);
        }
        // Sorted by sortKey. Each controller becomes one ControllerLayout with itself at position
        // 0, and the devices of its merged root hubs hang below it at parent 0.
        std::sort(order.begin(), order.end(), [](const HostController* a, const HostController* b) {
            return a->sortKey < b->sortKey;
        });
        std::vector<ControllerLayout> layout;
        for (const HostController* controller : order) {
            ControllerLayout positions;
            positions.push_back(LayoutNode{hubabi::kDeviceTypeController, 0, 0,
                                           controller->instanceId, controller->description,
                                           controller->path});
            AddChildren(kControllerMark + controller->path, 0, positions);
            layout.push_back(std::move(positions));
        }
        return layout;
    }

private:
    const UsbDevice* Find(const std::string& path) const {
        const auto it = devices_.find(path);
        return it != devices_.end() ? &it->second : nullptr;
    }

    // The USB2 half a SuperSpeed hub is shown as; null when it is shown itself.
    const UsbDevice* Usb2Half(const UsbDevice& device) const {
        // Only a SuperSpeed hub with a linked port can have a USB2 half. The half is whatever
        // device sits at the partner port, taken only when it is a hub that is not SuperSpeed.
        if (!device.hub || !device.superSpeed || !device.peer) {
            return nullptr;
        }
        const auto it = atPort_.find(*device.peer);
        if (it == atPort_.end()) {
            return nullptr;
        }
        // Every path in atPort_ comes from devices_, so at() finds it.
        const UsbDevice& partner = devices_.at(it->second);
        return partner.hub && !partner.superSpeed ? &partner : nullptr;
    }

    // The node a hub (or root hub) of the system is shown as.
    std::string NodeOf(const UsbDevice& hub) const {
        if (hub.IsRootHub()) {
            return kControllerMark + hub.controller->path;
        }
        const UsbDevice* half = Usb2Half(hub);
        return half != nullptr ? half->path : hub.path;
    }

    // How many USB2 ports come before the unlinked SuperSpeed ports of `hub`'s node.
    int Usb2PortsBefore(const UsbDevice& hub) const {
        // For a root hub, the USB2 root ports of its controller; for a merged hub, its USB2 half's
        // port count. With a 12-port USB2 root hub, an unlinked SuperSpeed root port 2 is shown as
        // port 14.
        if (hub.IsRootHub()) {
            const auto it = usb2RootPorts_.find(hub.controller->path);
            return it != usb2RootPorts_.end() ? it->second : 0;
        }
        const UsbDevice* half = Usb2Half(hub);
        return half != nullptr ? half->portCount : 0;
    }

    void PlaceDevice(const UsbDevice& device) {
        if (Usb2Half(device) != nullptr) {
            return; // shown as its USB2 half
        }
        const UsbDevice* parent = Find(device.parent);
        if (parent == nullptr) {
            return; // its hub is not (or no longer) known: nothing to hang it on
        }
        // A SuperSpeed device on a linked port is filed under the node of the hub that owns the
        // partner port, at the partner's number, so the devices of both halves share one
        // numbering.
        if (device.superSpeed && device.peer) {
            if (const UsbDevice* usb2Hub = Find(device.peer->hub)) {
                children_[NodeOf(*usb2Hub)].push_back({device.peer->port, device.path});
                return;
            }
        }
        int port = device.port;
        // Renumbering applies only when the parent is shown as another node (a controller or a
        // USB2 half); a SuperSpeed device on a hub shown as itself keeps its port.
        if (device.superSpeed && NodeOf(*parent) != parent->path) {
            port += Usb2PortsBefore(*parent);
        }
        children_[NodeOf(*parent)].push_back({port, device.path});
    }

    void AddChildren(const std::string& key, int32_t position, ControllerLayout& positions) {
        auto it = children_.find(key);
        if (it == children_.end()) {
            return;
        }
        std::vector<Child> children = std::move(it->second);
        children_.erase(it); // a node is laid out once, whatever the links say
        // Sorted by port, then by path, so equal port numbers still give a fixed order.
        std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
            return std::tie(a.port, a.key) < std::tie(b.port, b.key);
        });
        for (const Child& child : children) {
            // A device filed under two keys is laid out only the first time it is reached.
            if (!placed_.insert(child.key).second) {
                continue;
            }
            const UsbDevice& device = devices_.at(child.key);
            // The child's position is taken before its subtree is appended, and it becomes the
            // parent index of that subtree.
            const auto childPosition = static_cast<int32_t>(positions.size());
            positions.push_back(LayoutNode{
                device.hub ? hubabi::kDeviceTypeHub : hubabi::kDeviceTypeDevice, position,
                child.port, InstanceIdOf(device), device.description, device.path});
            AddChildren(child.key, childPosition, positions);
        }
    }

    const std::map<std::string, UsbDevice>& devices_;
    std::map<std::string, HostController> controllers_;
    std::map<std::string, int> usb2RootPorts_;
    struct PortOrder {
        bool operator()(const PortAddress& a, const PortAddress& b) const {
            return std::tie(a.hub, a.port) < std::tie(b.hub, b.port);
        }
    };
    // PortOrder supplies the ordering the map needs, since PortAddress defines only ==.
    std::map<PortAddress, std::string, PortOrder> atPort_;
    std::map<std::string, std::vector<Child>> children_;
    std::set<std::string> placed_;
};

} // namespace

std::string InstanceIdOf(const UsbDevice& device) {
    // With vendor 0x1234, product 0xab, no serial and name "1-4.2", the result is
    // "USB\VID_1234&PID_00AB\1-4.2"; a serial "A\B" becomes "A_B".
    std::string tail = device.serial.empty() ? device.name : device.serial;
    if (tail.size() > kMaxSerialInId) {
        tail.resize(kMaxSerialInId);
    }
    // The separator and control characters would break the ID's fields.
    std::replace_if(
        tail.begin(), tail.end(),
        [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '_');
    return "USB\\VID_" + Hex4(device.vendorId) + "&PID_" + Hex4(device.productId) + "\\" + tail;
}

std::vector<ControllerLayout> LayOutTree(const std::map<std::string, UsbDevice>& devices) {
    // A fresh Layout for each call, since AddChildren empties children_ as it goes.
    return Layout(devices).Build();
}

} // namespace usbhub
