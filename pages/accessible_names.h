// The names a screen reader reads for a page's controls, from the page's template: a control
// with a caption of its own (button, check box, radio button, group) is named by it; an edit
// or list by the label in front of it on its row, or else right above it; a legend colour box
// by the legend text beside it. A caption made of dots is named by what the button does.
#pragma once

#include "pages/dialog_template.h"

#include <QString>

namespace accessiblenames {

inline constexpr const char* kBrowseButton = "Choose the file";
inline constexpr const char* kLegendBox = "legend colour: %1";
inline constexpr const char* kTree = "Topology tree";
inline constexpr const char* kBoardView = "Board view";

// Empty for a control that has nothing to be named by (the tree's hidden frame).
QString NameOf(const DialogTemplate& dialog, const ControlTemplate& control);

} // namespace accessiblenames
