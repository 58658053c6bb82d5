// A bench whose tool is killed without warning in the middle of automated runs: the next
// start marks what was left reserved as interrupted, and every attempt that reached a board is
// in the record, with no number on two boards.
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/record_checks.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Position 1 gets a new board every 300 ms; writing takes `programmingMs`; every fourth board
// cannot be written.
QString SwappingBench(int programmingMs) {
    SimBenchJson bench(1, programmingMs);
    bench.AddSwapped(SimBoard(),
                     {.count = 300, .everyMs = 300, .leaveEarlyMs = 80, .failing = [](int k) {
                          return k % 4 == 0;
                      }});
    return UseBench(bench.ToJson());
}

TEST(RecordKillTest, KilledRunsLeaveInterruptedRowsAndMissNoAttempt) {
    TopologyNode hub = TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemorySpiPartialCfg,
                                         CopyExampleFile(u"fennel.cfg"_s), true, true);
    hub.Scheme(false, u"KZ"_s, u"0001"_s, u"9999"_s, u"0001"_s);
    const QString tcf = QDir::current().absoluteFilePath(u"kill.tcf"_s);
    ASSERT_TRUE(WriteTopologyFile(tcf, {TopologyNode::Controller(u"1-1"_s), hub}));

    // Killed without warning three times: twice right after a number was handed out, while
    // its board is written slowly, once at a random moment.
    QRandomGenerator random(20261212);
    for (int kill = 0; kill < 3; ++kill) {
        ASSERT_FALSE(SwappingBench(kill < 2 ? 3000 : 150).isEmpty());
        QProcess runner;
        runner.start(CliProgram(), {u"program"_s, tcf, u"--automated"_s});
        ASSERT_TRUE(runner.waitForStarted(10000));
        QString out;
        const int handOuts = 1 + static_cast<int>(random.bounded(3));
        ASSERT_TRUE(ReadUntil(runner, out, [&](const QString& text) {
            return text.count(u"Current Serial Number"_s) >= handOuts;
        })) << out.toStdString();
        if (kill == 2) {
            QThread::msleep(random.bounded(600));
        }
        ::kill(static_cast<pid_t>(runner.processId()), SIGKILL);
        ASSERT_TRUE(runner.waitForFinished(10000));
    }
    // Each start marks what the killed run before it left reserved; the last one runs to its
    // end.
    const CliResult last = RunCli({u"program"_s, tcf, u"--automated"_s, u"--timeout"_s, u"2"_s});
    ASSERT_TRUE(last.finished);
    EXPECT_FALSE(last.crashed);

    const std::vector<RecordRow> rows = RecordRows();
    const std::vector<ProgrammingRecordLine> bench = ReadProgrammingRecord();
    ExpectEveryBenchAttemptRecorded(bench, rows);
    EXPECT_TRUE(RepeatedSerials(bench).isEmpty());
    EXPECT_TRUE(SerialsProgrammedTwice(rows).isEmpty());
    int interrupted = 0;
    for (const RecordRow& row : rows) {
        EXPECT_NE(row.outcome, QLatin1String(outcome::kReserved)) << row.serial.toStdString();
        if (row.outcome != QLatin1String(outcome::kInterrupted)) {
            continue;
        }
        ++interrupted;
        // An interrupted number may be on a board: it is never handed out again.
        const auto sameSerial = std::count_if(
            rows.begin(), rows.end(), [&](const RecordRow& r) { return r.serial == row.serial; });
        EXPECT_EQ(sameSerial, 1) << row.serial.toStdString();
        EXPECT_EQ(row.serialState, QLatin1String(serialstate::kInterrupted));
    }
    EXPECT_GE(interrupted, 2);

    // Every number handed out has its row, also those drawn just before a kill.
    const CliResult check = RunCli({u"record"_s, u"--check"_s});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(u" 0 unaccounted"_s)) << check.out.toStdString();
}

} // namespace
} // namespace testsupport
