// The configuration page's handlers: what each writes into the node, when it marks the
// topology unsaved, the browse dialog and the serial Set and Reset with their messages.
#include "app/command_line.h"
#include "page_bench.h"
#include "pages/config_page_model.h"
#include "tests/support/qt_print.h"
#include "topology/serial_scheme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using pagetest::PageBench;

// The Fennel hub at 1-1-2, selected, with a complete OTP node and a set scheme; the topology
// counts as saved.
class ConfigHandlers : public ::testing::Test {
protected:
    // Selects the Fennel hub at 1-1-2 and fills its node. The saved flag comes last, so every test
    // starts from a saved topology, and any false from saved() afterwards comes from the handler
    // under test.
    void SetUp() override {
        bench.Select(QStringLiteral("1-1-2"));
        TcfItem& n = node();
        n.partType = kPartFennel;
        n.memoryType = kMemoryOtp;
        n.programRequired = true;
        n.verify = true;
        n.configFile = QStringLiteral("/x/f.cfg");
        n.serialType = kSerialSchemeDec;
        n.serialAlpha = QStringLiteral("KDX");
        n.serialStart = QStringLiteral("0001");
        n.serialMax = QStringLiteral("9999");
        n.serialCurrent = QStringLiteral("0007");
        n.serialIncrement = 1;
        n.serialParamsSet = true;
        // Shows the node once it is complete, so the controls the tests read start from these
        // values.
        bench.config.ShowNodeSettings();
        bench.sheet.SetTopologySaved(true);
    }
    // A reference into the bench's node, so the values written in SetUp are the ones the handlers
    // read and change.
    TcfItem& node() { return bench.Node(QStringLiteral("1-1-2")); }
    bool saved() const { return bench.sheet.IsTopologySaved(); }

    PageBench bench;
};

TEST_F(ConfigHandlers, PartNumberResetsTheMemoryTypeAndKeepsTheRest) {
    // Index 0 is the part the node already has. Choosing it again must leave the saved flag and
    // the memory type alone.
    bench.config.OnCbnSelchangeComboParttype(0); // the same part: nothing happens
    EXPECT_TRUE(saved());
    EXPECT_EQ(node().memoryType, kMemoryOtp);

    // Another part drops the memory type to kMemoryNone, which the rebuilt memory list shows as
    // "N/A". The program, verify, file and serial settings stay, and with no memory the node still
    // counts as complete.
    bench.config.OnCbnSelchangeComboParttype(1);
    EXPECT_FALSE(saved());
    EXPECT_EQ(node().partType, 1);
    EXPECT_EQ(node().memoryType, kMemoryNone);
    EXPECT_TRUE(node().configComplete);
    EXPECT_TRUE(node().programRequired);
    EXPECT_TRUE(node().verify);
    EXPECT_EQ(node().configFile, QStringLiteral("/x/f.cfg"));
    EXPECT_EQ(node().serialType, 2);
    EXPECT_TRUE(node().serialParamsSet);
    // The memory list is refilled for part 1 and holds three entries. With no memory chosen, the
    // program box is disabled.
    EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).items.size(), 3);
    EXPECT_EQ(bench.Control(ConfigPageModel::kMemoryList).CurrentText(), QStringLiteral("N/A"));
    EXPECT_FALSE(bench.Control(ConfigPageModel::kProgramCheck).enabled);
}

TEST_F(ConfigHandlers, MemoryTypeClearsOperationFileAndSerialTypeButNotTheSchemeFlag) {
    // Entries carry their codes: position 2 of the Fennel list is "SPI" (2).
    bench.config.OnCbnSelchangeComboMemtype(2);
    EXPECT_FALSE(saved());
    // The memory handler takes a list position and stores that entry's code. Choosing a memory
    // type clears program, verify and the file, and changes the serial type. It keeps
    // serialParamsSet, so the node is incomplete until an operation is chosen again.
    EXPECT_EQ(node().memoryType, kMemorySpi);
    EXPECT_FALSE(node().programRequired);
    EXPECT_FALSE(node().verify);
    EXPECT_TRUE(node().configFile.isEmpty());
    EXPECT_EQ(node().serialType, 3);
    EXPECT_TRUE(node().serialParamsSet);
    EXPECT_FALSE(node().configComplete);

    // Position 4 is "N/A". It clears the memory type, and that alone makes the node complete
    // again, even with the file left empty.
    bench.config.OnCbnSelchangeComboMemtype(4); // "N/A"
    EXPECT_EQ(node().memoryType, kMemoryNone);
    EXPECT_TRUE(node().configComplete);
}

TEST_F(ConfigHandlers, ProgramAndVerifyWriteThroughAndProgramDropsTheSerialType) {
    // Verify is already on, so clicking it to on changes nothing and the topology stays saved.
    bench.config.OnBnClickedCheckVerifyimage(true); // unchanged
    EXPECT_TRUE(saved());

    bench.config.OnBnClickedCheckVerifyimage(false);
    EXPECT_FALSE(saved());
    EXPECT_FALSE(node().verify);
    EXPECT_EQ(node().serialType, 2);

    // Turning program off also changes the serial type, which verify alone left unchanged. With
    // neither operation left, the file box is disabled.
    bench.config.OnBnClickedCheckProgram(false);
    EXPECT_FALSE(node().programRequired);
    EXPECT_EQ(node().serialType, 3);
    // Neither program nor verify: the file controls go.
    EXPECT_FALSE(bench.Control(ConfigPageModel::kFileBox).enabled);
    EXPECT_FALSE(node().configComplete);
}

TEST_F(ConfigHandlers, SerialTypeChangeForgetsTheScheme) {
    // Any serial type change forgets the scheme. The texts empty, the increment goes back to 1 and
    // hex format to true, and Set is enabled for a new scheme.
    bench.config.OnCbnSelchangeComboSerialType(1);
    EXPECT_FALSE(saved());
    EXPECT_EQ(node().serialType, 1);
    EXPECT_FALSE(node().serialParamsSet);
    EXPECT_TRUE(node().serialAlpha.isEmpty());
    EXPECT_TRUE(node().serialStart.isEmpty());
    EXPECT_EQ(node().serialIncrement, 1);
    EXPECT_TRUE(node().serialHexFormat);
    EXPECT_TRUE(bench.Control(ConfigPageModel::kSetButton).enabled);
    EXPECT_EQ(bench.Control(ConfigPageModel::kIncrementEdit).text, QStringLiteral("1"));
}

TEST_F(ConfigHandlers, SetAcceptsAValidSchemeAndLocksIt) {
    bench.config.OnCbnSelchangeComboSerialType(1); // hex
    // The prefix edit hands back the text it keeps, upper-cased, so the control shows "AB" rather
    // than what was typed.
    EXPECT_EQ(bench.config.OnEditChanged(ConfigPageModel::kPrefixEdit, QStringLiteral("ab")),
              QStringLiteral("AB"));
    bench.config.OnEditChanged(ConfigPageModel::kStartEdit, QStringLiteral("00fe"));
    bench.config.OnEditChanged(ConfigPageModel::kMaxEdit, QStringLiteral("0fff"));
    bench.config.OnEditChanged(ConfigPageModel::kIncrementEdit, QStringLiteral("2"));
    // Clears the messages left by the setup so the check below sees only what Set produced.
    bench.window.Clear();

    // A valid scheme stores upper-case start and max, starts the current number at the start
    // value, and shows prefix plus current ("AB" + "00FE"). It then locks the scheme: Set and the
    // prefix edit are disabled and Reset is enabled.
    bench.config.OnBnClickedButtonSet();
    EXPECT_TRUE(bench.window.messages.empty());
    EXPECT_TRUE(node().serialParamsSet);
    EXPECT_EQ(node().serialAlpha, QStringLiteral("AB"));
    EXPECT_EQ(node().serialStart, QStringLiteral("00FE"));
    EXPECT_EQ(node().serialMax, QStringLiteral("0FFF"));
    EXPECT_EQ(node().serialCurrent, QStringLiteral("00FE"));
    EXPECT_EQ(node().serialIncrement, 2);
    EXPECT_EQ(bench.Control(ConfigPageModel::kCurrentBox).text, QStringLiteral("AB00FE"));
    EXPECT_FALSE(bench.Control(ConfigPageModel::kSetButton).enabled);
    EXPECT_TRUE(bench.Control(ConfigPageModel::kResetButton).enabled);
    EXPECT_FALSE(bench.Control(ConfigPageModel::kPrefixEdit).enabled);
    EXPECT_TRUE(node().configComplete);
}

TEST_F(ConfigHandlers, SetRefusesAnEmptyIncrementAndKeepsTheTypedTexts) {
    bench.config.OnCbnSelchangeComboSerialType(1);
    bench.config.OnEditChanged(ConfigPageModel::kPrefixEdit, QStringLiteral("K"));
    bench.config.OnEditChanged(ConfigPageModel::kStartEdit, QStringLiteral("1"));
    bench.config.OnEditChanged(ConfigPageModel::kMaxEdit, QStringLiteral("9"));
    bench.config.OnEditChanged(ConfigPageModel::kIncrementEdit, QString());
    bench.window.Clear();

    // An empty increment gives exactly one plain OK message, built from the "Error Serial Data: "
    // prefix and the increment entry of SerialErrorText. The node stays unset and the typed texts
    // stay in the controls, so the user can correct them.
    bench.config.OnBnClickedButtonSet();
    ASSERT_EQ(bench.window.messages.size(), 1u);
    const MessageRequest& message = bench.window.messages.front();
    EXPECT_EQ(message.text, QStringLiteral("Error Serial Data: ") +
                                QString::fromLatin1(SerialErrorText[SERIAL_BAD_INCREMENT]));
    EXPECT_EQ(message.icon, MessageIcon::None);
    EXPECT_EQ(message.buttons, MessageButtons::Ok);
    EXPECT_FALSE(node().serialParamsSet);
    EXPECT_TRUE(node().serialAlpha.isEmpty());
    EXPECT_EQ(bench.Control(ConfigPageModel::kPrefixEdit).text, QStringLiteral("K"));
    EXPECT_TRUE(bench.Control(ConfigPageModel::kSetButton).enabled);
}

TEST_F(ConfigHandlers, ResetAsksWhileASchemeIsSetAndCancelKeepsIt) {
    // Answers are queued before the click; the window hands them to the message box the handler
    // opens. Cancel leaves both the scheme and the saved flag untouched.
    bench.window.messageAnswers.push_back(MessageAnswer::Cancel);
    bench.config.OnBnClickedButtonReset();
    ASSERT_EQ(bench.window.messages.size(), 1u);
    EXPECT_EQ(
        bench.window.messages[0].text,
        QStringLiteral("All current serial settings will be deleted\nDo you want to continue"));
    EXPECT_EQ(bench.window.messages[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(bench.window.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(node().serialParamsSet);
    EXPECT_TRUE(saved());

    // Ok clears the scheme and marks the topology unsaved. The serial type stays as it was, and
    // Set is enabled again.
    bench.window.messageAnswers.push_back(MessageAnswer::Ok);
    bench.config.OnBnClickedButtonReset();
    EXPECT_FALSE(saved());
    EXPECT_FALSE(node().serialParamsSet);
    EXPECT_TRUE(node().serialStart.isEmpty());
    EXPECT_EQ(node().serialType, 2);
    EXPECT_TRUE(bench.Control(ConfigPageModel::kSetButton).enabled);

    // Without a set scheme Reset does not ask.
    bench.window.Clear();
    // With no scheme set there is nothing to lose, so Reset clears without showing a message.
    bench.config.OnBnClickedButtonReset();
    EXPECT_TRUE(bench.window.messages.empty());
}

TEST(ConfigBrowse, FilterFollowsPartAndMemoryType) {
    struct Case {
        int part;
        int memory;
        const char* filter;
    };
    const Case cases[] = {
        {0, 0, "Configuration File (*.cfg)"}, {0, 3, "Configuration File (*.cfg)"},
        {0, 2, "Binary File (*.bin)"},        {0, 1, "Binary File (*.bin)"},
        {1, 3, "Binary File (*.bin)"},        {2, 4, "Configuration File (*.cfg)"},
    };
    // Each failing case names its part and memory codes, so the wrong pair shows in the output.
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigPageModel::BrowseFilter(c.part, c.memory), QString::fromLatin1(c.filter))
            << c.part << "/" << c.memory;
    }
}

TEST_F(ConfigHandlers, BrowseWritesANewFileOnly) {
    const QString same = node().configFile;
    // The first answer is the file the node already holds, so the dialog's request is checked but
    // nothing changes. The second click finds no queued answer and acts as a cancelled dialog.
    bench.window.fileAnswers.push_back(same);
    bench.config.OnBnClickedButtonBrowse();
    ASSERT_EQ(bench.window.fileRequests.size(), 1u);
    const FileDialogRequest& request = bench.window.fileRequests.front();
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(request.filters, QStringList({QStringLiteral("Configuration File (*.cfg)")}));
    EXPECT_TRUE(request.mustExist);
    EXPECT_TRUE(request.defaultExtension.isEmpty());
    EXPECT_TRUE(saved()); // the same file changes nothing

    bench.config.OnBnClickedButtonBrowse(); // cancelled
    EXPECT_TRUE(saved());
    EXPECT_EQ(node().configFile, same);

    const QString chosen = QDir::current().absoluteFilePath(QStringLiteral("other.cfg"));
    bench.window.fileAnswers.push_back(chosen);
    // Only a file that differs from the current one is written into the node and the file box, and
    // only then does the topology become unsaved.
    bench.config.OnBnClickedButtonBrowse();
    EXPECT_FALSE(saved());
    EXPECT_EQ(node().configFile, chosen);
    EXPECT_EQ(bench.Control(ConfigPageModel::kFileBox).text, chosen);
}

TEST_F(ConfigHandlers, BrowseRefusesAPathTheTopologyFileCannotHold) {
    // The slash plus 258 characters makes 259, the longest path accepted. The slash plus 259 makes
    // 260, which is refused.
    const QString longest = QStringLiteral("/") + QString(258, u'a');
    const QString tooLong = QStringLiteral("/") + QString(259, u'b');
    bench.window.fileAnswers.push_back(tooLong);
    // The too-long path brings up the kPathTooLong message and leaves the node, the file box and
    // the saved flag as they were.
    bench.config.OnBnClickedButtonBrowse();
    ASSERT_EQ(bench.window.messages.size(), 1u);
    EXPECT_EQ(bench.window.messages[0].text, QString::fromLatin1(ConfigPageModel::kPathTooLong));
    EXPECT_EQ(node().configFile, QStringLiteral("/x/f.cfg"));
    EXPECT_EQ(bench.Control(ConfigPageModel::kFileBox).text, QStringLiteral("/x/f.cfg"));
    EXPECT_TRUE(saved());

    bench.window.fileAnswers.push_back(longest); // 259 characters fit
    // The 259-character path is taken without a further message; the count stays at the one from
    // before.
    bench.config.OnBnClickedButtonBrowse();
    EXPECT_EQ(node().configFile, longest);
    EXPECT_EQ(bench.window.messages.size(), 1u);
}

TEST(ConfigHandlersWithoutSelection, DoNothing) {
    // No position is selected here. Each handler must return without asking anything and without
    // adding to or removing from the CTCFData list.
    PageBench bench;
    const int before = CTCFData::Instance().Count();
    bench.config.OnCbnSelchangeComboParttype(0);
    bench.config.OnCbnSelchangeComboMemtype(0);
    bench.config.OnBnClickedCheckProgram(true);
    bench.config.OnBnClickedButtonBrowse();
    bench.config.OnBnClickedButtonSet();
    bench.config.OnBnClickedButtonReset();
    EXPECT_TRUE(bench.window.messages.empty());
    EXPECT_TRUE(bench.window.fileRequests.empty());
    EXPECT_EQ(CTCFData::Instance().Count(), before);
}

TEST(ConfigDumpOtp, WritesStartAndFinishToTheConfigurationStatusBox) {
    // The OTP dump flag is set before the bench is built. The status box must contain the start
    // line and end with the finish line, each ending in CR LF.
    commandline::SetOtpDumpFlag(true);
    PageBench bench(true);
    bench.config.OnBnClickedButtonDumpOtp();
    const QString text = bench.config.Status().Text();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "Starting OTP DUMP. Please Wait until \"Finished OTPDump\" message...\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Finished OTPDump\r\n")));
}

} // namespace
