// Schemes of two positions that could give the same number: same prefix and mode, value
// ranges that meet, also where a value grows by a digit on the way.
#include "topology/serial_overlap.h"

#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

namespace {

// Fills SchemeRange in brace order: position, prefix, hex mode, start, max. Every case of the
// first test keeps the default position, so only prefix, mode and values tell the two schemes
// apart.
SchemeRange Scheme(const char* prefix, bool hex, const char* start, const char* max,
                   const char* position = "1-1-1") {
    return {QString::fromLatin1(position), QString::fromLatin1(prefix), hex,
            QString::fromLatin1(start), QString::fromLatin1(max)};
}

TEST(SerialOverlap, RangesMeetOnlyWithTheSamePrefixModeAndACommonValue) {
    // Values grow in length on the way up. For example, 95 to 120 runs through 95..99 and then
    // 100..120, so it meets 110..200 on 110..120. It misses 121..200, because its grown values
    // stop at 120. In hex, F0 grows past FF to 100, which is inside F0..110. A start above its
    // max, such as 0500..0100, holds no value at all.
    const struct {
        const char* name;
        SchemeRange a;
        SchemeRange b;
        bool overlap;
    } cases[] = {
        {"the same scheme twice", Scheme("KZ", false, "0001", "9999"),
         Scheme("KZ", false, "0001", "9999"), true},
        {"ranges that share one value", Scheme("KZ", false, "0001", "0500"),
         Scheme("KZ", false, "0500", "0999"), true},
        {"ranges side by side", Scheme("KZ", false, "0001", "0499"),
         Scheme("KZ", false, "0500", "0999"), false},
        {"another prefix", Scheme("KZ", false, "0001", "9999"), Scheme("KY", false, "0001", "9999"),
         false},
        {"prefix spaces do not count", Scheme(" KZ", false, "0001", "9999"),
         Scheme("KZ ", false, " 0001", "9999 "), true},
        {"hex and decimal never give the same serial", Scheme("KZ", true, "0001", "0099"),
         Scheme("KZ", false, "0001", "0099"), false},
        {"values of another length never meet", Scheme("KZ", false, "001", "999"),
         Scheme("KZ", false, "0001", "0999"), false},
        // 95 grows into 100..120 on the way to its maximum.
        {"a value that grows a digit", Scheme("KZ", false, "95", "120"),
         Scheme("KZ", false, "110", "200"), true},
        {"grown values below the other's start", Scheme("KZ", false, "95", "120"),
         Scheme("KZ", false, "121", "200"), false},
        {"hex grows past FF", Scheme("KZ", true, "F0", "110"), Scheme("KZ", true, "100", "100"),
         true},
        {"an empty range meets nothing", Scheme("KZ", false, "0500", "0100"),
         Scheme("KZ", false, "0001", "9999"), false},
    };
    // SCOPED_TRACE puts the case name on any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SchemeRangesOverlap(c.a, c.b), c.overlap);
        // Checking both argument orders makes the relation symmetric; a one-sided result fails one
        // of the two lines.
        EXPECT_EQ(SchemeRangesOverlap(c.b, c.a), c.overlap);
    }
}

// KA 1-1 and KB 1-2 differ in prefix. KB 1-2 (01..99) and KB 1-3 (50..60) share the prefix, and
// 50..60 lies inside 01..99, so that pair of positions is the answer. With only the first two
// schemes, no pair meets and the result is nullopt.
TEST(SerialOverlap, NamesTheFirstTwoPositionsThatMeet) {
    EXPECT_EQ(FindOverlappingSchemes({Scheme("KA", false, "01", "99", "1-1"),
                                      Scheme("KB", false, "01", "99", "1-2"),
                                      Scheme("KB", false, "50", "60", "1-3")}),
              std::make_pair(QStringLiteral("1-2"), QStringLiteral("1-3")));
    EXPECT_EQ(FindOverlappingSchemes(
                  {Scheme("KA", false, "01", "99", "1-1"), Scheme("KB", false, "01", "99", "1-2")}),
              std::nullopt);
}

} // namespace
