// The Topology menu (New, Load, Save) and the tree's label editing, against the simulated
// bench: what is written, what is remembered, and what stays as it was when a step fails.
#include "app/device_event.h"
#include "app/sheet.h"
#include "hub/hub_abi.h"
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/event_blocks.h"
#include "tests/support/files.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

using namespace testsupport;

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Files made through Here are the ones WorkingFolder lists, so tests can check that a failed step
// left nothing behind.
QString Here(const char* name) {
    return SandboxPath(S(name));
}

// Controller 0 with an Aster (1-1-1), a keyboard behind it (1-1-1-1) and a Fennel (1-1-2).
const SimBoard kFennel = SimBoard::Fennel(0, 2);

QByteArray SmallBench() {
    return SimBenchJson()
        .Add(SimBoard::Aster(0, 1))
        .Add(kFennel)
        .Add(SimBoard::Device(0, 3, 1))
        .ToJson();
}

// Every position of SmallBench, with labels on two of them.
std::vector<TopologyNode> FullNodes() {
    // The Aster gets the label "Left" and SPI memory. The Fennel gets "Right" and no memory type,
    // so after a load it ends in the no-operation state.
    return {TopologyNode::Controller(S("1-1")),
            TopologyNode::Hub(S("1-1-1"), S("Left"), kMemorySpi),
            TopologyNode::Device(S("1-1-1-1")), TopologyNode::Hub(S("1-1-2"), S("Right"))};
}

QByteArray FullTopology() {
    return TopologyText(FullNodes());
}

// Returned as a prvalue, which C++17 guaranteed elision allows even though QSettings, as a
// QObject, can be neither copied nor moved.
QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, S("Kelvane"), S("Tessaro KDX"));
}

// The remembered file, or nothing when none is remembered.
std::optional<QString> Remembered() {
    const QSettings settings = Store();
    const QVariant value = settings.value(S("DefaultTcf"));
    // isValid tells an absent key apart from one holding an empty string, so "never remembered"
    // compares as nullopt.
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

void Remember(const QString& path) {
    QSettings settings = Store();
    settings.setValue(S("DefaultTcf"), path);
    settings.sync();
}

// The value of `key` in `section` of an INI text, or nothing when either is missing.
std::optional<QString> IniValue(const QByteArray& text, const QString& section,
                                const QString& key) {
    // Only keys after the matching header, and before the next header, count.
    bool inSection = false;
    for (const QByteArray& raw : text.split('\n')) {
        // trimmed also removes the carriage return left by CRLF line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            // Every header line resets inSection, including headers of other sections.
            inSection = line == u'[' + section + u']';
        } else if (inSection && line.startsWith(key + u'=')) {
            // For the line "Count=4" and the key Count this returns "4". Only the first match is
            // returned. Because the key must be followed directly by "=", "CountX=" does not
            // match, and a key written as "Count = 4" is not found.
            return line.mid(key.size() + 1);
        }
    }
    return std::nullopt;
}

// Section names in file order, with duplicates kept, so the tests can check both the order and the
// number of sections.
QStringList Sections(const QByteArray& text) {
    QStringList sections;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.push_back(line.mid(1, line.size() - 2));
        }
    }
    return sections;
}

// Every file name in the working directory.
QStringList WorkingFolder() {
    // Hidden entries are included so that a leftover temporary file would show up. Sorting by name
    // makes two listings comparable.
    return QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                     QDir::Name);
}

class TopologyCommandsTest : public ::testing::Test {
protected:
    // Only the bench is set here. Each test calls Start itself, after preparing files or settings.
    void SetUp() override { ASSERT_FALSE(UseBench(SmallBench()).isEmpty()); }

    // Starts the sheet with `file` loaded through the Load command.
    void StartWithLoaded(const QString& file) {
        ASSERT_TRUE(f.Start());
        // The queued answer is used by the next file dialog; an empty queue makes a dialog count
        // as cancelled.
        f.window.fileAnswers.push_back(file);
        ASSERT_EQ(f.sheet->OnTopologyLoad(), CSheet::LoadResult::Loaded);
        // Clear drops the load's messages and status lines, so assertions see only what follows.
        f.window.Clear();
    }

    SheetFixture f;
};

TEST_F(TopologyCommandsTest, SaveRefusesTheFirstIncompleteHub) {
    ASSERT_TRUE(f.Start());
    // The label edit gives 1-1-2 the name that the error message later uses.
    f.sheet->OnTvnEndlabeleditConfigTree(f.Item(S("1-1-2")), S("Right Port"), false);
    // Marks the hub incomplete directly in the data singleton, which the save check reads.
    CTCFData::Instance().Item(f.Node(S("1-1-2"))).configComplete = false;
    // An answer is queued even though the dialog should never open, so if the check failed the
    // save would go ahead and be caught.
    f.window.fileAnswers.push_back(Here("refused.tcf"));
    const QStringList before = WorkingFolder();

    EXPECT_EQ(f.sheet->OnTopologySave(), CSheet::SaveResult::Incomplete);
    ASSERT_EQ(f.window.MessageTexts(),
              QStringList({S("Configuration Error\nPlease fill all required information of node "
                             "Right Port")}));
    EXPECT_EQ(f.window.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(f.window.messages[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(f.window.fileRequests.empty()) << "the check comes before the dialog";
    // A refused save creates no file and remembers no path.
    EXPECT_EQ(WorkingFolder(), before);
    EXPECT_EQ(Remembered(), std::nullopt);

    // With two incomplete hubs, the first in table order is named, once.
    f.window.Clear();
    // 1-1-1 comes before 1-1-2 in the table, so its name, still the default "Aster", is reported,
    // and only once.
    CTCFData::Instance().Item(f.Node(S("1-1-1"))).configComplete = false;
    EXPECT_EQ(f.sheet->OnTopologySave(), CSheet::SaveResult::Incomplete);
    EXPECT_EQ(f.window.MessageTexts(),
              QStringList({S("Configuration Error\nPlease fill all required information of node "
                             "Aster")}));
}

// Only hubs are checked for completeness. An incomplete controller or device still saves.
TEST_F(TopologyCommandsTest, IncompleteNodeOfANonHubDoesNotBlockSave) {
    ASSERT_TRUE(f.Start());
    CTCFData::Instance().Item(f.Node(S("1-1-1-1"))).configComplete = false;
    CTCFData::Instance().Item(f.Node(S("1-1"))).configComplete = false;
    f.window.fileAnswers.push_back(Here("saved.tcf"));
    EXPECT_EQ(f.sheet->OnTopologySave(), CSheet::SaveResult::Saved);
    EXPECT_TRUE(f.window.messages.empty());
    EXPECT_TRUE(QFileInfo::exists(Here("saved.tcf")));
}

TEST_F(TopologyCommandsTest, SaveWritesRemembersReloadsAndTheNextStartUsesIt) {
    ASSERT_TRUE(f.Start());
    f.window.Clear();
    const QString path = Here("first.tcf");
    // An older file of that name is replaced whole, not merged into.
    ASSERT_TRUE(WriteBytes(path, "[Junk]\r\nX=1\r\n[1-1-1]\r\nSERALPHA=OLD\r\n"));
    f.window.fileAnswers.push_back(path);

    EXPECT_EQ(f.sheet->OnTopologySave(), CSheet::SaveResult::Saved);

    // Exactly one Save dialog is shown, with the default name "NewTopology", a tcf filter and an
    // overwrite prompt.
    ASSERT_EQ(f.window.fileRequests.size(), 1U);
    const FileDialogRequest& dialog = f.window.fileRequests[0];
    EXPECT_EQ(dialog.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialog.defaultName, S("NewTopology"));
    EXPECT_EQ(dialog.defaultExtension, S("tcf"));
    EXPECT_EQ(dialog.filters, QStringList({S("TopologyConfig File (*.tcf)")}));
    EXPECT_TRUE(dialog.confirmOverwrite);

    const QByteArray text = ReadBytes(path);
    EXPECT_TRUE(text.startsWith("[Header]")) << text.toStdString();
    // Nodes in the order the walk made them (position order).
    EXPECT_EQ(Sections(text),
              QStringList({S("Header"), S("1-1"), S("1-1-1"), S("1-1-2"), S("1-1-1-1")}));
    // Start-up accepts only "2.0", so the version must be written in exactly that form.
    EXPECT_EQ(IniValue(text, S("Header"), S("Version")), S("2.0"));
    EXPECT_EQ(IniValue(text, S("Header"), S("Count")), S("4"));
    // Hubs are written with ISHUB 1 and the device behind the Aster with 0.
    EXPECT_EQ(IniValue(text, S("1-1-1"), S("ISHUB")), S("1"));
    EXPECT_EQ(IniValue(text, S("1-1-2"), S("ISHUB")), S("1"));
    EXPECT_EQ(IniValue(text, S("1-1-1-1"), S("ISHUB")), S("0"));
    EXPECT_EQ(IniValue(text, S("1-1-1"), S("SERALPHA")), std::nullopt);

    // A successful save remembers the path, makes the file current and reloads it, which clears
    // the old topology.
    EXPECT_EQ(Remembered(), path);
    EXPECT_TRUE(f.sheet->IsTopologySaved());
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), path);
    EXPECT_EQ(f.window.StatusTexts(), QStringList({S("Cleared existing topology information")}));
    EXPECT_TRUE(f.window.messages.empty());
    // The reloaded nodes know their hubs now: no hub is new any more.
    EXPECT_EQ(f.Record(S("1-1-1"))->GetTopoLogy(), kTopologyNoOperation);
    EXPECT_EQ(f.Record(S("1-1-2"))->GetTopoLogy(), kTopologyNoOperation);

    // The next start-up (the runner, in this sandbox) loads the remembered file.
    f.Close();
    // The runner starts with the settings this test just wrote. Its tree must show no load error
    // and no changed hubs.
    const CliResult next = RunCli({S("tree")});
    ASSERT_TRUE(next.finished);
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_FALSE(next.out.contains(S("Error loading last saved topology")))
        << next.out.toStdString();
    EXPECT_FALSE(next.out.contains(S("Topoloy changed"))) << next.out.toStdString();
    // The exact line the runner prints for the Fennel once it is loaded from the file.
    EXPECT_TRUE(next.out.contains(S("[1-1-2] type=2 state=2"))) << next.out.toStdString();
}

TEST_F(TopologyCommandsTest, SaveWritesOnlyAttachedNodesButCountsAll) {
    const QString loaded = Here("loaded.tcf");
    std::vector<TopologyNode> nodes = FullNodes();
    // Two nodes that are not on the bench: a hub at 1-1-9 and a second controller at 1-2.
    nodes.push_back(TopologyNode::Hub(S("1-1-9"), S("Unplugged"), kMemoryOtp));
    nodes.push_back(TopologyNode::Controller(S("1-2")));
    const QByteArray original = TopologyText(nodes);
    ASSERT_TRUE(WriteBytes(loaded, original));
    StartWithLoaded(loaded);
    // All six nodes of the file are held in memory, attached or not.
    ASSERT_EQ(CTCFData::Instance().Count(), 6);

    const QString saved = Here("saved.tcf");
    f.window.fileAnswers.push_back(saved);
    EXPECT_EQ(f.sheet->OnTopologySave(), CSheet::SaveResult::Saved);
    const QByteArray text = ReadBytes(saved);
    // Only the four attached positions get sections, here in table order with 1-1-1-1 before
    // 1-1-2, unlike the fresh enumeration above.
    EXPECT_EQ(Sections(text),
              QStringList({S("Header"), S("1-1"), S("1-1-1"), S("1-1-1-1"), S("1-1-2")}));
    // Count still covers all six nodes in memory.
    EXPECT_EQ(IniValue(text, S("Header"), S("Count")), S("6"));
    EXPECT_EQ(IniValue(text, S("1-1-1"), S("UINAME")), S("Left"));
    EXPECT_EQ(IniValue(text, S("1-1-1"), S("MEMTYPE")), S("2"));
    // The loaded file is left untouched; only the new target is written.
    EXPECT_EQ(ReadBytes(loaded), original);
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), saved);
}

TEST_F(TopologyCommandsTest, LoadShowsTheLabelsAndLeavesTheRememberedFileAlone) {
    const QString other = Here("other.tcf");
    // Remembers a different path first, so the test can show that Load does not overwrite it.
    Remember(other);
    const QString file = Here("full.tcf");
    ASSERT_TRUE(WriteBytes(file, FullTopology()));
    ASSERT_TRUE(f.Start());
    f.window.Clear();
    f.window.fileAnswers.push_back(file);

    EXPECT_EQ(f.sheet->OnTopologyLoad(), CSheet::LoadResult::Loaded);
    ASSERT_EQ(f.window.fileRequests.size(), 1U);
    const FileDialogRequest& dialog = f.window.fileRequests[0];
    EXPECT_EQ(dialog.kind, FileDialogRequest::Kind::Open);
    // The dialog title and filters are matched verbatim.
    EXPECT_EQ(dialog.title, S("Load Tolopology Config File"));
    EXPECT_EQ(dialog.filters, QStringList({S("Tolopoly Config (*.tcf)"), S("All Files (*.*)")}));
    EXPECT_EQ(dialog.defaultExtension, S("tcf"));

    EXPECT_TRUE(f.sheet->IsTopologySaved());
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), file);
    EXPECT_EQ(f.window.StatusTexts(), QStringList({S("Cleared existing topology information")}));
    EXPECT_EQ(f.Item(S("1-1-1"))->Text(), S("Left"));
    EXPECT_EQ(f.Item(S("1-1-2"))->Text(), S("Right"));
    // The SPI operation from the file puts 1-1-1 into the with-operation state.
    EXPECT_EQ(f.Record(S("1-1-1"))->GetTopoLogy(), kTopologyWithOperation);
    EXPECT_EQ(Remembered(), other);
}

// Files Load refuses before touching anything.
struct IncompatibleCase {
    const char* name;
    // A null array means no file is written, so the dialog's answer points at nothing.
    QByteArray content; // null: the file does not exist
};

void PrintTo(const IncompatibleCase& c, std::ostream* out) {
    *out << c.name;
}

// Deriving from the fixture gives each case the same bench SetUp.
class IncompatibleLoadTest : public TopologyCommandsTest,
                             public ::testing::WithParamInterface<IncompatibleCase> {};

TEST_P(IncompatibleLoadTest, LoadChangesNothing) {
    const QString good = Here("good.tcf");
    ASSERT_TRUE(WriteBytes(good, FullTopology()));
    StartWithLoaded(good);
    const QString bad = Here("bad.tcf");
    if (!GetParam().content.isNull()) {
        ASSERT_TRUE(WriteBytes(bad, GetParam().content));
    }
    // The record pointer and the count are kept, so the checks below can show that nothing was
    // enumerated again.
    CDeviceData* recordBefore = f.Record(S("1-1-1"));
    const int countBefore = CTCFData::Instance().Count();
    f.window.fileAnswers.push_back(bad);

    // An incompatible file is refused with an information box. No status line, topology or label
    // changes.
    EXPECT_EQ(f.sheet->OnTopologyLoad(), CSheet::LoadResult::Incompatible);
    ASSERT_EQ(f.window.MessageTexts(),
              QStringList({S("TCF file is not compatible with current version of Tool")}));
    EXPECT_EQ(f.window.messages[0].icon, MessageIcon::Information);
    EXPECT_TRUE(f.window.status.empty());
    EXPECT_TRUE(f.sheet->IsTopologySaved());
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), good);
    // The same pointer means the record was not rebuilt.
    EXPECT_EQ(f.Record(S("1-1-1")), recordBefore) << "no re-enumeration";
    EXPECT_EQ(CTCFData::Instance().Count(), countBefore);
    EXPECT_EQ(f.Item(S("1-1-1"))->Text(), S("Left"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, IncompatibleLoadTest,
    ::testing::Values(
        IncompatibleCase{"Version200", TopologyText({TopologyNode::Hub(S("1-1-1"))}, "2.00")},
        IncompatibleCase{"Version21", TopologyText({TopologyNode::Hub(S("1-1-1"))}, "2.1")},
        IncompatibleCase{"NoVersion", TopologyText({TopologyNode::Hub(S("1-1-1"))}, nullptr)},
        IncompatibleCase{"Missing", QByteArray()}),
    [](const ::testing::TestParamInfo<IncompatibleCase>& param) {
        return std::string(param.param.name);
    });

// A compatible header with no nodes fails the load. Unlike an incompatible file, this drops the
// old topology and enumerates defaults, yet the current file stays the good one.
TEST_F(TopologyCommandsTest, FailedLoadEnumeratesDefaultsAndKeepsTheFileInUse) {
    const QString good = Here("good.tcf");
    ASSERT_TRUE(WriteBytes(good, FullTopology()));
    StartWithLoaded(good);
    const QString empty = Here("empty.tcf");
    ASSERT_TRUE(WriteBytes(empty, TopologyHeader(0)));
    f.window.fileAnswers.push_back(empty);

    EXPECT_EQ(f.sheet->OnTopologyLoad(), CSheet::LoadResult::LoadFailed);
    ASSERT_EQ(f.window.MessageTexts(),
              QStringList({S("Error loading topology\nEnumerating current Topology")}));
    EXPECT_EQ(f.window.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), good);
    // The clearing line comes first, then one changed line per hub of the new enumeration.
    EXPECT_EQ(f.window.StatusTexts(),
              QStringList({S("Cleared existing topology information"), S("Topoloy changed @ 1-1-1"),
                           S("Topoloy changed @ 1-1-2")}));
    // The topology went: defaults everywhere, so the hubs are new and the labels gone.
    EXPECT_FALSE(f.sheet->IsTopologySaved());
    EXPECT_EQ(f.Item(S("1-1-1"))->Text(), S("Aster"));
    EXPECT_EQ(f.Record(S("1-1-2"))->GetTopoLogy(), kTopologyNew);
    // The four bench positions come back with default data.
    EXPECT_EQ(CTCFData::Instance().Count(), 4);
}

// No answers are queued, so both dialogs count as cancelled.
TEST_F(TopologyCommandsTest, CancelledDialogsChangeNothing) {
    const QString good = Here("good.tcf");
    ASSERT_TRUE(WriteBytes(good, FullTopology()));
    StartWithLoaded(good);
    CDeviceData* recordBefore = f.Record(S("1-1-2"));
    const QStringList folderBefore = WorkingFolder();

    EXPECT_EQ(f.sheet->OnTopologyLoad(), CSheet::LoadResult::Cancelled);
    EXPECT_EQ(f.sheet->OnTopologySave(), CSheet::SaveResult::Cancelled);

    // Both dialogs were still shown, one each.
    EXPECT_EQ(f.window.fileRequests.size(), 2U);
    EXPECT_TRUE(f.window.messages.empty());
    EXPECT_TRUE(f.window.status.empty());
    EXPECT_EQ(f.Record(S("1-1-2")), recordBefore);
    EXPECT_TRUE(f.sheet->IsTopologySaved());
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), good);
    EXPECT_EQ(WorkingFolder(), folderBefore);
    // StartWithLoaded went through Load, which remembers nothing, and the cancelled save added
    // nothing.
    EXPECT_EQ(Remembered(), std::nullopt);
}

TEST_F(TopologyCommandsTest, NewStartsFromDefaultsAndKeepsTheFileInUse) {
    const QString good = Here("good.tcf");
    ASSERT_TRUE(WriteBytes(good, FullTopology()));
    StartWithLoaded(good);

    // OnTopologyView is the New command: it drops the labels and memory types and enumerates
    // defaults.
    f.sheet->OnTopologyView();

    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), good);
    EXPECT_EQ(CTCFData::Instance().Count(), 4);
    EXPECT_EQ(CTCFData::Instance().GetUILabel(f.Node(S("1-1-1"))), QString());
    EXPECT_EQ(CTCFData::Instance().GetMemoryType(f.Node(S("1-1-1"))), kMemoryNone);
    EXPECT_EQ(f.Item(S("1-1-1"))->Text(), S("Aster"));
    EXPECT_EQ(f.Record(S("1-1-1"))->GetTopoLogy(), kTopologyNew);
    EXPECT_EQ(f.window.StatusTexts(),
              QStringList({S("Topoloy changed @ 1-1-1"), S("Topoloy changed @ 1-1-2")}));
    // New does not touch the file on disk, which keeps its labels and operations.
    EXPECT_EQ(ReadBytes(good), FullTopology());
}

// Save with nothing attached writes the header alone; whether the file then reloads depends on
// the nodes in memory.
TEST(TopologySaveWithoutDevicesTest, LoadedNodesAreCountedAndTheFileReloads) {
    // A bench with nothing attached, so a save finds no nodes to write sections for.
    ASSERT_FALSE(UseBench(SimBenchJson(0).ToJson()).isEmpty());
    const QString loaded = Here("loaded.tcf");
    ASSERT_TRUE(WriteBytes(loaded, FullTopology()));
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    // The four nodes of the file sit in memory even though none is attached.
    ASSERT_EQ(f.sheet->LoadTopologyFile(loaded), CSheet::LoadResult::Loaded);

    const QString saved = Here("saved.tcf");
    EXPECT_EQ(f.sheet->SaveTopologyFile(saved), CSheet::SaveResult::Saved);
    const QByteArray text = ReadBytes(saved);
    // Only the header is written, yet Count 4 counts the nodes in memory, so reloading the file
    // succeeds.
    EXPECT_EQ(Sections(text), QStringList({S("Header")}));
    EXPECT_EQ(IniValue(text, S("Header"), S("Count")), S("4"));
    EXPECT_TRUE(f.sheet->IsTopologySaved());
}

TEST(TopologySaveWithoutDevicesTest, NoNodesAtAllFailsTheReloadButIsRemembered) {
    ASSERT_FALSE(UseBench(SimBenchJson(0).ToJson()).isEmpty());
    SheetFixture f;
    ASSERT_TRUE(f.Start());
    f.window.Clear();
    const QString saved = Here("saved.tcf");
    f.window.fileAnswers.push_back(saved);

    // The file is written and remembered, then its reload fails because it counts no nodes.
    EXPECT_EQ(f.sheet->OnTopologySave(), CSheet::SaveResult::ReloadFailed);
    ASSERT_EQ(f.window.MessageTexts(),
              QStringList({S("Error using topology\nEnumerating New Topology")}));
    EXPECT_EQ(f.window.messages[0].icon, MessageIcon::Information);
    EXPECT_FALSE(f.sheet->IsTopologySaved());
    EXPECT_TRUE(f.sheet->GetCurrentTopologyFile().isEmpty());
    EXPECT_EQ(f.window.StatusTexts(), QStringList({S("Cleared existing topology information")}));
    // After the failed reload the tree holds only its root.
    EXPECT_EQ(f.TreeLines(), QStringList({S("My Computer")}));
    EXPECT_EQ(IniValue(ReadBytes(saved), S("Header"), S("Count")), S("0"));
    EXPECT_EQ(Remembered(), saved);

    // So the next start-up cannot load what it remembers.
    f.Close();
    const CliResult next = RunCli({S("tree")});
    ASSERT_TRUE(next.finished);
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    // The next start-up fails to load the remembered file and enumerates the empty bench.
    EXPECT_TRUE(next.out.startsWith(S("Error loading last saved topology\n"
                                      "Enumeration current topology to configure\n")))
        << next.out.toStdString();
}

// Targets a save cannot write to.
struct UnwritableCase {
    const char* name;
    const char* target; // relative to the working directory
    // Created before the save, so the save's target is an existing folder.
    bool makeDirectory; // the target is an existing folder
};

void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableSaveTest : public TopologyCommandsTest,
                           public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableSaveTest, FailedWriteKeepsTheTopologyInMemoryAndTheOldFile) {
    const UnwritableCase& c = GetParam();
    ASSERT_TRUE(f.Start());
    const QString good = Here("good.tcf");
    // SaveTopologyFile skips the dialog but still remembers the path, as the check against good
    // below shows.
    ASSERT_EQ(f.sheet->SaveTopologyFile(good), CSheet::SaveResult::Saved);
    const QByteArray goodText = ReadBytes(good);
    // An unsaved change the failed save must not lose.
    f.sheet->OnTvnEndlabeleditConfigTree(f.Item(S("1-1-1")), S("Changed"), false);
    CDeviceData* recordBefore = f.Record(S("1-1-1"));
    const QString target = Here(c.target);
    if (c.makeDirectory) {
        ASSERT_TRUE(QDir().mkpath(target));
    }
    // Taken after the folder is made, so the folder itself counts as already there.
    const QStringList folderBefore = WorkingFolder();
    f.window.Clear();
    f.window.fileAnswers.push_back(target);

    EXPECT_EQ(f.sheet->OnTopologySave(), CSheet::SaveResult::WriteFailed);

    ASSERT_EQ(f.window.messages.size(), 1U);
    EXPECT_FALSE(f.window.messages[0].text.isEmpty());
    EXPECT_FALSE(f.sheet->IsTopologySaved());
    // The current and remembered files stay the good one, whose bytes are unchanged.
    EXPECT_EQ(f.sheet->GetCurrentTopologyFile(), good);
    EXPECT_EQ(Remembered(), good);
    EXPECT_EQ(ReadBytes(good), goodText);
    EXPECT_EQ(WorkingFolder(), folderBefore) << "nothing written, nothing left behind";
    if (c.makeDirectory) {
        // Nothing was written inside the target folder either.
        EXPECT_TRUE(QDir(target).isEmpty());
    }
    // The topology and the tree are as they were, change included.
    EXPECT_EQ(f.Record(S("1-1-1")), recordBefore);
    EXPECT_EQ(f.Item(S("1-1-1"))->Text(), S("Changed"));
    EXPECT_EQ(CTCFData::Instance().GetUILabel(f.Node(S("1-1-1"))), S("Changed"));
    EXPECT_TRUE(f.window.status.empty());

    // Saving to a good place afterwards writes the change.
    const QString retry = Here("retry.tcf");
    // The retry writes the label change, showing that the failed save lost nothing.
    EXPECT_EQ(f.sheet->SaveTopologyFile(retry), CSheet::SaveResult::Saved);
    EXPECT_EQ(IniValue(ReadBytes(retry), S("1-1-1"), S("UINAME")), S("Changed"));
}

// Cases: a parent folder that does not exist, and a target that is an existing directory.
INSTANTIATE_TEST_SUITE_P(Targets, UnwritableSaveTest,
                         ::testing::Values(UnwritableCase{"MissingFolder", "nowhere/new.tcf",
                                                          false},
                                           UnwritableCase{"Directory", "folder.tcf", true}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(TopologyCommandsTest, EditedLabelsAreSavedAsUiName) {
    ASSERT_TRUE(f.Start());
    struct LabelCase {
        const char* topology;
        const char* text;
        bool cancelled;
        const char* shown; // the item's text afterwards
        const char* saved; // UINAME in the file
    };
    // The rows run in order on the same sheet, so the cancelled row for 1-1-1 sees what the empty
    // row left.
    const LabelCase cases[] = {
        {"1-1", "Bench A", false, "Bench A", "Bench A"}, // the first node of the list
        {"1-1-2", "Right Port", false, "Right Port", "Right Port"},
        {"1-1-1-1", "Keys", false, "Keys", "Keys"}, // not a hub
        {"1-1-1", "", false, "Aster", ""},          // empty: the old label stays
        {"1-1-1", "Ignored", true, "Aster", ""},    // cancelled
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(
            f.sheet->OnTvnEndlabeleditConfigTree(f.Item(S(c.topology)), S(c.text), c.cancelled), 0);
        EXPECT_EQ(f.Item(S(c.topology))->Text(), S(c.shown)) << c.topology << " " << c.text;
        // The record's port name follows what the tree shows.
        EXPECT_EQ(f.Record(S(c.topology))->GetPortName(), S(c.shown)) << c.topology;
    }
    // The "first node of the list" row is valid only while 1-1 is node 0.
    ASSERT_EQ(f.Node(S("1-1")), 0);

    const QString saved = Here("labels.tcf");
    ASSERT_EQ(f.sheet->SaveTopologyFile(saved), CSheet::SaveResult::Saved);
    const QByteArray text = ReadBytes(saved);
    for (const LabelCase& c : cases) {
        // For 1-1-1 the tree shows "Aster" but UINAME is empty: the default board name is not
        // written as a label.
        EXPECT_EQ(IniValue(text, S(c.topology), S("UINAME")), S(c.saved)) << c.topology;
    }
    // After the reload the tree shows the saved labels.
    for (const LabelCase& c : cases) {
        // The save reloads the file, and the tree afterwards shows the same texts as before it.
        EXPECT_EQ(f.Item(S(c.topology))->Text(), S(c.shown)) << c.topology;
    }
}

TEST_F(TopologyCommandsTest, LabelEditingFollowsThePage) {
    const QString good = Here("good.tcf");
    ASSERT_TRUE(WriteBytes(good, FullTopology()));
    StartWithLoaded(good);
    TopologyTreeModel& tree = f.sheet->GetTreeCtrl();
    int editRequests = 0;
    // Counts the signal the tree emits to start editing a label.
    QObject::connect(&tree, &TopologyTreeModel::LabelEditRequested,
                     [&](const QModelIndex&) { ++editRequests; });

    // Nothing selected: the double click is consumed.
    EXPECT_EQ(f.sheet->OnNMDblclkVelmoraTree(), 1);
    EXPECT_EQ(editRequests, 0);

    const int updates = f.window.cfgUpdates;
    f.sheet->SelectTreeItem(f.Item(S("1-1-2")));
    EXPECT_EQ(f.sheet->SelectedDevice(), f.Record(S("1-1-2")));
    // Each selection adds exactly one configuration update.
    EXPECT_EQ(f.window.cfgUpdates, updates + 1);
    EXPECT_TRUE(f.sheet->OnTvnBeginlabeleditConfigTree());
    // On the configuration page a double click returns 0 and asks for one edit of the selected
    // item.
    EXPECT_EQ(f.sheet->OnNMDblclkVelmoraTree(), 0);
    EXPECT_EQ(editRequests, 1);

    // On the execution page a double click neither edits nor expands.
    ASSERT_TRUE(f.sheet->RequestActivePage(kProgrammerPage));
    const bool expanded = f.Item(S("1-1-2"))->IsExpanded();
    // On the execution page, editing is refused and the double click is consumed without expanding
    // or collapsing the item.
    EXPECT_FALSE(f.sheet->OnTvnBeginlabeleditConfigTree());
    EXPECT_EQ(f.sheet->OnNMDblclkVelmoraTree(), 1);
    EXPECT_EQ(editRequests, 1);
    EXPECT_EQ(f.Item(S("1-1-2"))->IsExpanded(), expanded);

    // Selecting the root leaves no record selected.
    f.sheet->SelectTreeItem(tree.FirstRootItem());
    // The root has no record, so nothing is selected, but the selection still counts as one
    // update.
    EXPECT_EQ(f.sheet->SelectedDevice(), nullptr);
    EXPECT_EQ(f.window.cfgUpdates, updates + 2);
}

// A window whose message boxes run the event loop while they are up, as a modal box does.
class ModalMessageWindow : public RecordingWindow {
public:
    // Records the message, then delivers queued and posted events before returning, so events
    // posted earlier arrive while the box is up.
    MessageAnswer ShowMessage(const MessageRequest& request) override {
        const MessageAnswer answer = RecordingWindow::ShowMessage(request);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        return answer;
    }
};

// A device event handled while the failed load's message box is up finds the old records
// gone: it must not reach them through the record table.
TEST(TopologyLoadEventsTest, EventDuringTheLoadFailureMessageFindsNoStaleRecord) {
    ASSERT_FALSE(UseBench(SmallBench()).isEmpty());
    const QString good = Here("good.tcf");
    const QString empty = Here("empty.tcf");
    ASSERT_TRUE(WriteBytes(good, FullTopology()));
    ASSERT_TRUE(WriteBytes(empty, TopologyHeader(0)));
    // A core application must exist before the sheet runs any event processing.
    EnsureCoreApplication();
    ModalMessageWindow window;
    CSheet sheet(window);
    ASSERT_TRUE(sheet.OnInitDialog());
    ASSERT_EQ(sheet.LoadTopologyFile(good), CSheet::LoadResult::Loaded);
    window.Clear();

    // A status change of the Fennel (1-1-2, position 2), as the library posts it.
    const QString path = kFennel.Path();
    // The notifier only posts the event. It is delivered later, once events are processed, here
    // inside the failure message.
    ASSERT_TRUE(DeviceStatusNotifier(MakeStatusBlock(path, hubabi::kStatusProgramming),
                                     hubabi::kEventStatusChanged));

    // The failed load shows its message box, during which the posted status event is delivered.
    EXPECT_EQ(sheet.LoadTopologyFile(empty), CSheet::LoadResult::LoadFailed);
    EXPECT_EQ(window.MessageTexts(),
              QStringList({S("Error loading topology\nEnumerating current Topology")}));
    // No "Status of" line means the event delivered during the box reached no record.
    for (const QString& line : window.StatusTexts()) {
        EXPECT_FALSE(line.startsWith(S("Status of"))) << line.toStdString();
    }
    // The tree was rebuilt afterwards and events reach the new records again.
    ASSERT_TRUE(DeviceStatusNotifier(MakeStatusBlock(path, hubabi::kStatusProgramming),
                                     hubabi::kEventStatusChanged));
    // A second event, after the rebuild, must produce a status line, which shows that events reach
    // the new records.
    EXPECT_TRUE(PumpUntil([&] { return !window.StatusTexts().filter(S("Status of")).isEmpty(); }));
    // Without the fixture, the test must shut the sheet down itself.
    sheet.OnDestroy();
}

} // namespace
