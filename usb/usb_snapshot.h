// A picture of the USB tree as CreateDeviceTreeUI hands it out. It never changes once made;
// nodes share their texts with it, so a node the tool still holds keeps its texts even after
// the snapshot is gone.
#pragma once

#include "hub/hub_abi.h"
#include "usb/tree_layout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace usbhub {

// What a node reports, in the ABI's UTF-16.
struct NodeTexts {
    int32_t type = 0;
    int32_t parent = 0;
    int32_t port = 0;
    std::u16string instanceId;
    std::u16string description;
    std::u16string path;
};

// A node handed out by GetDevice: a fresh object each time, destroyed by its Release.
class UsbDeviceNode final : public hubabi::IDeviceNode {
public:
    explicit UsbDeviceNode(std::shared_ptr<const NodeTexts> texts) : texts_(std::move(texts)) {}
    UsbDeviceNode(const UsbDeviceNode&) = delete;
    UsbDeviceNode& operator=(const UsbDeviceNode&) = delete;

    int32_t GetType() override { return texts_->type; }
    int32_t GetParentIndex() override { return texts_->parent; }
    const char16_t* GetInstanceId() override { return texts_->instanceId.c_str(); }
    const char16_t* GetDescription() override { return texts_->description.c_str(); }
    const char16_t* GetDevicePath() override { return texts_->path.c_str(); }
    void Release(int32_t /*flags*/) override { delete this; }

private:
    ~UsbDeviceNode() = default;

    std::shared_ptr<const NodeTexts> texts_;
};

class UsbSnapshot final : public hubabi::IDeviceTree {
public:
    UsbSnapshot(const std::vector<ControllerLayout>& layout, uint64_t generation);
    UsbSnapshot(const UsbSnapshot&) = delete;
    UsbSnapshot& operator=(const UsbSnapshot&) = delete;
    ~UsbSnapshot() = default;

    int32_t GetDeviceCount(int32_t controller) override;
    int32_t GetControllerCount() override;
    hubabi::IDeviceNode* GetDevice(int32_t controller, int32_t device) override;

    // The device list generation it shows.
    uint64_t Generation() const { return generation_; }
    // The port the device at that position is plugged into; 0 for none or the controller.
    int32_t PortOf(int32_t controller, int32_t device) const;
    // The (controller, position) of a device or controller by its path, ignoring ASCII case.
    std::optional<std::pair<int32_t, int32_t>> Locate(std::u16string_view path) const;

private:
    const NodeTexts* At(int32_t controller, int32_t device) const;

    std::vector<std::vector<std::shared_ptr<const NodeTexts>>> controllers_;
    const uint64_t generation_;
};

} // namespace usbhub
