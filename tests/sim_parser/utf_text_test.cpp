// The UTF-8 / UTF-16 conversions both hub libraries use for what crosses the library ABI.
#include "text/utf_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One named case; the name becomes the test's name and its printed form.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << c.name;
}

class Utf8ToUtf16Test : public testing::TestWithParam<Utf8Case> {};

// Valid sequences convert to their code points. In an invalid sequence each byte gives one U+FFFD,
// so the two-byte overlong and cut-short cases give two, the encoded surrogate three and the
// four-byte value past the last code point four.
TEST_P(Utf8ToUtf16Test, ValidTextConvertsAndEachBadByteBecomesOneReplacement) {
    EXPECT_EQ(utf::Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToUtf16Test,
    testing::Values(Utf8Case{"Ascii", "USB\\VID_5A17", u"USB\\VID_5A17"},
                    Utf8Case{"TwoThreeAndFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                             u"\u00E9\u20AC\U0001F600"},
                    Utf8Case{"Overlong", "\xC0\x80", u"\uFFFD\uFFFD"},
                    Utf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                    Utf8Case{"CutShort", "\xE2\x82", u"\uFFFD\uFFFD"},
                    Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"PastTheLastCodePoint", "\xF5\x80\x80\x80",
                             u"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

// A surrogate pair becomes one four-byte sequence, while an unpaired high or low surrogate each
// becomes the three-byte encoding of U+FFFD.
TEST(Utf16ToUtf8, PairsJoinAndLoneSurrogatesBecomeReplacements) {
    EXPECT_EQ(utf::Utf16ToUtf8(u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    const std::u16string lone{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(utf::Utf16ToUtf8(lone), "a\xEF\xBF\xBD"
                                      "b\xEF\xBF\xBD");
}

// The array holds hub, a terminator and more text: a limit of 16 stops at the terminator, a limit
// of 2 stops earlier, and a null pointer gives empty text.
TEST(TerminatedText, StopsAtTheTerminatorOrTheLimit) {
    const char16_t text[] = u"hub\0rest";
    EXPECT_EQ(utf::TerminatedText(text, 16), u"hub");
    EXPECT_EQ(utf::TerminatedText(text, 2), u"hu"); // never reads past the limit
    EXPECT_TRUE(utf::TerminatedText(nullptr, 16).empty());
}

} // namespace
