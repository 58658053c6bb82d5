// Checks the texts of the configuration formats (device strings and serial numbers); the
// conversions themselves are text/utf_text.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace simcfg {

// Why a device string or serial text is not acceptable ("" when it is): it must be valid
// UTF-8, not empty, at most maxUnits UTF-16 code units long and free of control characters.
std::string DeviceTextError(std::string_view utf8, std::size_t maxUnits);

} // namespace simcfg
