/*
 * Validates device and serial texts. It decodes each UTF-8 code point, refuses C0, DEL and C1
 * controls, and counts the length in UTF-16 code units.
 */
#include "sim/common/utf_text.h"

#include "text/utf_text.h"

namespace simcfg {

namespace {

bool IsControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

} // namespace

std::string DeviceTextError(std::string_view utf8, std::size_t maxUnits) {
    if (utf8.empty()) {
        return "is empty";
    }
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t codePoint = 0;
        if (!utf::DecodeUtf8(utf8, pos, codePoint)) {
            return "is not valid UTF-8";
        }
        if (IsControl(codePoint)) {
            return "contains a control character";
        }
        // A code point above the basic plane needs a surrogate pair, so it counts twice against
        // maxUnits.
        units += codePoint >= 0x10000 ? 2 : 1;
    }
    if (units > maxUnits) {
        return "is longer than " + std::to_string(maxUnits) + " characters";
    }
    return {};
}

} // namespace simcfg
