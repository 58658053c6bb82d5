// The runner's exit codes: 1 when a hub or the preparation failed, 2 when the run could not
// start (arguments, files, the page rule, the library, another instance).
#include "app/single_instance.h"
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Code 1: the run started, but a hub or its preparation failed.
constexpr int kExitFailed = 1;
constexpr int kExitNotStarted = 2;

// One Fennel hub with a decimal scheme on a bench file of its own; returns the topology.
QString OneHubSetup(const QString& fault, const QString& current = u"0001"_s) {
    // Builds a bench of one board with the given fault; an empty string back means setup failed,
    // and every caller asserts on that.
    SimBoard board;
    board.fault = fault;
    SimBenchJson bench;
    bench.Add(board);
    if (UseBench(bench.ToJson()).isEmpty()) {
        return QString();
    }
    const QString cfg = QDir::current().absoluteFilePath(u"fennel.cfg"_s);
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(cfg);
    QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/examples/fennel.cfg"), cfg);
    TopologyNode hub =
        TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemorySpiPartialCfg, cfg, true, true);
    // Serials run from 0001 to 9999 and start at `current`; passing "DONE" makes serial generation
    // fail.
    hub.Scheme(false, u"KDX"_s, u"0001"_s, u"9999"_s, current);
    const QString tcf = QDir::current().absoluteFilePath(u"one.tcf"_s);
    // The topology holds controller 1-1 and the hub at 1-1-1.
    return WriteTopologyFile(tcf, {TopologyNode::Controller(u"1-1"_s), hub}) ? tcf : QString();
}

TEST(RunnerExitCodeTest, WrongArgumentsAreRefused) {
    // Missing or extra arguments, a bad or zero --timeout, unknown commands or options, a missing
    // --hub-library value or folder: each must exit with 2 and print the usage to stderr.
    const QList<QStringList> cases = {
        {},
        {u"frobnicate"_s},
        {u"program"_s},
        {u"program"_s, u"a.tcf"_s, u"--timeout"_s},
        {u"program"_s, u"a.tcf"_s, u"--timeout"_s, u"soon"_s},
        {u"program"_s, u"a.tcf"_s, u"--timeout"_s, u"0"_s},
        {u"program"_s, u"a.tcf"_s, u"b.tcf"_s},
        {u"program"_s, u"a.tcf"_s, u"--fast"_s},
        {u"new"_s},
        {u"new"_s, u"a.tcf"_s, u"--automated"_s},
        {u"tree"_s, u"extra"_s},
        {u"dumpotp"_s, u"extra"_s},
        {u"tree"_s, u"--hub-library"_s, u"no-such-folder"_s},
        {u"program"_s, u"a.tcf"_s, u"--hub-library"_s},
        {u"record"_s, u"--hub-library"_s, u"usb"_s}, // the record needs no hub library
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CliResult result = RunCli(arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, kExitNotStarted);
        EXPECT_TRUE(result.err.contains(u"usage: tessaro-kdx-cli"_s)) << result.err.toStdString();
    }
    // Nothing was started: no trace of a programming run.
    EXPECT_TRUE(ReadProgrammingRecord().empty());
}

TEST(RunnerExitCodeTest, UnreadableOrIncompatibleFilesAreRefused) {
    const QString tcf = OneHubSetup(u"none"_s);
    ASSERT_FALSE(tcf.isEmpty());
    QByteArray text;
    {
        QFile in(tcf);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        text = in.readAll();
    }
    const auto writeVariant = [&](const QString& name, const QByteArray& from,
                                  const QByteArray& to) {
        const QString path = QDir::current().absoluteFilePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // Replaces in a copy, since QByteArray::replace changes its object, so every variant
        // starts from the original text.
        out.write(QByteArray(text).replace(from, to));
        return path;
    };
    const QString fifo = QDir::current().absoluteFilePath(u"pipe.tcf"_s);
    // Opening a FIFO for reading blocks until a writer appears, so RunCli finishing shows the file
    // is refused before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = QDir::current().absoluteFilePath(u"large.tcf"_s);
    {
        QFile out(large);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        // 32 MiB + 1 byte, one past the limit; resize leaves a hole, so no data is written.
        ASSERT_TRUE(out.resize(32 * 1024 * 1024 + 1)); // sparse
    }
    const QString incompatible = u"TCF file is not compatible with current version of Tool"_s;
    // The sheet's message, and for a file it cannot use a second line with the reason.
    const struct {
        QString file;
        QString message;
        QString reason;
    } cases[] = {
        {QDir::current().absoluteFilePath(u"missing.tcf"_s), incompatible, u"it does not exist"_s},
        {QDir::currentPath(), incompatible, u"it is a directory"_s},
        {fifo, incompatible, u"not a regular file"_s},
        {large, incompatible, u"the file is larger than 32 MiB"_s},
        {writeVariant(u"newer.tcf"_s, "Version=2.0", "Version=2.1"), incompatible,
         u"its version is \"2.1\" (this tool reads 2.0)"_s},
        {writeVariant(u"older.tcf"_s, "Version=2.0", "Version=2.00"), incompatible,
         u"its version is \"2.00\""_s},
        {writeVariant(u"unversioned.tcf"_s, "Version=2.0", "Comment=2.0"), incompatible,
         u"it names no version (this tool reads 2.0)"_s},
        // The right version, but no node to load.
        {writeVariant(u"empty.tcf"_s, "Count=2", "Count=0"), u"Error loading topology"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const CliResult result = RunCli({u"program"_s, c.file});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, kExitNotStarted);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        // For example "tessaro-kdx-cli: cannot use /…/missing.tcf: it does not exist".
        const QString reasonLine = u"tessaro-kdx-cli: cannot use %1: %2"_s.arg(c.file, c.reason);
        // The reason line must appear exactly when a reason is expected; empty.tcf expects none.
        EXPECT_EQ(result.err.contains(reasonLine), !c.reason.isEmpty()) << result.err.toStdString();
        EXPECT_FALSE(result.OutLines().contains(u"Started programming"_s));
    }
    EXPECT_TRUE(ReadProgrammingRecord().empty());
}

TEST(RunnerExitCodeTest, TopologyMissingAnAttachedHubIsRefusedByThePageRule) {
    const QString tcf = OneHubSetup(u"none"_s);
    ASSERT_FALSE(tcf.isEmpty());
    // A second hub on the bench that the topology does not name.
    SimBoard first;
    SimBoard second;
    second.position = 2;
    SimBenchJson bench;
    bench.Add(first).Add(second);
    // Replaces the bench written by OneHubSetup; the topology file is kept.
    ASSERT_FALSE(UseBench(bench.ToJson()).isEmpty());

    const CliResult result = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, kExitNotStarted);
    EXPECT_TRUE(result.OutLines().contains(u"Topoloy changed @ 1-1-2"_s));
    EXPECT_TRUE(result.err.contains(u"Save the topology before Programming"_s))
        << result.err.toStdString();
    // The serial is unchanged: refusing the run consumed no number.
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0001"_s);
    EXPECT_TRUE(ReadProgrammingRecord().empty());
}

TEST(RunnerExitCodeTest, MissingLibraryIsRefused) {
    const QString tcf = OneHubSetup(u"none"_s);
    ASSERT_FALSE(tcf.isEmpty());
    const QString empty = QDir::current().absoluteFilePath(u"no-libraries"_s);
    ASSERT_TRUE(QDir().mkpath(empty));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the library lookup at an empty folder; both "program" and "tree" need the library and
    // must refuse to start.
    environment.insert(u"TESSARO_LIB_DIR"_s, empty);

    for (const QStringList& arguments : {QStringList{u"program"_s, tcf}, QStringList{u"tree"_s}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CliResult result = RunCli(arguments, 60000, environment);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, kExitNotStarted);
        EXPECT_TRUE(result.err.contains(u"Error Loading programmer module"_s))
            << result.err.toStdString();
    }
}

TEST(RunnerExitCodeTest, SecondInstanceIsRefused) {
    const QString tcf = OneHubSetup(u"none"_s);
    ASSERT_FALSE(tcf.isEmpty());
    // The test process itself holds the guard for the rest of the test, so the child sees another
    // instance.
    SingleInstanceGuard running;
    ASSERT_EQ(running.Acquire(), SingleInstanceGuard::Result::Acquired);

    const CliResult result = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, kExitNotStarted);
    EXPECT_TRUE(result.err.contains(u"Another Instance of the Tool already running"_s))
        << result.err.toStdString();
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0001"_s);
}

TEST(RunnerExitCodeTest, FailedHubEndsWithOne) {
    // The board's "program" fault makes programming fail after writing began.
    const QString tcf = OneHubSetup(u"program"_s);
    ASSERT_FALSE(tcf.isEmpty());
    const CliResult result = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, kExitFailed);
    EXPECT_TRUE(result.OutLines().contains(u"Status of H1 : Failed Program Verify"_s));
    EXPECT_TRUE(
        result.OutLines().contains(u"Run ended: 0 hub(s) succeeded, 1 failed, 0 not prepared"_s));
    EXPECT_TRUE(result.err.contains(u"Operation on one or more device failed"_s));
    // Writing began before the board failed: its number is quarantined, never handed out again.
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0002"_s);
}

TEST(RunnerExitCodeTest, FailedPreparationEndsWithOne) {
    // "DONE" as the current serial makes preparation fail, so no hub is ever programmed.
    const QString tcf = OneHubSetup(u"none"_s, u"DONE"_s);
    ASSERT_FALSE(tcf.isEmpty());
    const CliResult result = RunCli({u"program"_s, tcf});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, kExitFailed);
    EXPECT_TRUE(
        result.err.contains(u"1-1-1 : Error Serial Generation : Max serial number reached"_s))
        << result.err.toStdString();
    EXPECT_FALSE(result.OutLines().contains(u"Started programming"_s));
    EXPECT_TRUE(ReadProgrammingRecord().empty());
}

} // namespace
} // namespace testsupport
