// Owners of the objects the vendor libraries hand out: a device node or a parser is given
// back with Release(1) exactly once, when its owner goes.
#pragma once

#include "hub/hub_abi.h"
#include "hub/parser_abi.h"

#include <memory>

struct ReleaseLibraryObject {
    template <typename T> void operator()(T* object) const { object->Release(1); }
};

using OwnedDeviceNode = std::unique_ptr<hubabi::IDeviceNode, ReleaseLibraryObject>;
using OwnedParser = std::unique_ptr<hubabi::IConfigParser, ReleaseLibraryObject>;

// The node at (controller, device) of `tree`, owned; null when the tree has none there.
inline OwnedDeviceNode TakeDevice(hubabi::IDeviceTree& tree, int32_t controller, int32_t device) {
    return OwnedDeviceNode(tree.GetDevice(controller, device));
}
