/*
 * Converts between UTF-8 and UTF-16 with strict decoding. DecodeUtf8 reads one code point and
 * refuses overlong forms, surrogates and values past U+10FFFF; Utf8ToUtf16 turns each refused byte
 * into one U+FFFD. Utf16ToUtf8 joins surrogate pairs through AppendUtf8 and replaces lone
 * surrogates, while TerminatedText bounds a null-terminated UTF-16 buffer as a view.
 */
#include "text/utf_text.h"

namespace utf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the form 10xxxxxx, from 0x80 to 0xBF.
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// Above U+FFFF a surrogate pair is written: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D
// and 0xDE00.
void AppendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FFU)));
}

} // namespace

// On any failure, pos stays where it was and codePoint is untouched; the caller decides how far to
// skip.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint) {
    if (pos >= text.size()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80U) {
        codePoint = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        value = lead & 0x1FU;
        minimum = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        value = lead & 0x0FU;
        minimum = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        value = lead & 0x07U;
        minimum = 0x10000;
    } else {
        // Continuation bytes and the bytes 0xF8 to 0xFF cannot start a sequence.
        return false;
    }
    // pos is below size here, so the subtraction cannot wrap. A sequence cut off by the end of the
    // text fails.
    if (text.size() - pos < length) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) {
            return false;
        }
        value = (value << 6) | (byte & 0x3FU);
    }
    // C0 80 decodes to 0, below the 2-byte minimum of 0x80, so it fails as overlong. E2 82 AC
    // builds 0x2, then 0x82, then 0x20AC, and passes.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    codePoint = value;
    pos += length;
    return true;
}

// Writes the shortest form of the value without checking it; the callers here pass only decoded
// values or U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0U | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0U | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 6) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xF0U | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 12) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 6) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // The result never has more UTF-16 units than the input has bytes, so this reserve is enough.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t codePoint = 0;
        if (DecodeUtf8(utf8, pos, codePoint)) {
            AppendUtf16(out, codePoint);
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            // Skipping one byte at a time means a truncated E2 82 at the end gives two U+FFFD, one
            // per byte.
            ++pos;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        // A high surrogate counts only when a low one follows it. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            const char32_t codePoint = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                       (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            AppendUtf8(out, codePoint);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A lone surrogate of either kind becomes U+FFFD.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string_view TerminatedText(const char16_t* text, std::size_t maxUnits) {
    if (text == nullptr) {
        return {};
    }
    std::size_t length = 0;
    // The scan stops at the first null or after maxUnits units, whichever comes first, so an
    // unterminated buffer yields exactly maxUnits units. A null pointer gives an empty view.
    while (length < maxUnits && text[length] != u'\0') {
        ++length;
    }
    return {text, length};
}

} // namespace utf
