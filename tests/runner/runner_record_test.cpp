// The production record from the command line: the counters a program run ends with, and
// "record" printing or exporting some days of the record, also while a tool runs.
#include "ledger/record_csv.h"
#include "tests/support/cli_process.h"
#include "tests/support/record_checks.h"
#include "tests/support/sim_bench.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

constexpr int kExitNotStarted = 2;

TEST(RunnerRecordTest, ProgramEndsWithTheCountersAndRecordShowsTheAttempts) {
    const QString tcf = CopyExampleTopology();
    ASSERT_FALSE(tcf.isEmpty());
    const CliResult run = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The example topology: eight hubs pass, two of them take numbers of a counter scheme.
    const QString counts = u"8 passed, 0 failed, yield 100.0%, 2 serial number(s) used"_s;
    EXPECT_TRUE(run.out.contains(u"this run "_s + counts + u"; today "_s + counts))
        << run.out.toStdString();

    const CliResult printed = RunCli({u"record"_s});
    ASSERT_TRUE(printed.finished);
    EXPECT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    EXPECT_TRUE(printed.OutLines().contains(u"8 attempt(s): "_s + counts))
        << printed.out.toStdString();
    EXPECT_TRUE(printed.out.contains(u"KDX0001"_s));

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const CliResult exported =
        RunCli({u"record"_s, u"--from"_s, today, u"--to"_s, today, u"--csv"_s, u"day.csv"_s});
    ASSERT_TRUE(exported.finished);
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    QFile file(QDir::current().absoluteFilePath(u"day.csv"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), recordcsv::ToCsv(RecordRows()));

    const CliResult toStdout = RunCli({u"record"_s, u"--csv"_s, u"-"_s});
    ASSERT_TRUE(toStdout.finished);
    EXPECT_EQ(toStdout.out.toUtf8(), recordcsv::ToCsv(RecordRows()));
    const CliResult raw = RunCli({u"record"_s, u"--csv-raw"_s, u"-"_s});
    ASSERT_TRUE(raw.finished);
    EXPECT_EQ(raw.exitCode, 0) << raw.err.toStdString();
    EXPECT_EQ(raw.out.toUtf8(), recordcsv::ToCsv(RecordRows(), recordcsv::Cells::kRaw));

    // The last day there is closes a range like any other.
    const CliResult toTheEnd =
        RunCli({u"record"_s, u"--from"_s, today, u"--to"_s, u"9999-12-31"_s});
    EXPECT_TRUE(toTheEnd.OutLines().contains(u"8 attempt(s): "_s + counts))
        << toTheEnd.out.toStdString();

    // Other days and other benches hold nothing of this run.
    const CliResult yesterday =
        RunCli({u"record"_s, u"--from"_s, QDate::currentDate().addDays(-1).toString(Qt::ISODate),
                u"--to"_s, QDate::currentDate().addDays(-1).toString(Qt::ISODate)});
    EXPECT_TRUE(yesterday.out.startsWith(u"0 attempt(s)"_s)) << yesterday.out.toStdString();
    const CliResult otherBench = RunCli({u"record"_s, u"--bench"_s, u"no-such-bench"_s});
    EXPECT_TRUE(otherBench.out.startsWith(u"0 attempt(s)"_s)) << otherBench.out.toStdString();

    // The record can be read while the tool runs: it is no second copy driving the hubs.
    QProcess tool;
    tool.start(CliProgram(), {u"program"_s, tcf, u"--automated"_s, u"--timeout"_s, u"5"_s});
    ASSERT_TRUE(tool.waitForStarted(10000));
    QString out;
    ASSERT_TRUE(ReadUntil(
        tool, out, [](const QString& text) { return text.contains(u"Started programming"_s); }));
    const CliResult beside = RunCli({u"record"_s});
    EXPECT_EQ(beside.exitCode, 0) << beside.err.toStdString();
    tool.terminate();
    EXPECT_TRUE(tool.waitForFinished(40000));
}

TEST(RunnerRecordTest, WrongArgumentsAreRefused) {
    const QList<QStringList> cases = {
        {u"record"_s, u"--from"_s, u"yesterday"_s},
        {u"record"_s, u"--to"_s, u"2026-13-01"_s},
        {u"record"_s, u"--from"_s, u"2026-12-12"_s, u"--to"_s, u"2026-12-11"_s},
        {u"record"_s, u"--csv"_s, u"a.csv"_s, u"--csv-raw"_s, u"b.csv"_s},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CliResult result = RunCli(arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, kExitNotStarted);
        EXPECT_TRUE(result.err.contains(u"usage: tessaro-kdx-cli"_s)) << result.err.toStdString();
    }
}

} // namespace
} // namespace testsupport
