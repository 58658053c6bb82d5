// Several tool processes started in one folder write into one trace log: the file is emptied
// at 10 MiB whoever filled it, passes 10 MiB by no more than one line of each other process
// at any moment, and every line in it stays whole.
#include "log/indent_write.h"

#include "log_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kLog = "trace.txt";
constexpr off_t kLimit = CIndentWrite::kMaxFileSize;
constexpr int kWriters = 4;
// Together the writers write more than 10 MiB, so the file is emptied at least once while
// all of them write.
constexpr int kLinesPerWriter = 4000;
constexpr std::size_t kLongestText = 1500;
constexpr std::size_t kLongestLine = 20 + 4 + kLongestText + 1; // stamp, depth 1, text, LF

std::string Text(int writer, int line) {
    std::string text = "writer " + std::to_string(writer) + " line " + std::to_string(line) + " ";
    const std::size_t padding = 400 + static_cast<std::size_t>(writer * 257 + line * 31) % 1000;
    text.append(std::min(padding, kLongestText - text.size()), static_cast<char>('a' + writer));
    return text;
}

struct WriterReport {
    int32_t writer = -1;
    int64_t largestSeen = 0; // the file's size right after each of its lines, at most
};

// Child process: waits until `start` is closed by the parent, writes its lines through a
// writer of its own, measuring the file after each, and reports the largest size it saw.
[[noreturn]] void RunWriter(int index, int start, int report) {
    char byte = 0;
    while (::read(start, &byte, 1) > 0) {
    }
    CIndentWrite writer(kLog);
    WriterReport result{index, 0};
    for (int i = 0; i < kLinesPerWriter; ++i) {
        writer.WriteLine(1, 2, Text(index, i));
        struct stat info {};
        if (::stat(kLog.c_str(), &info) == 0) {
            result.largestSeen = std::max<int64_t>(result.largestSeen, info.st_size);
        }
    }
    const bool sent = ::write(report, &result, sizeof result) == sizeof result;
    ::_exit(sent ? 0 : 1);
}

TEST(LogProcesses, SharedFileStaysWithinTheLimitAndKeepsLinesWhole) {
    // Nearly full at the start: the first lines of every writer meet the limit.
    logtest::MakeFile(kLog, "old", kLimit - 64 * 1024);
    int start[2];
    int report[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(report), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            ::close(report[0]);
            RunWriter(w, start[0], report[1]);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(report[1]);
    ::close(start[1]); // all writers go

    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer pid " << pid;
    }
    std::set<int> reported;
    WriterReport result;
    while (::read(report[0], &result, sizeof result) == sizeof result) {
        reported.insert(result.writer);
        EXPECT_LE(result.largestSeen, kLimit + static_cast<off_t>((kWriters - 1) * kLongestLine))
            << "writer " << result.writer;
    }
    ::close(report[0]);
    EXPECT_EQ(reported.size(), static_cast<std::size_t>(kWriters));

    // Emptied on the way (the old content is gone), and every line left is one whole line of
    // one writer, each at most once, in each writer's order.
    const std::string content = logtest::ReadFile(kLog);
    ASSERT_FALSE(content.empty());
    EXPECT_NE(content.compare(0, 3, "old"), 0);
    std::vector<int> lastLine(kWriters, -1);
    for (const std::string& text : logtest::Texts(kLog)) {
        int w = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "    writer %d line %d", &w, &i), 2) << text;
        ASSERT_TRUE(w >= 0 && w < kWriters && i >= 0 && i < kLinesPerWriter) << text;
        EXPECT_EQ(text, "    " + Text(w, i));
        EXPECT_GT(i, lastLine[static_cast<std::size_t>(w)]) << text;
        lastLine[static_cast<std::size_t>(w)] = i;
    }
}

} // namespace
