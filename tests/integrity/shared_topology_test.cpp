// One topology file, several takers of its serial numbers: sections that repeat a name in a
// hand-edited file, and two copies of the tool (two users or two benches on a network
// folder) programming from one file at the same time. No number ever reaches two boards.
#include "tests/integrity/integrity_setup.h"
#include "tests/support/record_checks.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

TEST(SharedTopologyTest, RepeatedSectionCostsNoSerialTwice) {
    const QString folder = QDir::currentPath();
    const QString tcf = OneHubTopology(folder, u"line.tcf"_s);
    ASSERT_FALSE(tcf.isEmpty());
    {
        QFile file(tcf);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("[1-1-1]\nUINAME=again\n");
    }
    for (int board = 0; board < 2; ++board) {
        ASSERT_TRUE(UseOneBoardBench(u"none"_s, 5, board));
        const CliResult result = RunCli({u"program"_s, tcf});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
        EXPECT_TRUE(result.OutLines().contains(
            u"Section [1-1-1] repeats an earlier section and was skipped"_s))
            << result.out.toStdString();
    }
    EXPECT_EQ(AcceptedSerials(ReadProgrammingRecord()), (QStringList{u"KZ0001"_s, u"KZ0002"_s}));
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0003"_s);
}

// A bench of its own for one copy: position 1 gets a new board every `periodMs`; boards of
// different copies have different UUIDs.
QByteArray SwappingBench(int copy, int swaps, int periodMs) {
    SimBenchJson bench(1, 10);
    SimBoard first;
    first.board = copy * 1000;
    bench.AddSwapped(first, {.count = swaps, .everyMs = periodMs, .leaveEarlyMs = periodMs / 3});
    return bench.ToJson();
}

TEST(SharedTopologyTest, TwoCopiesOnOneFileNeverHandOutOneNumberTwice) {
    const QString tcf =
        OneHubTopology(QDir::current().absoluteFilePath(u"shared"_s), u"line.tcf"_s);
    ASSERT_FALSE(tcf.isEmpty());
    // Each copy has a working folder, temporary folder (so its own instance lock), settings and
    // simulated bench of its own; only the topology file is shared.
    std::vector<std::unique_ptr<QProcess>> copies;
    QStringList states;
    for (int copy = 0; copy < 2; ++copy) {
        const QDir home(QDir::current().absoluteFilePath(u"copy%1"_s.arg(copy)));
        for (const QString& sub : {u"tmp"_s, u"config"_s, u"sim-state"_s}) {
            ASSERT_TRUE(home.mkpath(sub));
        }
        const QString bench = home.absoluteFilePath(u"bench.json"_s);
        QFile file(bench);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SwappingBench(copy, 60, 70));
        file.close();
        states.push_back(home.absoluteFilePath(u"sim-state"_s));
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(home.absolutePath());
        process->setProcessEnvironment(CliEnvironment({
            {u"TMPDIR"_s, home.absoluteFilePath(u"tmp"_s)},
            {u"XDG_CONFIG_HOME"_s, home.absoluteFilePath(u"config"_s)},
            {u"TESSARO_SIM_STATE"_s, states.back()},
            {u"TESSARO_SIM_BENCH"_s, bench},
        }));
        process->start(CliProgram(), {u"program"_s, tcf, u"--automated"_s, u"--timeout"_s, u"3"_s});
        ASSERT_TRUE(process->waitForStarted(10000));
        copies.push_back(std::move(process));
    }
    std::vector<ProgrammingRecordLine> all;
    for (int copy = 0; copy < 2; ++copy) {
        QProcess& process = *copies[static_cast<std::size_t>(copy)];
        ASSERT_TRUE(process.waitForFinished(60000));
        // A loaded machine may fall behind the swaps: an arrival refused because the library
        // already programs the next board ends the run with 1. Not a number given twice.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(process.exitCode() == 0 || process.exitCode() == 1)
            << process.exitCode() << process.readAllStandardError().toStdString();
        qputenv("TESSARO_SIM_STATE", states[copy].toLocal8Bit());
        const std::vector<ProgrammingRecordLine> record = ReadProgrammingRecord();
        EXPECT_GE(AcceptedSerials(record).size(), 3) << "copy " << copy << " programmed too little";
        all.insert(all.end(), record.begin(), record.end());
    }
    EXPECT_TRUE(RepeatedSerials(all).isEmpty())
        << "on two boards: " << RepeatedSerials(all).join(u' ').toStdString();
    // The file is whole and its counter lies beyond every number handed out.
    EXPECT_EQ(ReadTopologyValue(tcf, u"Header"_s, u"Version"_s), u"2.0"_s);
    const QString counter = ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s);
    for (const QString& serial : AcceptedSerials(all)) {
        EXPECT_LT(serial.mid(2), counter) << serial.toStdString();
    }
}

} // namespace
} // namespace testsupport
