// The byte budget and the emptying of the log at 10 MiB. Big files are made sparse.
#include "log/indent_write.h"
#include "log/logger.h"

#include "log_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using logtest::FileSize;
using logtest::MakeFile;
using logtest::ReadFile;
using logtest::Texts;

namespace {

const std::string kLog = "trace.txt";
constexpr off_t kLimit = 10 * 1024 * 1024;

// Each line costs exactly the bytes it adds to the file, time stamp included.
TEST(LogSize, BudgetCountsEveryByteOfTheLine) {
    struct Case {
        const char* name;
        off_t existing;
        int depth;
        int level;
        std::string text;
    };
    const Case cases[] = {
        {"empty file", 0, 0, 2, "abc"},
        {"existing content", 1000, 2, 2, "abc"},
        {"bytes, not characters", 0, 1, 2, "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x99\x82"},
        {"empty text", 0, 0, 2, ""},
        {"filtered line is free", 0, 3, 3, "scope"},
    };
    for (const Case& c : cases) {
        ::unlink(kLog.c_str());
        if (c.existing > 0) {
            MakeFile(kLog, "old", c.existing);
        }
        CIndentWrite writer(kLog);
        const uint32_t start = static_cast<uint32_t>(kLimit - c.existing);
        EXPECT_EQ(writer.Remaining(), start) << c.name;
        writer.WriteLine(c.depth, c.level, c.text);
        EXPECT_EQ(start - writer.Remaining(), FileSize(kLog) - std::max<off_t>(c.existing, 0))
            << c.name;
    }
}

// Lines written until the budget runs out and the file is emptied: the file never holds more
// than 10 MiB, whatever the lines are made of.
TEST(LogSize, FileNeverPassesTheLimit) {
    struct Case {
        const char* name;
        int depth;
        std::string text;
    };
    const Case cases[] = {
        {"typical trace lines", 2, "CSheet::PrepareHub: 1-1-1 : Current Serial Number : KDX0001"},
        {"scope lines", 5, "CDeviceData::GetDeviceType--->{"},
        {"non-ASCII text", 1,
         "Gr\xC3\xBC\xC3\x9F\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC "
         "\xF0\x9F\x99\x82\xF0\x9F\x99\x82\xF0\x9F\x99\x82"},
    };
    for (const Case& c : cases) {
        MakeFile(kLog, "old", kLimit - 256 * 1024);
        CIndentWrite writer(kLog);
        off_t largest = 0;
        off_t previous = FileSize(kLog);
        bool emptied = false;
        for (int i = 0; i < 100000 && !emptied; ++i) {
            writer.WriteLine(c.depth, 2, c.text);
            const off_t size = FileSize(kLog);
            largest = std::max(largest, size);
            emptied = size < previous;
            previous = size;
        }
        EXPECT_TRUE(emptied) << c.name;
        EXPECT_LE(largest, kLimit) << c.name;
        // The line that did not fit any more is the first of the new file.
        EXPECT_EQ(Texts(kLog).size(), 1u) << c.name;
    }
}

// A file of 10 MiB or more is emptied when the writer opens it; a smaller one is appended.
TEST(LogSize, ExistingFileAtStart) {
    struct Case {
        off_t size;
        bool emptied;
    };
    const Case cases[] = {
        {kLimit + 4096, true}, {kLimit, true}, {kLimit - 1024, false}, {9 * 1024 * 1024, false}};
    const std::string marker = "old content\n";
    for (const Case& c : cases) {
        MakeFile(kLog, marker, c.size);
        {
            CIndentWrite writer(kLog);
            EXPECT_EQ(writer.Remaining(), c.emptied ? kLimit : kLimit - c.size) << c.size;
            writer.WriteLine(0, 2, "new line");
        }
        const std::string content = ReadFile(kLog);
        if (c.emptied) {
            EXPECT_EQ(Texts(kLog), std::vector<std::string>{"new line"}) << c.size;
        } else {
            // Old content first (the hole reads as NULs), the new line right after it.
            ASSERT_GT(content.size(), static_cast<std::size_t>(c.size)) << c.size;
            EXPECT_EQ(content.compare(0, marker.size(), marker), 0) << c.size;
            EXPECT_EQ(logtest::AfterStamp(content.substr(static_cast<std::size_t>(c.size))),
                      "new line\n")
                << c.size;
        }
    }
}

// A line that would take the file past 10 MiB has it measured and emptied first.
TEST(LogSize, LineThatDoesNotFitEmptiesTheFileFirst) {
    MakeFile(kLog, "old", kLimit - 100);
    CIndentWrite writer(kLog);
    const std::string text(50, 'x');
    writer.WriteLine(0, 2, text);
    EXPECT_EQ(writer.Remaining(), static_cast<uint32_t>(kLimit - FileSize(kLog)));
    writer.WriteLine(0, 2, text); // does not fit into what is left
    EXPECT_EQ(Texts(kLog), std::vector<std::string>{text});
    EXPECT_EQ(writer.Remaining(), static_cast<uint32_t>(kLimit - FileSize(kLog)));
}

// When the line does not fit the budget but the file shrank meanwhile, the measurement
// refills the budget from the real size and keeps the content.
TEST(LogSize, MeasurementRefillsTheBudgetFromTheRealSize) {
    MakeFile(kLog, "old", kLimit - 40);
    CIndentWrite writer(kLog);
    ASSERT_EQ(::truncate(kLog.c_str(), 0), 0);
    const std::string text(50, 'y');
    writer.WriteLine(0, 2, "kept");
    writer.WriteLine(0, 2, text);
    EXPECT_EQ(writer.Remaining(), static_cast<uint32_t>(kLimit - FileSize(kLog)));
    EXPECT_EQ(Texts(kLog), (std::vector<std::string>{"kept", text}));
}

} // namespace
