#include "usb/text.h"

namespace usbhub {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The length of the UTF-8 sequence led by `lead`, and the bits the lead contributes; 0 for a
// byte that cannot lead one.
std::size_t SequenceLength(unsigned char lead, char32_t& value) {
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead < 0xE0) {
        value = lead & 0x1FU;
        return 2;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        value = lead & 0x0FU;
        return 3;
    }
    if (lead >= 0xF0 && lead < 0xF5) {
        value = lead & 0x07U;
        return 4;
    }
    return 0;
}

char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

std::u16string ToUtf16(std::string_view utf8) {
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t value = 0;
        const std::size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]), value);
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0U) == 0x80U;
            value = (value << 6U) | (next & 0x3FU);
        }
        valid = valid && value >= kLeast[length] && value <= 0x10FFFF &&
                (value < 0xD800 || value > 0xDFFF);
        if (!valid) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10U)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FFU)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    return out;
}

bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::u16string_view TerminatedText(const char16_t* text, std::size_t maxUnits) {
    if (text == nullptr) {
        return {};
    }
    std::size_t length = 0;
    while (length < maxUnits && text[length] != u'\0') {
        ++length;
    }
    return {text, length};
}

} // namespace usbhub
