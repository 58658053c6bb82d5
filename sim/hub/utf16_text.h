// How the simulated hub library compares device paths (its UTF-8/UTF-16 conversions are
// text/utf_text.h).
#pragma once

#include <string>
#include <string_view>

namespace simhub {

// The text as device paths are compared: letters of ASCII and Latin-1 folded to lower case.
std::u16string FoldCase(std::u16string_view text);

} // namespace simhub
