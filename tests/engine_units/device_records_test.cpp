// The walk over the device record table: every record once, in controller and position order,
// with its place; empty positions and controllers passed over; a table that changes during the
// walk is never read past its end.
#include "app/device_records.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Table = std::vector<std::vector<int*>>;

std::string Walk(const Table& table) {
    std::string seen;
    for (const auto& [controller, position, record] : DeviceRecordsOf<int>(table)) {
        seen += std::to_string(controller) + '.' + std::to_string(position) + '=' +
                std::to_string(record) + ' ';
    }
    return seen;
}

TEST(DeviceRecordsTest, VisitsEveryRecordOnceWithItsPlace) {
    std::array<int, 4> r{10, 11, 12, 13};
    struct Case {
        const char* what;
        Table table;
        std::string expected;
    };
    const Case cases[] = {
        {"no controllers", {}, ""},
        {"controllers without positions", {{}, {}}, ""},
        {"only empty positions", {{nullptr, nullptr}, {nullptr}}, ""},
        {"one full controller", {{&r[0], &r[1]}}, "0.0=10 0.1=11 "},
        {"gaps at the start, middle and end",
         {{nullptr, &r[0], nullptr, &r[1], nullptr}},
         "0.1=10 0.3=11 "},
        {"empty controllers between full ones",
         {{&r[0]}, {}, {nullptr}, {nullptr, &r[1]}, {&r[2], &r[3]}},
         "0.0=10 3.1=11 4.0=12 4.1=13 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk(c.table), c.expected) << c.what;
    }
}

// A step of the walk may enumerate again (a message box runs the device events): the walk goes
// on in the table as it is now, and ends where it ends.
TEST(DeviceRecordsTest, FollowsATableThatChangesDuringTheWalk) {
    std::array<int, 5> r{10, 11, 12, 13, 14};
    Table table{{&r[0], &r[1], &r[2]}, {&r[3], &r[4]}};
    std::vector<int> seen;
    for (const auto& [controller, position, record] : DeviceRecordsOf<int>(table)) {
        seen.push_back(record);
        if (record == 10) {
            table = {{&r[0], &r[4]}}; // one controller left, shorter
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{10, 14}));

    Table gone{{&r[0], &r[1]}, {&r[2]}};
    seen.clear();
    for (const auto& [controller, position, record] : DeviceRecordsOf<int>(gone)) {
        seen.push_back(record);
        gone.clear(); // every record went
    }
    EXPECT_EQ(seen, (std::vector<int>{10}));
}

} // namespace
