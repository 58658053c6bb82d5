// The OTP dump service command against the simulated bench: its status lines, the dump files
// the library writes into the simulated state, and the hubs it cannot dump.
#include "app/command_line.h"
#include "app/sheet.h"
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/files.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace {

using namespace testsupport;

// Converts a UTF-8 literal to a QString; the expected status lines and dump file names below are
// built with it.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Expected first status line of every dump, compared as exact text; the CLI test only checks that
// it appears somewhere, because other output may come before it.
const QString kStarting =
    QStringLiteral("Starting OTP DUMP. Please Wait until \"Finished OTPDump\" message...");
// Expected last status line, written even when no hub could be dumped.
const QString kFinished = QStringLiteral("Finished OTPDump");

// Hubs 1-1-1 (position 1), 1-1-2 (position 3, a Fennel) and 1-2-1; a keyboard at 1-1-1-1.
const SimBoard kFennel = SimBoard::Fennel(0, 3);

// The constructor argument is the controller count (the test without controllers passes 0). Of the
// four boards, only the plain device at controller 0, position 2 must produce neither a dump file
// nor a failure line.
SimBenchJson ThreeHubBench() {
    SimBenchJson bench(2);
    bench.Add(SimBoard::Aster(0, 1))
        .Add(SimBoard::Device(0, 2, 1))
        .Add(kFennel)
        .Add(SimBoard::Aster(1, 1));
    return bench;
}

// Dump files land in "otp-dumps" under the directory named by TESSARO_SIM_STATE; if that variable
// is unset, the path becomes "/otp-dumps".
QDir DumpFolder() {
    return QDir(QString::fromLocal8Bit(qgetenv("TESSARO_SIM_STATE")) + S("/otp-dumps"));
}

// Files only, sorted by name, so the lists can be compared in order; a folder that does not exist
// gives an empty list.
QStringList DumpFiles() {
    return DumpFolder().entryList(QDir::Files, QDir::Name);
}

// For example, ("1-1-2", kFennel) gives "1-1-2_" followed by the Fennel's UUID and ".txt".
QString DumpFileOf(const char* topology, const SimBoard& board) {
    return S(topology) + u'_' + board.Uuid() + S(".txt");
}

// For example, ("1-1-2", 0, 3) gives "1-1-2: Controller 0, Device 3 : Dump OTP Failed"; the
// controller number counts from 0, while the topology string counts from 1.
QString FailedLine(const char* topology, int controller, int device) {
    return QStringLiteral("%1: Controller %2, Device %3 : Dump OTP Failed")
        .arg(S(topology))
        .arg(controller)
        .arg(device);
}

TEST(OtpDumpTest, EveryHubIsDumpedBetweenTheStartAndFinishLines) {
    ASSERT_FALSE(UseBench(ThreeHubBench().ToJson()).isEmpty());
    // The dump flag is set before the fixture starts the sheet.
    commandline::SetOtpDumpFlag(true);
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    // Clears what startup wrote, so only the dump's own lines and messages are compared.
    f.window.Clear();

    f.sheet->DumpAllOTP();

    // Success adds no line per hub, only the start and finish lines.
    EXPECT_EQ(f.window.StatusTexts(kConfigPage), QStringList({kStarting, kFinished}));
    EXPECT_TRUE(f.window.StatusTexts(kProgrammerPage).isEmpty());
    EXPECT_TRUE(f.window.messages.empty());
    // Three files for the three hubs; the device at position 2 gets none.
    EXPECT_EQ(DumpFiles(),
              QStringList({DumpFileOf("1-1-1", SimBoard::Aster(0, 1)), DumpFileOf("1-1-2", kFennel),
                           DumpFileOf("1-2-1", SimBoard::Aster(1, 1))}));
    // The library got the hub's path, name and topology string.
    const QString dump =
        QString::fromUtf8(ReadBytes(DumpFolder().absoluteFilePath(DumpFileOf("1-1-2", kFennel))));
    EXPECT_TRUE(dump.contains(S("Device name:   Fennel\n"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(S("Port name:     1-1-2\n"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(S("Device path:   ") + kFennel.Path() + u'\n')) << dump.toStdString();
}

TEST(OtpDumpTest, LinesGoToTheConfigurationPageWhicheverPageIsInFront) {
    ASSERT_FALSE(UseBench(ThreeHubBench().ToJson()).isEmpty());
    const QString file = SandboxPath(S("saved.tcf"));
    ASSERT_TRUE(WriteTopologyFile(file, {TopologyNode::Hub(S("1-1-1"))}));
    commandline::SetOtpDumpFlag(false);
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    ASSERT_EQ(f.sheet->LoadTopologyFile(file), CSheet::LoadResult::Loaded);
    f.sheet->SetTopologySaved(true);
    ASSERT_TRUE(f.sheet->RequestActivePage(kProgrammerPage));
    f.window.Clear();

    // The dump runs while the programmer page is in front, after a topology file has been loaded.
    f.sheet->DumpAllOTP();

    EXPECT_TRUE(f.window.StatusTexts(kProgrammerPage).isEmpty());
    // Without "/dumpotp" every hub fails; the keyboard is passed over silently.
    EXPECT_EQ(f.window.StatusTexts(kConfigPage),
              QStringList({kStarting, FailedLine("1-1-1", 0, 1), FailedLine("1-1-2", 0, 3),
                           FailedLine("1-2-1", 1, 1), kFinished}));
    EXPECT_TRUE(f.window.messages.empty());
    // With every hub failing, no dump file is written.
    EXPECT_TRUE(DumpFiles().isEmpty());
}

TEST(OtpDumpTest, WithoutHubsOnlyTheTwoLinesAreWritten) {
    ASSERT_FALSE(
        UseBench(SimBenchJson().Add(SimBoard::Device(0, 1)).Add(SimBoard::Device(0, 2)).ToJson())
            .isEmpty());
    commandline::SetOtpDumpFlag(true);
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    f.window.Clear();
    f.sheet->DumpAllOTP();
    // Read without choosing a page; the bench has devices but no hubs, so nothing is dumped.
    EXPECT_EQ(f.window.StatusTexts(), QStringList({kStarting, kFinished}));
    EXPECT_TRUE(DumpFiles().isEmpty());
}

TEST(OtpDumpTest, WithoutControllersOnlyTheTwoLinesAreWritten) {
    // A bench with zero controllers.
    ASSERT_FALSE(UseBench(SimBenchJson(0).ToJson()).isEmpty());
    commandline::SetOtpDumpFlag(true);
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    f.window.Clear();
    f.sheet->DumpAllOTP();
    EXPECT_EQ(f.window.StatusTexts(), QStringList({kStarting, kFinished}));
}

// A hub that left the bench after the last enumeration: the library's tree no longer has it,
// while the table still holds its record (its removal event is not handled yet).
TEST(OtpDumpTest, HubMissingFromTheLibraryTreeGetsOneFailureLine) {
    // The bench's timeline removes the Fennel; the removal only happens once the programmer
    // manager runs.
    ASSERT_FALSE(UseBench(ThreeHubBench().RemoveAt(0, kFennel).ToJson()).isEmpty());
    commandline::SetOtpDumpFlag(true);
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    // The bench plays its timeline once the programmer manager runs; an automated run with
    // nothing to program keeps it running.
    f.sheet->SetExecutionOption(false);
    // Starts the programming run that lets the bench play the removal.
    ASSERT_TRUE(testsupport::StartAndWait(*f.sheet));
    const QString removed = kFennel.Path();
    QDeadlineTimer deadline(20000);
    int controller = 0;
    int position = 0;
    // Polls every 5 ms, for up to 20 s, until the Fennel's device path no longer resolves to a
    // node.
    while (f.sheet->GetNodeIndexFromDevicePath(removed, controller, position)) {
        ASSERT_FALSE(deadline.hasExpired()) << "the bench did not remove the hub";
        QThread::msleep(5);
    }
    // The table still holds the 1-1-2 record, so the dump visits it and fails on it.
    ASSERT_NE(f.Record(S("1-1-2")), nullptr);
    f.window.Clear();

    f.sheet->DumpAllOTP();

    // Only the missing hub fails; the two hubs still present are dumped.
    EXPECT_EQ(f.window.StatusTexts(kConfigPage),
              QStringList({kStarting, FailedLine("1-1-2", 0, 3), kFinished}));
    EXPECT_EQ(DumpFiles(), QStringList({DumpFileOf("1-1-1", SimBoard::Aster(0, 1)),
                                        DumpFileOf("1-2-1", SimBoard::Aster(1, 1))}));

    // Stopping the run lets the pending removal be handled, which the final check confirms.
    ASSERT_TRUE(f.sheet->StopProgramming());
    ASSERT_TRUE(PumpUntil([&] { return f.sheet->LastRun().ended; }, 20000));
    EXPECT_EQ(f.Record(S("1-1-2")), nullptr); // the removal was handled meanwhile
}

TEST(OtpDumpTest, RunnerDumpsTheDefaultBench) {
    // Runs the command-line runner with "dumpotp" against the default bench, not a bench set up by
    // this test.
    const CliResult result = RunCli({S("dumpotp")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.contains(kStarting));
    EXPECT_EQ(lines.last(), kFinished);
    EXPECT_FALSE(result.out.contains(S("Dump OTP Failed"))) << result.out.toStdString();
    // The default bench is expected to yield twelve dump files; the names are printed on failure.
    EXPECT_EQ(DumpFiles().size(), 12) << DumpFiles().join(u' ').toStdString();
}

} // namespace
