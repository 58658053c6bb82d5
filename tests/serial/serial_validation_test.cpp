/*
 * Tests the serial checks that an operator sees. The first test pins each result code's text. The
 * next two pin how one value is checked against its mode and how two values are ordered. The last
 * runs ValidateSerialParams through a table, where each case shows which check fails first when
 * several could. The last test builds on the ordering rule: a start or current is "above" max by
 * that same length-first comparison.
 */
#include "topology/serial_scheme.h"

#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Decoding as UTF-8 turns the full-width digit case into one non-ASCII character rather than its
// raw bytes.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The texts are compared character for character, so any change to an operator-facing wording
// fails here. Codes 7, 8 and 9 share one text.
TEST(SerialErrorText, TextsAreTheOperatorFacingOnes) {
    const char* const expected[kSerialResultCount] = {
        "Operation success",       "Max serial number reached", "Invalid Alpha value",
        "Invalid Increment value", "Invalid Start value",       "Invalid Max value",
        "Invalid Current value",   "Invalid serial data",       "Invalid serial data",
        "Invalid serial data",     "Start greater than Max",    "Currernt greater than Max",
        "unknown failure"};
    // Looping by code number makes a failure name the code whose text differs.
    for (int code = 0; code < kSerialResultCount; ++code) {
        EXPECT_STREQ(SerialErrorText[code], expected[code]) << "code " << code;
    }
}

// An empty value passes in both modes. Decimal takes only 0-9; hex takes 0-9 and upper-case A-F.
// Lower case, spaces anywhere, a sign, a full-width digit and ':' (the ASCII character right after
// '9') are all refused.
TEST(IsValidSerialValue, DigitsOfTheMode) {
    struct Case {
        const char* value;
        bool hex;
        bool valid;
    };
    const Case cases[] = {
        {"", false, true},           {"", true, true},
        {"0123456789", false, true}, {"0123456789ABCDEF", true, true},
        {"0A", false, false},        {"0a", true, false},
        {"1 2", false, false},       {" 12", true, false},
        {"G", true, false},          {"-1", false, false},
        {"１", false, false},        {":", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidSerialValue(Text(c.value), c.hex), c.valid)
            << '"' << c.value << "\" hex=" << c.hex;
    }
}

// The longer value is always above, whatever its digits: "0005" (4 characters) beats "100" (3).
// Values of equal length compare by code unit, so 'A' (0x41) beats '9' (0x39) and 'a' (0x61) beats
// 'F' (0x46). Equal values are not above each other.
TEST(IsSerialValueAbove, LongerIsGreaterThenCodeUnitOrder) {
    struct Case {
        const char* value;
        const char* other;
        bool above;
    };
    const Case cases[] = {
        {"0005", "100", true}, {"100", "0005", false}, {"0A", "09", true},    {"09", "0A", false},
        {"FF", "FF", false},   {"10", "0F", true},     {"", "0", false},      {"0", "", true},
        {"B", "A", true},      {"a", "F", true},       {"1000", "999", true}, {"998", "999", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSerialValueAbove(Text(c.value), Text(c.other)), c.above)
            << c.value << " above " << c.other;
    }
}

// The order of checks shows in the table. A current of exactly "DONE" wins over every other fault,
// but " DONE" is just a bad current. After that come the prefix length (over 4 after trimming), an
// increment of zero or less, start, max and current digits, and then the lengths. Length comes
// before any comparison: a 28-digit start with max "1" reports too long, not start above max. A
// current below start passes.
TEST(ValidateSerialParams, FirstFailingTestDecidesTheCode) {
    struct Case {
        const char* name;
        const char* alpha;
        const char* start;
        const char* max;
        const char* current;
        int increment;
        bool hex;
        int code;
    };
    // These are kept as strings so their c_str() outlives the case table. long32.c_str() + 1 is 31
    // ones and + 5 is 27. Prefix 4 plus start 28 is 32 and fails, while 4 plus 27 is 31 and fits;
    // on their own, 32-character max or current values fail and 31 fit.
    const std::string start28(28, '0');
    const std::string start27(27, '0');
    const std::string long32(32, '1');
    const Case cases[] = {
        {"plain decimal", "AB", "0001", "0003", "0001", 1, false, SERIAL_OK},
        {"plain hex", "X", "00A0", "0FFF", "00B0", 16, true, SERIAL_OK},
        {"DONE before anything else", "", "", "", "DONE", 0, false, SERIAL_MAX_REACHED},
        {"DONE with a bad prefix", "TOOLONG", "1", "2", "DONE", 1, true, SERIAL_MAX_REACHED},
        {"padded DONE is a bad value", "", "1", "2", " DONE", 1, false, SERIAL_BAD_CURRENT},
        {"prefix of 5", "ABCDE", "1", "2", "1", 1, false, SERIAL_BAD_ALPHA},
        {"prefix of 4 padded", "  ABCD  ", "1", "2", "1", 1, false, SERIAL_OK},
        {"increment 0", "A", "1", "2", "1", 0, false, SERIAL_BAD_INCREMENT},
        {"negative increment", "A", "1", "2", "1", -1, false, SERIAL_BAD_INCREMENT},
        {"most negative increment", "A", "1", "2", "1", INT_MIN, true, SERIAL_BAD_INCREMENT},
        {"empty start", "A", "", "2", "1", 1, false, SERIAL_BAD_START},
        {"blank start", "A", "   ", "2", "1", 1, false, SERIAL_BAD_START},
        {"letter in decimal start", "A", "0A", "99", "1", 1, false, SERIAL_BAD_START},
        {"lower case in hex start", "A", "0a", "FF", "1", 1, true, SERIAL_BAD_START},
        {"space inside start", "A", "0 1", "99", "1", 1, false, SERIAL_BAD_START},
        {"empty max", "A", "1", "", "1", 1, false, SERIAL_BAD_MAX},
        {"bad max", "A", "1", "G", "1", 1, true, SERIAL_BAD_MAX},
        {"empty current", "A", "1", "2", "", 1, false, SERIAL_BAD_CURRENT},
        {"bad current", "A", "1", "9", "F", 1, false, SERIAL_BAD_CURRENT},
        {"prefix 4 start 28", "ABCD", start28.c_str(), "1", "1", 1, false, SERIAL_START_TOO_LONG},
        {"prefix 4 start 27 fits", "ABCD", start27.c_str(), long32.c_str() + 5, "1", 1, false,
         SERIAL_OK},
        {"max too long", "", "1", long32.c_str(), "1", 1, false, SERIAL_MAX_TOO_LONG},
        {"current too long", "", "1", "2", long32.c_str(), 1, false, SERIAL_CURRENT_TOO_LONG},
        {"31 characters fit", "", "1", long32.c_str() + 1, long32.c_str() + 1, 1, false, SERIAL_OK},
        {"start longer than max", "", "0050", "100", "0050", 1, false, SERIAL_START_GT_MAX},
        {"start above max", "", "0A", "09", "00", 1, true, SERIAL_START_GT_MAX},
        {"current longer than max", "", "1", "999", "1000", 1, false, SERIAL_CURRENT_GT_MAX},
        {"current below max", "", "1", "999", "998", 1, false, SERIAL_OK},
        {"current equal to max", "", "1", "999", "999", 1, false, SERIAL_OK},
        {"current below start", "", "500", "999", "100", 1, false, SERIAL_OK},
        {"spaces around values", " P ", " 0001 ", " 0010 ", " 0002 ", 1, false, SERIAL_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidateSerialParams(Text(c.alpha), Text(c.start), Text(c.max), Text(c.current),
                                       c.increment, c.hex),
                  c.code)
            << c.name;
    }
}

} // namespace
