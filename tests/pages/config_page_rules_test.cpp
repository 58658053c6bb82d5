// The configuration page's rules: which controls a node's settings leave usable, whether the
// node counts as complete, and what the page shows for items that are not hubs.
#include "page_bench.h"
#include "pages/config_page_model.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using pagetest::PageBench;

// Groups of controls that the rules enable together.
const std::set<int> kPart = {ConfigPageModel::kSettingsGroup, ConfigPageModel::kPartLabel,
                             ConfigPageModel::kPartList};
// Added to kPart for every recognized part type in the table; with kPartNotRecognized only kPart
// stays usable.
const std::set<int> kMemory = {ConfigPageModel::kMemoryLabel, ConfigPageModel::kMemoryList};
// In the table these come with kMemory unless the memory type is kMemoryNone, which stops at the
// part and memory controls.
const std::set<int> kOperation = {ConfigPageModel::kOperationLabel, ConfigPageModel::kProgramCheck,
                                  ConfigPageModel::kVerifyCheck};
// Usable whenever program or verify is checked. NoOperationChosenIsIncomplete has both off and
// leaves the file controls off, though a file is set.
const std::set<int> kFile = {ConfigPageModel::kFileLabel, ConfigPageModel::kFileBox,
                             ConfigPageModel::kBrowseButton};
// In the table the list is usable only for Fennel nodes with OTP or SPI Partial (CFG) memory and
// program checked. Verify alone or an Aster-family part keeps it off.
const std::set<int> kSerialList = {ConfigPageModel::kSerialTypeLabel,
                                   ConfigPageModel::kSerialTypeList};
// Shown for a scheme serial type (Dec or Hex) whose parameters are not yet set. This holds even
// when the serial type list itself is off, as in VerifyOnlyShowsSchemeEditsWithListOff.
const std::set<int> kSerialEdits = {ConfigPageModel::kPrefixLabel, ConfigPageModel::kStartLabel,
                                    ConfigPageModel::kMaxLabel,    ConfigPageModel::kIncrementLabel,
                                    ConfigPageModel::kPrefixEdit,  ConfigPageModel::kStartEdit,
                                    ConfigPageModel::kMaxEdit,     ConfigPageModel::kIncrementEdit,
                                    ConfigPageModel::kSetButton,   ConfigPageModel::kResetButton};
// Once serialParamsSet is true the scheme's edits and Set go off and only Reset stays, as
// OtpSchemeSetIsCompleteWithoutFile expects.
const std::set<int> kResetOnly = {ConfigPageModel::kResetButton};

// Merges groups into one expected set. std::set drops duplicates, so a control named in two groups
// counts once, and Union({kPart, kMemory}) holds five ids.
std::set<int> Union(std::initializer_list<std::set<int>> groups) {
    std::set<int> all;
    for (const auto& group : groups) {
        all.insert(group.begin(), group.end());
    }
    return all;
}

// One table row: the node fields written before the rules run, the exact set of settings controls
// expected to be enabled, and the expected configComplete.
struct NodeCase {
    // Also becomes the test's name suffix through the name generator below, so it must hold only
    // letters, digits and underscores, as gtest requires of parameter names.
    std::string name;
    PartType partType;
    MemoryType memoryType;
    bool program;
    bool verify;
    // Read with QString::fromUtf8; the "" and "   " rows check that a blank path counts like no
    // file.
    const char* file;
    SerialType serialType;
    // Copied to serialParamsSet; for scheme types it decides between kSerialEdits and kResetOnly.
    bool schemeSet;
    std::set<int> enabled;
    bool complete;
};

// gtest finds this overload by argument-dependent lookup and uses it in failure output, so a
// failing row is shown by its name instead of a byte dump.
void PrintTo(const NodeCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeSettingsTable : public ::testing::TestWithParam<NodeCase> {};

// Every row runs on the same hub node 1-1-2, so the rows differ only in the fields the table sets.
TEST_P(NodeSettingsTable, EnabledControlsAndCompleteness) {
    const NodeCase& c = GetParam();
    PageBench bench;
    // The page shows the selected node, so 1-1-2 is selected before its record is changed and the
    // rules are rerun.
    bench.Select(QStringLiteral("1-1-2"));
    // A reference into CTCFData, so the writes below change the very record ShowNodeSettings
    // reads.
    TcfItem& node = bench.Node(QStringLiteral("1-1-2"));
    node.partType = c.partType;
    node.memoryType = c.memoryType;
    node.programRequired = c.program;
    node.verify = c.verify;
    node.configFile = QString::fromUtf8(c.file);
    node.serialType = c.serialType;
    // The serial scheme values are the same in every row, so only the row's own fields can change
    // the outcome.
    node.serialAlpha = QStringLiteral("KDX");
    node.serialStart = QStringLiteral("0001");
    node.serialMax = QStringLiteral("9999");
    node.serialCurrent = QStringLiteral("0005");
    node.serialIncrement = 2;
    node.serialParamsSet = c.schemeSet;
    node.configComplete = !c.complete; // the rules must set it either way

    // Applies the enable rules and recomputes configComplete from the fields set above.
    bench.config.ShowNodeSettings();

    // Whole sets over kSettingsControls are compared, so an extra enabled control fails just as a
    // missing one does.
    EXPECT_EQ(bench.Enabled(pagetest::kSettingsControls), c.enabled);
    EXPECT_EQ(node.configComplete, c.complete);
    // Never enabled: the custom serial frame and the current value.
    for (const int id : {ConfigPageModel::kCustomSerialGroup, ConfigPageModel::kCurrentLabel,
                         ConfigPageModel::kCurrentBox}) {
        // The id is streamed so that a failure names the control.
        EXPECT_FALSE(bench.Control(id).enabled) << id;
    }
}

// Nodes of the Fennel hub at 1-1-2, from the simplest to the serial schemes.
INSTANTIATE_TEST_SUITE_P(
    ConfigPage, NodeSettingsTable,
    ::testing::Values(
        NodeCase{"NotRecognizedIsCompleteWithOnlyThePartNumber", kPartNotRecognized, kMemoryOtp,
                 true, true, "f.cfg", kSerialSchemeDec, false, kPart, true},
        NodeCase{"MemoryNoneIsComplete", kPartFennel, kMemoryNone, true, false, "", kSerialNone,
                 false, Union({kPart, kMemory}), true},
        NodeCase{"NoOperationChosenIsIncomplete", kPartFennel, kMemorySpiPartialCfg, false, false,
                 "f.cfg", kSerialNone, false, Union({kPart, kMemory, kOperation}), false},
        NodeCase{"SpiWithBlankFileIsIncomplete", kPartAsterFamily, kMemorySpi, true, false, "   ",
                 kSerialNone, false, Union({kPart, kMemory, kOperation, kFile}), false},
        NodeCase{"SpiWithFileIsComplete", kPartAsterFamily, kMemorySpi, true, false, "/x/a.bin",
                 kSerialNone, false, Union({kPart, kMemory, kOperation, kFile}), true},
        NodeCase{"SpiCopyWithFileAndUuidTypeIsComplete", kPartFennel, kMemorySpiCopyFromOtp, false,
                 true, "/x/fw.bin", kSerialCopyUuid, false,
                 Union({kPart, kMemory, kOperation, kFile}), true},
        NodeCase{"OtpSchemeToEnterIsIncomplete", kPartFennel, kMemoryOtp, true, false, "",
                 kSerialSchemeDec, false,
                 Union({kPart, kMemory, kOperation, kFile, kSerialList, kSerialEdits}), false},
        NodeCase{"OtpSchemeSetIsCompleteWithoutFile", kPartFennel, kMemoryOtp, true, false, "",
                 kSerialSchemeDec, true,
                 Union({kPart, kMemory, kOperation, kFile, kSerialList, kResetOnly}), true},
        NodeCase{"AsterOtpKeepsSerialListOffAndIsCompleteWithFile", kPartAsterFamily, kMemoryOtp,
                 true, false, "/x/a.bin", kSerialNone, false,
                 Union({kPart, kMemory, kOperation, kFile}), true},
        NodeCase{"AsterOtpWithoutFileIsIncomplete", kPartAsterFamily, kMemoryOtp, true, false, "",
                 kSerialNone, false, Union({kPart, kMemory, kOperation, kFile}), false},
        NodeCase{"VerifyOnlyShowsSchemeEditsWithListOff", kPartFennel, kMemorySpiPartialCfg, false,
                 true, "f.cfg", kSerialSchemeHex, false,
                 Union({kPart, kMemory, kOperation, kFile, kSerialEdits}), false},
        NodeCase{"PartialCfgUuidWithoutFileIsIncomplete", kPartFennel, kMemorySpiPartialCfg, true,
                 false, "", kSerialCopyUuid, false,
                 Union({kPart, kMemory, kOperation, kFile, kSerialList}), false},
        NodeCase{"PartialCfgUuidWithFileIsComplete", kPartFennel, kMemorySpiPartialCfg, true, false,
                 "/x/f.cfg", kSerialCopyUuid, false,
                 Union({kPart, kMemory, kOperation, kFile, kSerialList}), true}),
    [](const ::testing::TestParamInfo<NodeCase>& param) { return param.param.name; });

TEST(ConfigPage, ShowsTheNodesValuesInItsControls) {
    PageBench bench;
    bench.Select(QStringLiteral("1-1-2"));
    TcfItem& node = bench.Node(QStringLiteral("1-1-2"));
    node.partType = kPartFennel;
    node.memoryType = kMemoryOtp;
    node.programRequired = true;
    node.verify = false;
    node.configFile = QStringLiteral("/x/f.cfg");
    node.serialType = kSerialSchemeHex;
    node.serialAlpha = QStringLiteral("HX");
    node.serialStart = QStringLiteral("00FE");
    node.serialMax = QStringLiteral("0FFF");
    node.serialCurrent = QStringLiteral("0100");
    node.serialIncrement = 3;
    node.serialParamsSet = true;
    // Fills the controls from the node directly, so every value checked below comes from the
    // fields just set.
    bench.config.UpdateCfgSettingUI();

    // The group title carries the part's name with spaces on each side; items that are not hubs
    // show the bare title.
    EXPECT_EQ(bench.Control(ConfigPageModel::kSettingsGroup).text,
              QStringLiteral("Configuration Settings:     Fennel     "));
    EXPECT_EQ(bench.Control(ConfigPageModel::kPartList).CurrentText(), QStringLiteral("Fennel"));
    // A Fennel part lists all five memory types in MemoryType order, 0 to 4.
    EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).items,
              QStringList({QStringLiteral("SPI Partial (CFG)"), QStringLiteral("SPI Copy from OTP"),
                           QStringLiteral("SPI"), QStringLiteral("OTP"), QStringLiteral("N/A")}));
    EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).CurrentText(), QStringLiteral("OTP"));
    // The item data is the MemoryType value: kMemoryOtp is MemoryType(3).
    EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).CurrentData(), 3);
    EXPECT_TRUE(bench.Control(ConfigPageModel::kProgramCheck).checked);
    EXPECT_FALSE(bench.Control(ConfigPageModel::kVerifyCheck).checked);
    EXPECT_EQ(bench.Control(ConfigPageModel::kFileBox).text, QStringLiteral("/x/f.cfg"));
    EXPECT_EQ(bench.Control(ConfigPageModel::kSerialTypeList).CurrentText(),
              QStringLiteral("Scheme (Hex)"));
    EXPECT_EQ(bench.Control(ConfigPageModel::kPrefixEdit).text, QStringLiteral("HX"));
    EXPECT_EQ(bench.Control(ConfigPageModel::kStartEdit).text, QStringLiteral("00FE"));
    EXPECT_EQ(bench.Control(ConfigPageModel::kMaxEdit).text, QStringLiteral("0FFF"));
    EXPECT_EQ(bench.Control(ConfigPageModel::kIncrementEdit).text, QStringLiteral("3"));
    // The current serial is the prefix followed by serialCurrent: "HX" + "0100" gives "HX0100".
    EXPECT_EQ(bench.Control(ConfigPageModel::kCurrentBox).text, QStringLiteral("HX0100"));

    // A serial type without a scheme clears the scheme's boxes; a file that is not shown
    // leaves the one-blank text.
    node.serialType = kSerialCopyUuid;
    // kSerialCopyUuid is not a scheme, and with program and verify both off the file is not shown
    // either.
    node.programRequired = false;
    node.verify = false;
    bench.config.ShowNodeSettings();
    for (const int id :
         {ConfigPageModel::kPrefixEdit, ConfigPageModel::kStartEdit, ConfigPageModel::kMaxEdit,
          ConfigPageModel::kIncrementEdit, ConfigPageModel::kCurrentBox}) {
        EXPECT_TRUE(bench.Control(id).text.isEmpty()) << id;
    }
    EXPECT_EQ(bench.Control(ConfigPageModel::kFileBox).text, QStringLiteral(" "));
    EXPECT_EQ(bench.Control(ConfigPageModel::kSerialTypeList).currentIndex, 3);
}

TEST(ConfigPage, MemoryTypeOfAnotherFamilyShowsNoSelection) {
    PageBench bench;
    bench.Select(QStringLiteral("1-1-1"));
    TcfItem& node = bench.Node(QStringLiteral("1-1-1"));
    // An Aster-family node lists only SPI, OTP and N/A.
    node.partType = kPartAsterFamily;
    // Types 0 and 1 are SPI Partial (CFG) and SPI Copy from OTP, which only the Fennel list holds,
    // so neither can be selected and the index stays -1.
    for (const int memoryType : {0, 1}) {
        node.memoryType = memoryType;
        bench.config.ShowNodeSettings();
        EXPECT_EQ(
            bench.Control(ConfigPageModel::kMemoryList).items,
            QStringList({QStringLiteral("SPI"), QStringLiteral("OTP"), QStringLiteral("N/A")}));
        EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).currentIndex, -1) << memoryType;
    }
}

TEST(ConfigPage, ItemsThatAreNotHubsShowClearedDisabledSettings) {
    PageBench bench;
    bench.Select(QStringLiteral("1-1-2"));
    // Guards the premise: the hub left the part list enabled, so the disabled state checked below
    // comes from the change of selection.
    ASSERT_TRUE(bench.Control(ConfigPageModel::kPartList).enabled);

    // "My Computer" has no record; 1-1-1-1 is a mouse; 1-1 a controller.
    for (TreeItem* item :
         {bench.sheet.GetTreeCtrl().FirstRootItem(), bench.Item(QStringLiteral("1-1-1-1")),
          bench.Item(QStringLiteral("1-1"))}) {
        // Each item is entered from the hub, so every pass starts from an enabled, filled page
        // that the new selection must clear.
        bench.sheet.SelectTreeItem(bench.Item(QStringLiteral("1-1-2")));
        bench.sheet.SelectTreeItem(item);
        EXPECT_EQ(bench.Control(ConfigPageModel::kSettingsGroup).text,
                  QStringLiteral("Configuration Settings:"));
        EXPECT_TRUE(bench.Enabled(pagetest::kSettingsControls).empty());
        // Position 2 is the one the page shows right after creation, as the creation test checks.
        EXPECT_EQ(bench.Control(ConfigPageModel::kPartList).currentIndex, 2);
        EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).CurrentText(), QStringLiteral("N/A"));
        EXPECT_EQ(bench.Control(ConfigPageModel::kFileBox).text, QStringLiteral(" "));
        EXPECT_FALSE(bench.Control(ConfigPageModel::kProgramCheck).checked);
    }
}

TEST(ConfigPage, CreationFillsTheListsAndShowsDumpOtpOnlyWithTheOption) {
    for (const bool otpDump : {false, true}) {
        // The flag reaches config.OnInitDialog and decides whether the dump OTP button is visible.
        PageBench bench(otpDump);
        EXPECT_EQ(bench.Control(ConfigPageModel::kDumpOtpButton).visible, otpDump);
        // Three entries, one for each PartType value.
        EXPECT_EQ(bench.Control(ConfigPageModel::kPartList).items.size(), 3);
        EXPECT_EQ(bench.Control(ConfigPageModel::kPartList).currentIndex, 2);
        EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).items,
                  QStringList({QStringLiteral("N/A")}));
        // Before any node is shown only N/A is listed, and its data 4 is kMemoryNone's value.
        EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).CurrentData(), 4);
        EXPECT_EQ(bench.Control(ConfigPageModel::kSerialTypeList).CurrentText(),
                  QStringLiteral("N/A"));
        // The prefix limit of 4 is also checked against the dialog template in
        // page_text_rules_test.cpp.
        EXPECT_EQ(bench.Control(ConfigPageModel::kPrefixEdit).textLimit, 4);
        EXPECT_EQ(bench.Control(ConfigPageModel::kIncrementEdit).textLimit, 2);
        EXPECT_EQ(bench.Control(ConfigPageModel::kStartEdit).textLimit, 31);
        // Before any item is selected, every settings control is off.
        EXPECT_TRUE(bench.Enabled(pagetest::kSettingsControls).empty());
    }
}

} // namespace
