// UTF-8 and UTF-16 for the hub libraries: the library ABI speaks char16_t, the files and the
// system the libraries read speak UTF-8. Standard library only; linked into each library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf {

// Decodes one code point of UTF-8 at text[pos]; on success advances pos and returns true.
// Overlong forms, surrogates and values past U+10FFFF are refused.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint);

// Appends the UTF-8 form of a valid code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-8 to UTF-16; each byte of a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The NUL-terminated text at `text`, reading at most maxUnits units; empty for null.
std::u16string_view TerminatedText(const char16_t* text, std::size_t maxUnits);

} // namespace utf
