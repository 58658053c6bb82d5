// The runner's commands on the built-in bench: the tree listing, a topology started with
// "new" and programmed, the example topology programmed once.
#include "tests/support/cli_process.h"
#include "tests/support/record_checks.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Keeps the listing from the "My Computer" line on, so any start-up output before it does not
// affect the comparison; returns an empty list when that line is missing.
QStringList TreeLines(const CliResult& result) {
    const QStringList lines = result.OutLines();
    const qsizetype root = lines.indexOf(u"My Computer"_s);
    return root < 0 ? QStringList() : lines.mid(root);
}

// Each level indents by two spaces and each bracketed position extends its parent's by one number,
// as Birch [1-1-1-2] under Aster [1-1-1].
TEST(RunnerCommandTest, TreeListsTheBuiltInBench) {
    const CliResult result = RunCli({u"tree"_s});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(TreeLines(result),
              QStringList({
                  u"My Computer"_s,
                  u"  Simulated eXtensible Host Controller A  [1-1] type=0 state=3"_s,
                  u"    Aster  [1-1-1] type=2 state=3"_s,
                  u"      USB Input Device  [1-1-1-1] type=1 state=3"_s,
                  u"      Birch  [1-1-1-2] type=2 state=3"_s,
                  u"        USB Mass Storage Device  [1-1-1-2-1] type=1 state=3"_s,
                  u"    Fennel  [1-1-2] type=2 state=3"_s,
                  u"    Cedar  [1-1-3] type=2 state=3"_s,
                  u"    Kelvane-7113  [1-1-4] type=2 state=3"_s,
                  u"    1234-5678  [1-1-5] type=2 state=3"_s,
                  u"  Simulated eXtensible Host Controller B  [1-2] type=0 state=3"_s,
                  u"    Dahlia  [1-2-1] type=2 state=3"_s,
                  u"    Elder  [1-2-2] type=2 state=3"_s,
                  u"      USB Video Device  [1-2-2-1] type=1 state=3"_s,
                  u"    Fennel  [1-2-3] type=2 state=3"_s,
                  u"      Fennel  [1-2-3-1] type=2 state=3"_s,
                  u"      Fennel  [1-2-3-2] type=2 state=3"_s,
                  u"    Fennel  [1-2-4] type=2 state=3"_s,
                  u"  Simulated eXtensible Host Controller C  [1-3] type=0 state=3"_s,
              }));
    // Every hub is new to the (empty) topology.
    EXPECT_EQ(result.out.count(u"Topoloy changed @ "_s), 12);
}

// "new" writes start.tcf in the current directory from the attached bench, remembers it as the
// default topology and leaves nothing to program.
TEST(RunnerCommandTest, NewTopologyHoldsEveryPositionAndProgramsNothing) {
    CliResult result = RunCli({u"new"_s, u"start.tcf"_s});
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString tcf = QDir::current().absoluteFilePath(u"start.tcf"_s);
    // 18 matches the eighteen positions listed below "My Computer" in the tree test.
    EXPECT_EQ(ReadTopologyValue(tcf, u"Header"_s, u"Count"_s), u"18"_s);
    EXPECT_EQ(ReadTopologyValue(tcf, u"Header"_s, u"Version"_s), u"2.0"_s);
    // Hubs sampled at several depths all carry the same ISHUB and MEMTYPE; the device at 1-1-1-1
    // below is the contrast.
    for (const QString& hub : {u"1-1-1"_s, u"1-1-1-2"_s, u"1-2-3-2"_s, u"1-2-4"_s}) {
        EXPECT_EQ(ReadTopologyValue(tcf, hub, u"ISHUB"_s), u"1"_s) << hub.toStdString();
        EXPECT_EQ(ReadTopologyValue(tcf, hub, u"MEMTYPE"_s), u"4"_s) << hub.toStdString();
    }
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1-1"_s, u"ISHUB"_s), u"0"_s);
    // Saved and remembered: the next start-up uses it.
    const QSettings settings(u"Kelvane"_s, u"Tessaro KDX"_s);
    EXPECT_EQ(settings.value(u"DefaultTcf"_s).toString(), tcf);
    // With the new file remembered, the bench matches it, so no position is reported as changed,
    // unlike the 12 reports against the empty topology.
    result = RunCli({u"tree"_s});
    EXPECT_EQ(result.out.count(u"Topoloy changed @ "_s), 0) << result.out.toStdString();

    // Programming the new file still exits with 0: nothing can be operated on and every count is
    // 0.
    result = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.OutLines().contains(u"No device available for operation"_s));
    EXPECT_TRUE(
        result.OutLines().contains(u"Run ended: 0 hub(s) succeeded, 0 failed, 0 not prepared"_s));
}

// The example topology names eight hubs on the built-in bench, and all must succeed with nothing
// on stderr.
TEST(RunnerCommandTest, ExampleTopologyProgramsTheBuiltInBench) {
    const QString tcf = CopyExampleTopology();
    ASSERT_FALSE(tcf.isEmpty());
    const CliResult result = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(
        result.OutLines().contains(u"Run ended: 8 hub(s) succeeded, 0 failed, 0 not prepared"_s))
        << result.out.toStdString();
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    // One record per succeeded hub.
    EXPECT_EQ(ReadProgrammingRecord().size(), 8U);
    // The run saves SERCURRENT values back into the copied file, so they are read after
    // programming.
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-2"_s, u"SERCURRENT"_s), u"0002"_s);
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-2-3"_s, u"SERCURRENT"_s), u"00FF"_s);
    // Loading a file to program it does not make it the remembered topology.
    const QSettings settings(u"Kelvane"_s, u"Tessaro KDX"_s);
    EXPECT_FALSE(settings.contains(u"DefaultTcf"_s));
}

// Help never starts anything, even when the rest of the command line would run a programming.
TEST(RunnerCommandTest, HelpNamesEveryCommandAndOptionAndRunsNothing) {
    const CliResult help = RunCli({u"--help"_s});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.exitCode, 0);
    for (const QString& part : {u"tree"_s, u"program FILE.tcf [--automated] [--timeout SECONDS]"_s,
                                u"new FILE.tcf"_s, u"dumpotp"_s, u"--help"_s, u"--version"_s}) {
        EXPECT_TRUE(help.out.contains(part)) << part.toStdString() << "\n"
                                             << help.out.toStdString();
    }

    const QString tcf = CopyExampleTopology();
    ASSERT_FALSE(tcf.isEmpty());
    // Help is placed after, between and before the other arguments, including the short -h with a
    // --timeout.
    const QList<QStringList> commands = {
        {u"tree"_s, u"--help"_s},
        {u"program"_s, tcf, u"--help"_s},
        {u"program"_s, u"-h"_s, tcf, u"--timeout"_s, u"5"_s},
        {u"new"_s, u"start.tcf"_s, u"--help"_s},
        {u"dumpotp"_s, u"--help"_s},
    };
    for (const QStringList& arguments : commands) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CliResult result = RunCli(arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The usage line names the command given, for example "usage: tessaro-kdx-cli program".
        EXPECT_TRUE(result.out.startsWith(u"usage: tessaro-kdx-cli "_s + arguments.first()))
            << result.out.toStdString();
        // No tree listing: the bench was never enumerated.
        EXPECT_FALSE(result.out.contains(u"My Computer"_s));
    }
    EXPECT_TRUE(ReadProgrammingRecord().empty());
    EXPECT_FALSE(QFile::exists(u"start.tcf"_s));
    // The trace log file is absent as well.
    EXPECT_FALSE(QFile::exists(u"TessaroKDXToolLog.txt"_s)); // no sheet was made

    const CliResult version = RunCli({u"--version"_s});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(u"tessaro-kdx-cli "_s)) << version.out.toStdString();
}

} // namespace
} // namespace testsupport
