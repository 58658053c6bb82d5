/*
 * Builds an unchanging copy of a laid-out USB tree: one vector per controller of UTF-16 node
 * texts, each held by shared pointer. It answers count, node, port and path queries by
 * (controller, position). At checks both indexes for GetDevice and PortOf.
 */
#include "usb/usb_snapshot.h"

#include "text/utf_text.h"
#include "usb/text.h"

namespace usbhub {

UsbSnapshot::UsbSnapshot(const std::vector<ControllerLayout>& layout, uint64_t generation)
    : generation_(generation) {
    for (const ControllerLayout& positions : layout) {
        // Each controller gets an inner vector, even an empty one, so controller indexes match the
        // layout.
        auto& nodes = controllers_.emplace_back();
        for (const LayoutNode& node : positions) {
            // The texts are shared so that a UsbDeviceNode keeps them after the snapshot is
            // destroyed.
            nodes.push_back(std::make_shared<const NodeTexts>(
                NodeTexts{node.type, node.parent, node.port, utf::Utf8ToUtf16(node.instanceId),
                          utf::Utf8ToUtf16(node.description), utf::Utf8ToUtf16(node.path)}));
        }
    }
}

const NodeTexts* UsbSnapshot::At(int32_t controller, int32_t device) const {
    // Negatives are rejected before the cast, where -1 would become a huge size_t.
    if (controller < 0 || static_cast<std::size_t>(controller) >= controllers_.size()) {
        return nullptr;
    }
    const auto& nodes = controllers_[static_cast<std::size_t>(controller)];
    if (device < 0 || static_cast<std::size_t>(device) >= nodes.size()) {
        return nullptr;
    }
    return nodes[static_cast<std::size_t>(device)].get();
}

int32_t UsbSnapshot::GetDeviceCount(int32_t controller) {
    if (controller < 0 || static_cast<std::size_t>(controller) >= controllers_.size()) {
        return 0;
    }
    return static_cast<int32_t>(controllers_[static_cast<std::size_t>(controller)].size());
}

int32_t UsbSnapshot::GetControllerCount() {
    return static_cast<int32_t>(controllers_.size());
}

hubabi::IDeviceNode* UsbSnapshot::GetDevice(int32_t controller, int32_t device) {
    if (At(controller, device) == nullptr) {
        return nullptr;
    }
    // Each call makes a new node, which the caller owns and frees with Release.
    return new UsbDeviceNode(
        controllers_[static_cast<std::size_t>(controller)][static_cast<std::size_t>(device)]);
}

int32_t UsbSnapshot::PortOf(int32_t controller, int32_t device) const {
    const NodeTexts* node = At(controller, device);
    return node != nullptr ? node->port : 0;
}

std::optional<std::pair<int32_t, int32_t>> UsbSnapshot::Locate(std::u16string_view path) const {
    // The search is linear, in controller-then-position order, so if two entries have the same
    // path, the earlier one wins.
    for (std::size_t c = 0; c < controllers_.size(); ++c) {
        const auto& nodes = controllers_[c];
        for (std::size_t d = 0; d < nodes.size(); ++d) {
            if (EqualIgnoringAsciiCase(nodes[d]->path, path)) {
                return std::make_pair(static_cast<int32_t>(c), static_cast<int32_t>(d));
            }
        }
    }
    return std::nullopt;
}

} // namespace usbhub
