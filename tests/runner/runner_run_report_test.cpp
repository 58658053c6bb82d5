// What the runner says about a run that went wrong in the library: hubs the topology selects
// that were never attempted, a final status reported twice, a run that never sends its end.
#include "app/ledger_config.h"
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/record_checks.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoRunEnd = 3;

// An OTP hub with a decimal scheme of its own prefix.
TopologyNode SchemeHub(const QString& topology, const QString& prefix,
                       int memoryType = kMemoryOtp) {
    TopologyNode hub = TopologyNode::Hub(topology, prefix, memoryType,
                                         CopyExampleFile(u"fennel.cfg"_s), true, true);
    hub.Scheme(false, prefix, u"0001"_s, u"9999"_s, u"0001"_s);
    return hub;
}

QString WriteTopology(const std::vector<TopologyNode>& hubs) {
    std::vector<TopologyNode> nodes{TopologyNode::Controller(u"1-1"_s)};
    nodes.insert(nodes.end(), hubs.begin(), hubs.end());
    const QString tcf = QDir::current().absoluteFilePath(u"run.tcf"_s);
    return WriteTopologyFile(tcf, nodes) ? tcf : QString();
}

int CountRecordLines(const std::vector<ProgrammingRecordLine>& record, bool succeeded) {
    int count = 0;
    for (const ProgrammingRecordLine& line : record) {
        count += AcceptedSerial(line) == succeeded ? 1 : 0;
    }
    return count;
}

// A hub whose storage mode the library refuses is never prepared, so the run passes it by.
TEST(RunnerRunReportTest, OnceRunNamesTheHubsItDidNotAttempt) {
    SimBoard first;
    SimBoard second;
    second.position = 2;
    SimBoard third;
    third.position = 3;
    SimBenchJson bench;
    bench.Add(first).Add(second).Add(third);
    ASSERT_FALSE(UseBench(bench.ToJson()).isEmpty());
    const QString tcf =
        WriteTopology({SchemeHub(u"1-1-1"_s, u"KA"_s, 9), SchemeHub(u"1-1-2"_s, u"KB"_s),
                       SchemeHub(u"1-1-3"_s, u"KC"_s, -1)});
    ASSERT_FALSE(tcf.isEmpty());

    const CliResult result = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, kExitFailed) << result.err.toStdString();
    EXPECT_TRUE(
        result.OutLines().contains(u"Run ended: 1 hub(s) succeeded, 0 failed, 0 not prepared"_s));
    EXPECT_TRUE(result.err.contains(u"tessaro-kdx-cli: hub(s) not attempted: 1-1-1, 1-1-3\n"_s))
        << result.err.toStdString();
    const auto record = ReadProgrammingRecord();
    EXPECT_EQ(AcceptedSerials(record), QStringList{u"KB0001"_s});
    EXPECT_TRUE(RepeatedSerials(record).isEmpty());
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-2"_s, u"SERCURRENT"_s), u"0002"_s);
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0001"_s);
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-3"_s, u"SERCURRENT"_s), u"0001"_s);
}

// The library reports every attempt's final status twice: the runner counts boards (a board
// that arrives by the path of an earlier one is a new board), and the serial numbers
// advance once per board.
TEST(RunnerRunReportTest, FinalStatusReportedTwiceCountsOnce) {
    struct Case {
        const char* name;
        bool automated;
        int swaps; // boards that follow the first one at 1-1-1
    };
    const Case cases[] = {{"once, one hub fails", false, 0},
                          {"automated, boards swapped", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(QString::fromLocal8Bit(qgetenv("TESSARO_SIM_STATE")))
                          .absoluteFilePath(u"programming-record.tsv"_s));
        // A production record of its own per case: the record keeps a number once on a board
        // from going onto another, also from a topology file written anew.
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
            QFile::remove(ledgerconfig::RecordFile() + suffix);
        }
        SimBenchJson bench(1, 10);
        bench.LibraryFault(u"repeat-report"_s);
        // The boards in the socket at 1-1-1 share its device path, as on a real bench.
        SimBoard board;
        board.path = board.Path();
        SimBoard failing;
        failing.position = 2;
        failing.fault = u"program"_s;
        bench.AddSwapped(board, {.count = c.swaps, .everyMs = 300}).Add(failing);
        ASSERT_FALSE(UseBench(bench.ToJson()).isEmpty());
        const QString tcf =
            WriteTopology({SchemeHub(u"1-1-1"_s, u"KA"_s), SchemeHub(u"1-1-2"_s, u"KB"_s)});
        ASSERT_FALSE(tcf.isEmpty());

        QStringList arguments{u"program"_s, tcf};
        if (c.automated) {
            // Room for every swapped board to be programmed also on a loaded machine.
            arguments << u"--automated"_s << u"--timeout"_s << u"8"_s;
        }
        const CliResult result = RunCli(arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, kExitFailed) << result.err.toStdString();

        const auto record = ReadProgrammingRecord();
        const int succeeded = CountRecordLines(record, true);
        const int failed = CountRecordLines(record, false);
        EXPECT_EQ(succeeded, 1 + c.swaps);
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(result.OutLines().contains(
            u"Run ended: %1 hub(s) succeeded, %2 failed, 0 not prepared"_s.arg(succeeded).arg(
                failed)))
            << result.out.toStdString();
        EXPECT_TRUE(RepeatedSerials(record).isEmpty());
        EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s),
                  u"%1"_s.arg(2 + c.swaps, 4, 10, QLatin1Char('0')));
        // The failed board may hold its number: quarantined.
        EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-2"_s, u"SERCURRENT"_s), u"0002"_s);
    }
}

// Runs the single hub of a library that never sends the end-of-run event: the runner gives
// up with 3 and `problem` after at least `atLeastMs`, and what the hub accepted stays counted.
void ExpectRunWithoutEndEvent(const QStringList& options, const QString& problem,
                              qint64 atLeastMs) {
    SimBenchJson bench;
    bench.LibraryFault(u"no-run-end"_s);
    bench.Add(SimBoard{});
    ASSERT_FALSE(UseBench(bench.ToJson()).isEmpty());
    const QString tcf = WriteTopology({SchemeHub(u"1-1-1"_s, u"KA"_s)});
    ASSERT_FALSE(tcf.isEmpty());

    QElapsedTimer clock;
    clock.start();
    const CliResult result = RunCli(QStringList{u"program"_s, tcf} + options, 90000);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, kExitNoRunEnd) << result.err.toStdString();
    EXPECT_GE(clock.elapsed(), atLeastMs);
    EXPECT_TRUE(result.err.contains(u"tessaro-kdx-cli: "_s + problem)) << result.err.toStdString();
    EXPECT_TRUE(
        result.OutLines().contains(u"Status of KA : Programmed and Verified Successfully"_s));
    const auto record = ReadProgrammingRecord();
    EXPECT_EQ(AcceptedSerials(record), QStringList{u"KA0001"_s});
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0002"_s);
}

// The library ends a once run without its end event: 30 s after the manager stopped
// running, the runner gives up with 3 instead of waiting for ever.
TEST(RunnerRunReportTest, RunWithoutEndEventEndsWithThree) {
    ExpectRunWithoutEndEvent(
        {}, u"the manager stopped running, but the run did not end within 30 s"_s, 30000);
}

// An automated run stopped by its timeout whose end event never comes: 30 s after STOP.
TEST(RunnerRunReportTest, StoppedRunWithoutEndEventEndsWithThree) {
    ExpectRunWithoutEndEvent({u"--automated"_s, u"--timeout"_s, u"1"_s},
                             u"the run did not end within 30 s after STOP"_s, 31000);
}

} // namespace
} // namespace testsupport
