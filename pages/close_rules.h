// Closing the window while the topology has unsaved changes: the operator saves them (as
// Topology > Save does), drops them, or keeps the window open. The question comes after the
// run rule's "Quit Tool?" and only while the topology differs from its file.
#pragma once

class CSheet;

namespace closerules {

inline constexpr const char* kUnsavedChangesText =
    "The topology has unsaved changes.\nSave them before the tool closes?";

// True when the window may close: nothing is unsaved, the changes were saved, or the operator
// chose to drop them.
bool ConfirmUnsavedChanges(CSheet& sheet);

} // namespace closerules
