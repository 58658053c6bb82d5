// Start-up of the main window against the simulated bench: the remembered topology in every
// shape it can have, a missing library, and a library that lacks a start-up export.
#include "app/sheet.h"
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/files.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

namespace {

using namespace testsupport;

// These three lines are what start-up writes to the configuration page in the cases below, and the
// tests compare whole lists against them, so any change to the tool's wording must be copied here
// exactly.
const QString kErrorLoading = QStringLiteral("Error loading last saved topology");
const QString kEnumerating = QStringLiteral("Enumeration current topology to configure");
const QString kNoCompatible = QStringLiteral("No compatible last saved topology");

// Controller 0 with an Aster (1-1-1), a keyboard behind it (1-1-1-1) and a Fennel (1-1-2).
QByteArray SmallBench() {
    // The first argument of each SimBoard is the controller index. The bench that results has the
    // controller plus three positions, and kPositions lists all four, so adding a board here needs
    // a matching entry there.
    return SimBenchJson()
        .Add(SimBoard::Aster(0, 1))
        .Add(SimBoard::Fennel(0, 2))
        .Add(SimBoard::Device(0, 3, 1))
        .ToJson();
}

// Every position SmallBench produces, controller included. The tests expect exactly one record per
// entry, and the CTCFData count must equal this list's size, which is 4.
const QStringList kPositions = {QStringLiteral("1-1"), QStringLiteral("1-1-1"),
                                QStringLiteral("1-1-1-1"), QStringLiteral("1-1-2")};

// A topology naming every position of SmallBench: the Aster programs SPI, the Fennel does
// nothing.
QByteArray SmallTopology(const char* version) {
    // The version text goes into the header unchanged. The cases use "2.0" as the one accepted
    // form, and "2.00" and "2.1" to show that the text is matched exactly rather than compared as
    // a number.
    return TopologyText(
        {TopologyNode::Controller(QStringLiteral("1-1")),
         TopologyNode::Hub(QStringLiteral("1-1-1"), QStringLiteral("Left"), kMemorySpi),
         TopologyNode::Device(QStringLiteral("1-1-1-1")),
         TopologyNode::Hub(QStringLiteral("1-1-2"))},
        version);
}

// The settings store as the tool keeps it: organisation "Kelvane", application "Tessaro KDX".
void Remember(const QString& path) {
    // Opens the native user-scope store under the same organisation and application names that
    // start-up reads, so the path written here is what the next SheetFixture::Start finds under
    // DefaultTcf.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvane"),
                       QStringLiteral("Tessaro KDX"));
    settings.setValue(QStringLiteral("DefaultTcf"), path);
    // sync flushes the value to the store before the fixture starts, so start-up sees it.
    settings.sync();
    // An ASSERT inside a void helper returns only from this helper, so a failed write does not
    // stop the calling test by itself.
    ASSERT_EQ(settings.status(), QSettings::NoError);
}

// With nothing remembered, start-up reports the load error, enumerates the bench and flags each
// hub as changed. Every position still gets a record marked kTopologyNew and a tree node.
TEST(StartupTest, WithoutARememberedFileEveryHubIsNew) {
    // UseBench returns an empty value on failure. The bench has to be in place before Start,
    // because start-up enumerates whatever the bench holds.
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    SheetFixture f;
    EXPECT_TRUE(f.Start());

    // Only the two hub positions get a "changed" line. The controller 1-1 and the device 1-1-1-1
    // get none, even though all four positions are new.
    EXPECT_EQ(f.window.StatusTexts(kConfigPage),
              QStringList({kErrorLoading, kEnumerating, QStringLiteral("Topoloy changed @ 1-1-1"),
                           QStringLiteral("Topoloy changed @ 1-1-2")}));
    EXPECT_TRUE(f.window.StatusTexts(kProgrammerPage).isEmpty());
    EXPECT_TRUE(f.window.messages.empty());
    EXPECT_EQ(f.window.activePage, kConfigPage);
    // With no file loaded, nothing counts as saved and no current topology file is set.
    EXPECT_FALSE(f.sheet->IsTopologySaved());
    EXPECT_TRUE(f.sheet->GetCurrentTopologyFile().isEmpty());
    for (const QString& topology : kPositions) {
        ASSERT_NE(f.Record(topology), nullptr) << topology.toStdString();
        EXPECT_EQ(f.Record(topology)->GetTopoLogy(), kTopologyNew) << topology.toStdString();
        EXPECT_GE(f.Node(topology), 0) << topology.toStdString();
    }
    // One CTCFData entry per enumerated position, which is 4 for SmallBench.
    EXPECT_EQ(CTCFData::Instance().Count(), kPositions.size());
}

// What the remembered file holds, and what start-up makes of it.
struct RememberedCase {
    // Used only to name and print the case.
    const char* name;
    const char* fileName; // written in the working directory; null: the file does not exist
    QByteArray content;
    // Compared against a prefix of the status lines. An empty list accepts any opening, so the
    // loaded case checks separately that the whole list is empty.
    QStringList firstLines; // the first status lines
    // Decides whether IsTopologySaved is expected and whether the current file is expected to be
    // the written path or empty.
    bool loaded;
};

// Lets gtest print the case name in failure output instead of a byte dump of the struct.
void PrintTo(const RememberedCase& c, std::ostream* out) {
    *out << c.name;
}

class RememberedTopologyTest : public ::testing::TestWithParam<RememberedCase> {};

TEST_P(RememberedTopologyTest, StartupLoadsOnlyAVersion20File) {
    const RememberedCase& c = GetParam();
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    // FileGone uses a name that is never written, so the remembered path points at nothing.
    const QString path = SandboxPath(QString::fromLatin1(c.fileName));
    // Only a null QByteArray skips the write. An empty but non-null array would still create an
    // empty file.
    if (!c.content.isNull()) {
        ASSERT_TRUE(WriteBytes(path, c.content));
    }
    // The path is remembered even when no file exists there.
    Remember(path);

    SheetFixture f;
    EXPECT_TRUE(f.Start());

    const QStringList lines = f.window.StatusTexts(kConfigPage);
    // mid(0, n) with n larger than the list returns the whole list, so a start-up that writes too
    // few lines fails the comparison rather than crashing.
    EXPECT_EQ(lines.mid(0, c.firstLines.size()), c.firstLines);
    EXPECT_TRUE(f.window.messages.empty());
    EXPECT_EQ(f.sheet->IsTopologySaved(), c.loaded);
    // A rejected file leaves the current file empty; it does not keep the rejected path.
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), c.loaded ? path : QString());
    if (c.loaded) {
        // A version "2.0" file that matches the bench produces no status line at all.
        EXPECT_EQ(lines, QStringList());
        // The file gives 1-1-1 an SPI operation and 1-1-2 none, so the two hubs end in the "with
        // operation" and "no operation" states.
        EXPECT_EQ(f.Record(QStringLiteral("1-1-1"))->GetTopoLogy(), kTopologyWithOperation);
        EXPECT_EQ(f.Record(QStringLiteral("1-1-2"))->GetTopoLogy(), kTopologyNoOperation);
        // The label saved in the file replaces the board's default name in the tree.
        EXPECT_EQ(f.Item(QStringLiteral("1-1-1"))->Text(), QStringLiteral("Left"));
    } else {
        // Built without topology matches: every hub is new and reported as such.
        EXPECT_EQ(lines.mid(c.firstLines.size()),
                  QStringList({QStringLiteral("Topoloy changed @ 1-1-1"),
                               QStringLiteral("Topoloy changed @ 1-1-2")}));
        for (const QString& topology : kPositions) {
            EXPECT_EQ(f.Record(topology)->GetTopoLogy(), kTopologyNew) << topology.toStdString();
        }
        // Without the file, the tree shows the board name as the item's default text.
        EXPECT_EQ(f.Item(QStringLiteral("1-1-1"))->Text(), QStringLiteral("Aster"));
    }
    // Start-up reads the remembered file; it never writes it.
    if (!c.content.isNull()) {
        // A byte-for-byte comparison, so any rewrite of the file fails here, even one that only
        // changes line endings.
        EXPECT_EQ(ReadBytes(path), c.content);
    }
}

// "2.0" is the only version accepted. "2.00", "2.1", a file with no version and a missing file all
// give kNoCompatible. A header with no nodes gives kErrorLoading instead.
INSTANTIATE_TEST_SUITE_P(
    Variants, RememberedTopologyTest,
    ::testing::Values(
        RememberedCase{"Version20", "saved.tcf", SmallTopology("2.0"), {}, true},
        RememberedCase{
            "Version200", "saved.tcf", SmallTopology("2.00"), {kNoCompatible, kEnumerating}, false},
        RememberedCase{
            "Version21", "saved.tcf", SmallTopology("2.1"), {kNoCompatible, kEnumerating}, false},
        RememberedCase{
            "NoVersion",
            "saved.tcf",
            TopologyText({TopologyNode::Hub(QStringLiteral("1-1-1"), QString(), kMemorySpi)},
                         nullptr),
            {kNoCompatible, kEnumerating},
            false},
        RememberedCase{"FileGone", "gone.tcf", QByteArray(), {kNoCompatible, kEnumerating}, false},
        RememberedCase{
            "NoNodes", "saved.tcf", TopologyHeader(0), {kErrorLoading, kEnumerating}, false}),
    [](const ::testing::TestParamInfo<RememberedCase>& param) {
        // The name becomes the test's suffix, so each case's name must be unique and use only
        // letters, digits and underscores.
        return std::string(param.param.name);
    });

// The library is looked up in the directory named by TESSARO_LIB_DIR. The window label joins the
// library's own description with the TESSARO_VERSION macro of the build.
TEST(StartupTest, TheWindowIsToldWhichLibraryItUses) {
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    ASSERT_NE(f.sheet->HubLibrary(), nullptr);
    // Compares absolute paths, so the library must be loaded from exactly that directory and under
    // that file name.
    EXPECT_EQ(f.sheet->HubLibrary()->file,
              QDir(qEnvironmentVariable("TESSARO_LIB_DIR"))
                  .absoluteFilePath(QStringLiteral("libTessaroKDXLib.so")));
    EXPECT_EQ(f.window.hubLibrary,
              QStringLiteral("hub library: Simulated hub bench " TESSARO_VERSION));
    // A library that programs hubs adds no status line about itself.
    EXPECT_TRUE(f.window.StatusTexts().filter(QStringLiteral("hub library")).isEmpty());
}

// Points TESSARO_LIB_DIR at an empty folder, so start-up finds no library at all.
TEST(StartupTest, MissingLibraryShowsOneMessageAndLeavesTheTreeEmpty) {
    // mkpath also returns true when the folder already exists, so repeated runs in the same
    // sandbox still pass.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("no-libraries")));
    // qputenv changes the environment of this whole process, and the change stays in place after
    // this test ends.
    qputenv("TESSARO_LIB_DIR",
            QDir::current().absoluteFilePath(QStringLiteral("no-libraries")).toLocal8Bit());
    SheetFixture f;
    // Start reports failure, yet the window stays usable. This differs from a missing export,
    // which sets StartupFatalError.
    EXPECT_FALSE(f.Start());

    ASSERT_EQ(f.window.MessageTexts(),
              QStringList({QStringLiteral("Error Loading programmer module\n")}));
    // This message box has no icon, unlike the Exclamation and Information boxes shown elsewhere.
    EXPECT_EQ(f.window.messages[0].icon, MessageIcon::None);
    EXPECT_TRUE(f.sheet->StartupFatalError().isEmpty()); // the window stays open
    EXPECT_FALSE(f.sheet->LibraryLoaded());
    EXPECT_EQ(f.sheet->GetTreeCtrl().TopLevelCount(), 0);
    EXPECT_TRUE(f.sheet->DeviceTable().empty());
    // The same two lines as a start with nothing remembered. No per-hub lines follow, because no
    // tree was built.
    EXPECT_EQ(f.window.StatusTexts(kConfigPage), QStringList({kErrorLoading, kEnumerating}));

    // The window keeps working without a library: New leaves the root item alone.
    f.sheet->OnTopologyView();
    // After New, the tree holds only the root item and no devices, and the device table stays
    // empty.
    EXPECT_EQ(f.TreeLines(), QStringList({QStringLiteral("My Computer")}));
    EXPECT_TRUE(f.sheet->DeviceTable().empty());
    // Without a library no run can be active, so closing asks nothing.
    EXPECT_FALSE(f.sheet->GetProgrammerStatus());
    EXPECT_TRUE(f.sheet->ConfirmClose());
    // Still only the start-up message; neither New nor ConfirmClose added a box.
    EXPECT_EQ(f.window.messages.size(), 1U);
    EXPECT_EQ(f.window.hubLibrary, QStringLiteral("hub library: none loaded"));
}

// Runs the command-line runner as a child process, pointing its library variable at the same empty
// folder.
TEST(StartupTest, RunnerWithoutTheLibraryEndsWithTheMessageOnce) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("no-libraries")));
    const CliResult result =
        RunCli({QStringLiteral("tree")},
               {{QStringLiteral("TESSARO_LIB_DIR"),
                 QDir::current().absoluteFilePath(QStringLiteral("no-libraries"))}});
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.crashed);
    // The runner exits with code 2 in this case. The message must appear exactly once on stderr,
    // not once per failed step.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.count(QStringLiteral("Error Loading programmer module")), 1)
        << result.err.toStdString();
    // "My Computer" on stdout would mean that a tree was printed despite the failure.
    EXPECT_FALSE(result.out.contains(QStringLiteral("My Computer")));
}

// A library lacking one export that start-up resolves.
struct MissingExportCase {
    const char* folder; // below bin/fake-hub
    const char* text;   // the error text start-up ends with
};

void PrintTo(const MissingExportCase& c, std::ostream* out) {
    *out << c.folder;
}

class MissingExportTest : public ::testing::TestWithParam<MissingExportCase> {
protected:
    // Reads TESSARO_LIB_DIR on every call, so the folder returned follows whatever value the
    // environment holds at that moment.
    static QString FakeFolder(const char* folder) {
        return QDir(QString::fromLocal8Bit(qgetenv("TESSARO_LIB_DIR")))
            .absoluteFilePath(QStringLiteral("fake-hub/") + QString::fromLatin1(folder));
    }
};

TEST_P(MissingExportTest, StartupIsAbandonedWithTheErrorText) {
    const MissingExportCase& c = GetParam();
    const QString folder = FakeFolder(c.folder);
    // Checks that the fake library file is in place, so a missing test fixture shows up here
    // rather than as a start-up failure.
    ASSERT_TRUE(QDir(folder).exists(QStringLiteral("libTessaroKDXLib.so"))) << folder.toStdString();
    // This changes the library directory for the rest of the process, not just for this test.
    qputenv("TESSARO_LIB_DIR", folder.toLocal8Bit());

    SheetFixture f;
    EXPECT_FALSE(f.Start());
    // Start-up records the exact error text, unlike the missing-library case, where
    // StartupFatalError stays empty.
    EXPECT_EQ(f.sheet->StartupFatalError(), QString::fromLatin1(c.text));
    EXPECT_TRUE(f.window.MessageTexts().contains(QString::fromLatin1(c.text)));
    // The abandoned start-up leaves no tree items and an empty device table.
    EXPECT_EQ(f.sheet->GetTreeCtrl().TopLevelCount(), 0);
    EXPECT_TRUE(f.sheet->DeviceTable().empty());
    f.Close(); // shut-down after the abandoned start-up is clean
}

TEST_P(MissingExportTest, RunnerShowsTheErrorTextAndEndsCleanly) {
    const MissingExportCase& c = GetParam();
    // The folder is passed to the child's environment only, leaving this process's environment as
    // it was.
    const CliResult result = RunCli({QStringLiteral("tree")},
                                    {{QStringLiteral("TESSARO_LIB_DIR"), FakeFolder(c.folder)}});
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.crashed);
    // An abandoned start-up gives the same exit code as a missing library.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QString::fromLatin1(c.text))) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains(QStringLiteral("My Computer")));
}

// Each folder holds a library that lacks one of the two exports. The texts are matched exactly, so
// each must be copied here verbatim.
INSTANTIATE_TEST_SUITE_P(
    Exports, MissingExportTest,
    ::testing::Values(
        MissingExportCase{"NoCreate", "Cannot get the address of CreateDeviceTreeUI function"},
        MissingExportCase{"NoFinished",
                          "Cannot get address of FinishedUsingDeviceTreeUI function"}),
    [](const ::testing::TestParamInfo<MissingExportCase>& param) {
        return std::string(param.param.folder);
    });

} // namespace
