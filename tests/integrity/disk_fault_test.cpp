// The topology file on a disk that fills up or fails: every write leaves either the complete
// old file or the complete new one, the failure is reported with the file and the system's
// reason, and a number whose counter could not be stored never reaches a board.
#include "tests/integrity/integrity_setup.h"
#include "tests/support/record_checks.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

constexpr int kExitFailed = 1;

QString Disk() {
    return QDir::current().absoluteFilePath(u"disk"_s);
}

// The folder holds the topology file and its lock file, and no temporary file.
QStringList DiskEntries() {
    return QDir(Disk()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(DiskFaultTest, NoNumberIsHandedOutWhenItsCounterCannotBeStored) {
    const struct {
        const char* errnoName;
        const char* ops;
        QString reason;
    } cases[] = {
        {"ENOSPC", "write,sync", u"No space left on device"_s},
        {"EIO", "sync", u"Input/output error"_s}, // the write is taken, the sync fails
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoName);
        QDir(Disk()).removeRecursively();
        ASSERT_TRUE(UseOneBoardBench());
        const QString tcf = OneHubTopology(Disk(), u"line.tcf"_s);
        ASSERT_FALSE(tcf.isEmpty());
        const QByteArray before = ReadBytes(tcf);

        const CliResult result =
            RunCli({u"program"_s, tcf}, FailingDisk(Disk(), QString::fromLatin1(c.errnoName),
                                                    QString::fromLatin1(c.ops)));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, kExitFailed) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains(u"1-1-1 : Serial number not handed out: Cannot write "_s +
                                        tcf + u": "_s + c.reason))
            << result.out.toStdString();
        EXPECT_FALSE(result.out.contains(u"Current Serial Number"_s));
        EXPECT_FALSE(result.out.contains(u"Started programming"_s));
        EXPECT_EQ(ReadBytes(tcf), before);
        EXPECT_EQ(DiskEntries(), (QStringList{u"fennel.cfg"_s, u"line.tcf"_s, u"line.tcf.lock"_s}));
        EXPECT_TRUE(AcceptedSerials(ReadProgrammingRecord()).isEmpty());
    }
}

TEST(DiskFaultTest, NewOnAFullDiskKeepsTheOldFileAndTheRememberedOne) {
    ASSERT_TRUE(UseOneBoardBench());
    const QString tcf = OneHubTopology(Disk(), u"line.tcf"_s);
    ASSERT_FALSE(tcf.isEmpty());
    const QByteArray before = ReadBytes(tcf);
    const QString remembered = QDir::current().absoluteFilePath(u"elsewhere.tcf"_s);
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, u"Kelvane"_s,
                           u"Tessaro KDX"_s);
        settings.setValue(u"DefaultTcf"_s, remembered);
    }

    const CliResult result = RunCli({u"new"_s, tcf}, FailingDisk(Disk(), u"ENOSPC"_s));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, kExitFailed);
    EXPECT_TRUE(result.err.contains(u"Cannot write "_s + tcf + u": No space left on device"_s))
        << result.err.toStdString();
    EXPECT_EQ(ReadBytes(tcf), before);
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, u"Kelvane"_s,
                             u"Tessaro KDX"_s);
    EXPECT_EQ(settings.value(u"DefaultTcf"_s).toString(), remembered);
}

TEST(DiskFaultTest, DiskFillingDuringARunNeverHandsTheNumberOutAgain) {
    // The board fails after writing began, so its number stays quarantined; meanwhile the disk
    // fills, so the counters cannot be written back at the end. The file keeps the counter the
    // hand-out stored: the number is not handed out again.
    ASSERT_TRUE(UseOneBoardBench(u"program"_s, 1500));
    const QString tcf = OneHubTopology(Disk(), u"line.tcf"_s);
    ASSERT_FALSE(tcf.isEmpty());
    const QString full = QDir::current().absoluteFilePath(u"disk-is-full"_s);

    QProcess runner;
    runner.setProcessEnvironment(
        CliEnvironment(FailingDisk(Disk(), u"ENOSPC"_s, u"write,sync"_s, full)));
    runner.start(CliProgram(), {u"program"_s, tcf});
    ASSERT_TRUE(runner.waitForStarted(10000));
    QString out;
    ASSERT_TRUE(ReadUntil(runner, out, [](const QString& text) {
        return text.contains(u"Current Serial Number : KZ0001"_s);
    })) << out.toStdString();
    const QByteArray handedOut = ReadBytes(tcf);
    ASSERT_TRUE(QFile(full).open(QIODevice::WriteOnly));
    ASSERT_TRUE(runner.waitForFinished(30000));
    out += QString::fromUtf8(runner.readAllStandardOutput());
    EXPECT_EQ(runner.exitCode(), kExitFailed);
    EXPECT_EQ(ReadBytes(tcf), handedOut);
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0002"_s);

    // With room again, the next board gets the next number.
    QFile::remove(full);
    ASSERT_TRUE(UseOneBoardBench(u"none"_s, 5, 1));
    const CliResult next = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(next.finished);
    EXPECT_EQ(next.exitCode, 0) << next.out.toStdString();
    EXPECT_EQ(AcceptedSerials(ReadProgrammingRecord()), QStringList{u"KZ0002"_s});
}

} // namespace
} // namespace testsupport
