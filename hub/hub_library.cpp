/*
 * Keeps one process-wide state, reached only through State(), that holds the hub binding and the
 * last detected part type. TakeHandle loads the binding once, and DropHandle resets it. Entries,
 * MissingTreeEntryPoint, FetchDeviceTree and FetchDevice all read whatever binding is held when
 * they are called.
 */
#include "hub/hub_library.h"

#include "topology/tcf_item.h"

#include <memory>

namespace {

struct HubLibraryState {
    std::unique_ptr<HubBinding> binding;
    int lastDetectedPartType = kPartNotRecognized;
};

HubLibraryState& State() {
    static HubLibraryState state;
    return state;
}

} // namespace

namespace hublibrary {

Expected<void> TakeHandle() {
    HubLibraryState& state = State();
    // A second TakeHandle while bound returns success at once, keeping the binding already loaded
    // instead of loading another.
    if (state.binding != nullptr) {
        return {};
    }
    Expected<std::unique_ptr<HubBinding>> loaded = HubBinding::Load();
    if (!loaded) {
        return loaded.Error();
    }
    state.binding = std::move(*loaded);
    return {};
}

void DropHandle() {
    State().binding.reset(); // a binding's destructor leaves the library loaded
}

const HubEntryPoints& Entries() {
    return HubBinding::EntriesOf(State().binding.get());
}

QString MissingTreeEntryPoint() {
    const HubBinding* binding = State().binding.get();
    return binding != nullptr ? binding->MissingTreeEntryPoint() : QString();
}

hubabi::IDeviceTree* FetchDeviceTree() {
    return Entries().CreateDeviceTreeUI();
}

OwnedDeviceNode FetchDevice(int controller, int device) {
    hubabi::IDeviceTree* tree = FetchDeviceTree();
    // Each call takes a fresh tree; a null tree yields a null owned node without calling
    // GetDevice.
    return tree != nullptr ? TakeDevice(*tree, controller, device) : nullptr;
}

int LastDetectedPartType() {
    return State().lastDetectedPartType;
}

void SetLastDetectedPartType(int partType) {
    State().lastDetectedPartType = partType;
}

} // namespace hublibrary
