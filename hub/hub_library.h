// The process-wide link of the device records to the hub programmer library: the binding the
// records call through and the part family the naming table detected last. Only the UI
// thread uses them.
#pragma once

#include "hub/hub_binding.h"
#include "hub/library_object.h"

#include <QString>

namespace hublibrary {

// Binds the records to "TessaroKDXLib.dll" (HubLibraryHandle) when they are not bound yet; the
// loader's words when they are not bound afterwards.
Expected<void> TakeHandle();
// Drops the records' binding without unloading the library (the main window unloads its own).
void DropHandle();
// The entry points the records call: those of their binding, the fallbacks without one.
const HubEntryPoints& Entries();
// The error text when the records' library lacks an entry point of the device tree; empty
// when it has both or the records hold no library.
QString MissingTreeEntryPoint();
// A fresh tree from CreateDeviceTreeUI; null without a binding or tree.
hubabi::IDeviceTree* FetchDeviceTree();
// The node at (controller, device) of a fresh tree, owned; null without a binding, tree or node.
OwnedDeviceNode FetchDevice(int controller, int device);

// The part family the naming table detected last (LastDetectedPartType), 2 at start.
int LastDetectedPartType();
void SetLastDetectedPartType(int partType);

} // namespace hublibrary
