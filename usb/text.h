// How the udev library compares device paths (its UTF-8/UTF-16 conversions are
// text/utf_text.h).
#pragma once

#include <string_view>

namespace usbhub {

// Whether two texts are equal ignoring the case of ASCII letters (device paths are compared
// so).
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

} // namespace usbhub
