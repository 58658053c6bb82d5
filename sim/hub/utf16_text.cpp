/*
 * Lowers ASCII and Latin-1 capitals, unit by unit, so that paths compare without case.
 */
#include "sim/hub/utf16_text.h"

namespace simhub {

std::u16string FoldCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& unit : out) {
        const bool asciiUpper = unit >= u'A' && unit <= u'Z';
        // 0xD7, the multiplication sign, sits among the Latin-1 capitals but has no lower case.
        const bool latinUpper = unit >= 0xC0 && unit <= 0xDE && unit != 0xD7;
        if (asciiUpper || latinUpper) {
            unit = static_cast<char16_t>(unit + 0x20);
        }
    }
    return out;
}

} // namespace simhub
