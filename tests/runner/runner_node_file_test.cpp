// A node's file that cannot be read: a device that never ends, a FIFO without a writer, a
// folder, a missing or oversized file. The runner neither hangs nor grows without bound; the
// status names the file and the reason, the serial numbers handed out are given back and
// the run ends with 1 before anything is programmed.
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/files.h"
#include "tests/support/record_checks.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

constexpr int kExitFailed = 1;

// Two Fennel hubs, each with a decimal scheme: 1-1-1 with a good .cfg, 1-1-2 with `file` in
// storage mode `memoryType`. Returns the topology.
QString TwoHubSetup(const QString& file, int memoryType) {
    SimBoard first;
    SimBoard second;
    second.position = 2;
    SimBenchJson bench;
    bench.Add(first).Add(second);
    if (UseBench(bench.ToJson()).isEmpty()) {
        return QString();
    }
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    TopologyNode good = TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemoryOtp, cfg, true, true);
    good.Scheme(false, u"KDX"_s, u"0001"_s, u"9999"_s, u"0001"_s);
    TopologyNode bad = TopologyNode::Hub(u"1-1-2"_s, u"H2"_s, memoryType, file, true, true);
    bad.Scheme(false, u"KZ"_s, u"0001"_s, u"9999"_s, u"0001"_s);
    const QString tcf = QDir::current().absoluteFilePath(u"two.tcf"_s);
    return WriteTopologyFile(tcf, {TopologyNode::Controller(u"1-1"_s), good, bad}) ? tcf
                                                                                   : QString();
}

TEST(RunnerNodeFileTest, UnreadableFileFailsThePreparationAndGivesTheSerialsBack) {
    const QDir here = QDir::current();
    const QString fifo = here.absoluteFilePath(u"pipe.cfg"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = here.absoluteFilePath(u"folder.cfg"_s);
    ASSERT_TRUE(here.mkpath(folder));
    const QString large = here.absoluteFilePath(u"large.cfg"_s);
    {
        QFile out(large);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.resize(64 * 1024 * 1024 + 1)); // sparse
    }
    const QString configBlockError = u"1-1-2 : Error setting configuration block"_s;
    const QString imageError = u" : ERROR Setting firmware image"_s;
    const struct {
        const char* name;
        QString file;
        int memoryType;
        QString reason;
        QString errorLine;
        QString shownFile = {}; // how the status line shows the file, when not as it is
    } cases[] = {
        {"endless device", u"/dev/zero"_s, 3, u"it is not a regular file"_s, configBlockError},
        {"FIFO without writer", fifo, 0, u"it is not a regular file"_s, configBlockError},
        {"folder", folder, 3, u"it is a directory"_s, configBlockError},
        {"missing file", here.absoluteFilePath(u"missing.cfg"_s), 3, u"No such file or directory"_s,
         configBlockError},
        {"larger than 64 MiB", large, 3, u"it is larger than 64 MiB"_s, configBlockError},
        {"endless device as firmware image", u"/dev/zero"_s, 2, u"it is not a regular file"_s,
         imageError},
        {"FIFO as firmware image", fifo, 1, u"it is not a regular file"_s, imageError},
        // The system would open the good file up to the NUL instead.
        {"NUL inside the name", CopyExampleFile(u"fennel.cfg"_s) + u"\0.bak"_s, 3,
         u"its name holds a NUL character"_s, configBlockError,
         here.absoluteFilePath(u"fennel.cfg"_s) + u"\\0.bak"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tcf = TwoHubSetup(c.file, c.memoryType);
        ASSERT_FALSE(tcf.isEmpty());
        const QByteArray before = ReadBytes(tcf);

        const CliResult result = RunCli({u"program"_s, tcf}, 30000);
        ASSERT_TRUE(result.finished) << result.out.toStdString();
        EXPECT_EQ(result.exitCode, kExitFailed) << result.err.toStdString();
        const QStringList lines = result.OutLines();
        EXPECT_TRUE(lines.contains(u"1-1-1 : Current Serial Number : KDX0001"_s));
        EXPECT_TRUE(result.out.contains(c.errorLine)) << result.out.toStdString();
        const QString shown = c.shownFile.isEmpty() ? c.file : c.shownFile;
        EXPECT_TRUE(lines.contains(u"1-1-2 : Cannot read %1: %2"_s.arg(shown, c.reason)))
            << result.out.toStdString();
        EXPECT_FALSE(lines.contains(u"Started programming"_s));
        // The number handed to 1-1-1 went back: the file is as it was, byte for byte.
        EXPECT_EQ(ReadBytes(tcf).toStdString(), before.toStdString());
        EXPECT_TRUE(ReadProgrammingRecord().empty());
    }
}

} // namespace
} // namespace testsupport
