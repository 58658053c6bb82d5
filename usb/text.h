// Texts of the udev library: sysfs and the hardware database speak UTF-8, the ABI UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace usbhub {

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string ToUtf16(std::string_view utf8);

// Whether two texts are equal ignoring the case of ASCII letters (device paths are compared
// so).
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

// The NUL-terminated text at `text`, at most maxUnits units; empty for null.
std::u16string_view TerminatedText(const char16_t* text, std::size_t maxUnits);

} // namespace usbhub
