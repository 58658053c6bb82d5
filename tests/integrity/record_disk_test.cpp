// The production record on a disk that fills up during an automated run: the line pauses
// while no row can be committed, tells the operator, goes on by itself once there is room
// again, and in the end no attempt is missing from the record and no number is unaccounted.
#include "app/settings_store.h"
#include "tests/integrity/integrity_setup.h"
#include "tests/support/record_checks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

constexpr int kExitFailed = 1;

TEST(RecordDiskTest, FullRecordDiskPausesTheLineAndLosesNoRow) {
    const QString recordDisk = QDir::current().absoluteFilePath(u"record-disk"_s);
    ASSERT_TRUE(QDir().mkpath(recordDisk));
    ASSERT_TRUE(settingsstore::WriteText(settingsstore::kProductionRecordKey,
                                         recordDisk + u"/record.sqlite"_s));
    ASSERT_TRUE(settingsstore::WriteText(settingsstore::kDatabaseTimeoutKey, u"2"_s));
    SimBoard first;
    first.path = first.Path();
    SimBenchJson bench(1, 20);
    bench.AddSwapped(first, {.count = 40, .everyMs = 250});
    ASSERT_FALSE(UseBench(bench.ToJson()).isEmpty());
    const QString tcf =
        OneHubTopology(QDir::current().absoluteFilePath(u"topology"_s), u"line.tcf"_s);
    ASSERT_FALSE(tcf.isEmpty());
    const QString full = QDir::current().absoluteFilePath(u"record-disk-is-full"_s);

    QProcess runner;
    runner.setProcessEnvironment(
        CliEnvironment(FailingDisk(recordDisk, u"ENOSPC"_s, u"write,sync"_s, full)));
    runner.start(CliProgram(), {u"program"_s, tcf, u"--automated"_s, u"--timeout"_s, u"9"_s});
    ASSERT_TRUE(runner.waitForStarted(10000));
    QString out;
    ASSERT_TRUE(ReadUntil(runner, out, [](const QString& text) {
        return text.contains(u"Current Serial Number : KZ0003"_s);
    })) << out.toStdString();
    ASSERT_TRUE(QFile(full).open(QIODevice::WriteOnly));
    ASSERT_TRUE(ReadUntil(runner, out, [](const QString& text) {
        return text.contains(u"The production record cannot be written"_s);
    })) << out.toStdString();
    // Boards keep coming while the disk is full; none of them is prepared.
    QThread::msleep(1500);
    ASSERT_TRUE(QFile::remove(full));
    ASSERT_TRUE(ReadUntil(runner, out, [](const QString& text) {
        return text.contains(u"The production record is written again"_s);
    })) << out.toStdString();
    ASSERT_TRUE(runner.waitForFinished(60000));
    out += QString::fromUtf8(runner.readAllStandardOutput());
    const QString err = QString::fromUtf8(runner.readAllStandardError());

    EXPECT_TRUE(out.contains(u"record.sqlite: database or disk is full. No new board"_s))
        << out.toStdString();
    EXPECT_EQ(runner.exitCode(), kExitFailed) << err.toStdString();
    EXPECT_TRUE(err.contains(u"could not be written for a while during the run"_s))
        << err.toStdString();
    const std::vector<ProgrammingRecordLine> programmed = ReadProgrammingRecord();
    EXPECT_GE(AcceptedSerials(programmed).size(), 3);
    EXPECT_TRUE(RepeatedSerials(programmed).isEmpty());
    const std::vector<RecordRow> rows = RecordRows();
    ExpectEveryBenchAttemptRecorded(programmed, rows);
    EXPECT_TRUE(SerialsProgrammedTwice(rows).isEmpty());

    const CliResult check = RunCli({u"record"_s, u"--check"_s});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
}

} // namespace
} // namespace testsupport
