// Status box bounding, the edits' input rules, dialog-unit conversion, the sheet's keys, and
// the numbers behind the names the other tests use for controls and codes.
#include "pages/config_page_model.h"
#include "pages/dialog_template.h"
#include "pages/dialog_units.h"
#include "pages/edit_input_rules.h"
#include "pages/programmer_page_model.h"
#include "pages/sheet_keys.h"
#include "pages/status_box_text.h"
#include "tests/support/qt_print.h"
#include "topology/tcf_item.h"

#include <gtest/gtest.h>

#include <Qt>

#include <array>
#include <utility>

namespace {

TEST(StatusBoxText, PastFifteenThousandCharactersTheOldestFourteenThousandGo) {
    StatusBoxText box;
    const QString line(98, u'x'); // 100 characters with CR LF
    // 150 lines of 100 characters reach exactly 15000.
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(box.Append(line), 0); // up to 15000: nothing goes
    }
    ASSERT_EQ(box.Text().size(), 15000);
    EXPECT_EQ(box.Append(QStringLiteral("a")), 0); // exactly 15000 is not more
    // 15000 plus "a" and its CR LF.
    ASSERT_EQ(box.Text().size(), 15003);

    const QString before = box.Text();
    // Past 15000 the oldest 14000 characters are dropped and that count is returned; 1003
    // characters stay before the new line.
    EXPECT_EQ(box.Append(QStringLiteral("newest")), 14000);
    EXPECT_EQ(box.Text(), before.mid(14000) + QStringLiteral("newest\r\n"));
    // After trimming, the text is 1011 characters long, far under the limit, so nothing goes.
    EXPECT_EQ(box.Append(QStringLiteral("next")), 0);
}

TEST(EditInputRules, UpperCaseDigitsAndLimits) {
    struct Case {
        unsigned flags;
        int limit;
        const char* typed;
        const char* kept;
    };
    // With limit 4, "abcdef" keeps four letters, upper-cased. Digits-only drops every other
    // character, the minus sign too, and then cuts "123" to "12". No flags with limit 0 leaves the
    // text unchanged, so 0 sets no limit.
    const Case cases[] = {
        {kUpperCase, 4, "ab1z", "AB1Z"},    {kUpperCase, 4, "abcdef", "ABCD"},
        {kDigitsOnly, 2, "1a2", "12"},      {kDigitsOnly, 2, "-5", "5"},
        {kDigitsOnly, 2, "123", "12"},      {kUpperCase, 31, "00fe", "00FE"},
        {0, 0, "Mixed Case", "Mixed Case"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyEditInputRules(c.flags, c.limit, QString::fromLatin1(c.typed)),
                  QString::fromLatin1(c.kept))
            << c.typed;
    }
}

TEST(DialogUnits, ConvertWithTheFontsBaseUnits) {
    // A font whose alphabet is 312 pixels wide has an average character width of 6.
    EXPECT_EQ(DialogBaseUnitX(312), 6);
    EXPECT_EQ(DialogBaseUnitX(338), 7); // 13 -> (13 + 1) / 2
    // Horizontal values scale by the base unit over 4 and vertical ones by the base unit over 8,
    // rounded: 445*6/4 = 667.5 gives 668, 20*13/8 = 32.5 gives 33, 149*6/4 = 223.5 gives 224, and
    // 30*13/8 = 48.75 gives 49.
    EXPECT_EQ(MapDialogRect(445, 20, 149, 30, 6, 13), (PixelRect{668, 33, 224, 49}));
    // 602*6/4 = 903 exactly, and 356*13/8 = 578.5 rounds to 579.
    EXPECT_EQ(MapDialogRect(0, 0, 602, 356, 6, 13), (PixelRect{0, 0, 903, 579}));
    EXPECT_EQ(MulDivRound(3, 5, 2), 8); // 7.5 rounds away from zero
    // Rounding is symmetric around zero: -7.5 becomes -8.
    EXPECT_EQ(MulDivRound(-3, 5, 2), -8);
    // A zero divisor gives 0 instead of a division.
    EXPECT_EQ(MulDivRound(1, 1, 0), 0);
}

TEST(DialogTemplates, EveryControlOfThePagesIsThere) {
    const DialogTemplate& config = ConfigPageTemplate();
    EXPECT_EQ(config.resourceId, 104);
    EXPECT_STREQ(config.caption, "Kelvane Tessaro KDX Configuration Page");
    // Besides every id of kSettingsControls, the page must hold the tree frame 1000, the status
    // box 1016 and the dump OTP button 1067, among others.
    for (const int id : {1000, 1003, 1053, 1054, 1004, 1005, 1055, 1024, 1012, 1006, 1020,
                         1015, 1040, 1041, 1042, 1046, 1021, 1045, 1025, 1043, 1022, 1044,
                         1023, 1049, 1048, 1050, 1051, 1017, 1016, 1037, 1038, 1039, 1067}) {
        EXPECT_NE(config.Find(id), nullptr) << id;
    }
    // 1021 is kPrefixEdit; its template carries the upper-case rule and the limit of 4 the page
    // shows after creation.
    const ControlTemplate* prefix = config.Find(1021);
    EXPECT_TRUE(prefix->Has(kUpperCase));
    EXPECT_EQ(prefix->textLimit, 4);
    // 1025 is kIncrementEdit, limited to digits.
    EXPECT_TRUE(config.Find(1025)->Has(kDigitsOnly));
    // 1067 is the dump OTP button: hidden in the template, it is visible after creation only when
    // the bench is built with otpDump.
    EXPECT_TRUE(config.Find(1067)->Has(kHidden));

    const DialogTemplate& programmer = ProgrammerPageTemplate();
    EXPECT_STREQ(programmer.caption, "Kelvane Tessaro KDX Execution Page");
    for (const int id : {1000, 1030, 1003, 1020, 1021, 1026, 1027, 1025, 1023, 1037, 1038, 1039,
                         1040, 1041, 1042, 1056, 1057}) {
        EXPECT_NE(programmer.Find(id), nullptr) << id;
    }
    // 1023 is the programmer page's kStopButton, which stays hidden until a run starts.
    EXPECT_TRUE(programmer.Find(1023)->Has(kHidden));
    EXPECT_STREQ(programmer.Find(1056)->text, "[ R ]     -     Safe to Remove");
    EXPECT_EQ(AboutTemplate().Find(1062)->kind, ControlKind::Label);
}

// The other tests name controls and codes; these are the numbers the dialog templates and the
// topology file use for them, so a name that drifts from its number fails here.
TEST(ControlAndCodeNames, StandForTheNumbersOfTheTemplatesAndTheFile) {
    using Config = ConfigPageModel;
    // Each pair is a name and the number the template uses for it.
    const std::pair<int, int> config[] = {
        {Config::kTreeFrame, 1000},         {Config::kSettingsGroup, 1003},
        {Config::kPartLabel, 1053},         {Config::kPartList, 1054},
        {Config::kMemoryLabel, 1004},       {Config::kMemoryList, 1005},
        {Config::kOperationLabel, 1055},    {Config::kProgramCheck, 1024},
        {Config::kVerifyCheck, 1012},       {Config::kFileLabel, 1006},
        {Config::kFileBox, 1020},           {Config::kBrowseButton, 1015},
        {Config::kSerialTypeLabel, 1040},   {Config::kSerialTypeList, 1041},
        {Config::kCustomSerialGroup, 1042}, {Config::kPrefixLabel, 1046},
        {Config::kPrefixEdit, 1021},        {Config::kIncrementLabel, 1045},
        {Config::kIncrementEdit, 1025},     {Config::kStartLabel, 1043},
        {Config::kStartEdit, 1022},         {Config::kMaxLabel, 1044},
        {Config::kMaxEdit, 1023},           {Config::kSetButton, 1049},
        {Config::kResetButton, 1048},       {Config::kCurrentLabel, 1050},
        {Config::kCurrentBox, 1051},        {Config::kStatusBox, 1016},
        {Config::kDumpOtpButton, 1067}};
    // Checks both that the name equals the number and that the template holds a control with that
    // number.
    for (const auto& [name, number] : config) {
        EXPECT_EQ(name, number);
        EXPECT_NE(ConfigPageTemplate().Find(number), nullptr) << number;
    }
    using Programmer = ProgrammerPageModel;
    const std::pair<int, int> programmer[] = {
        {Programmer::kTreeFrame, 1000},      {Programmer::kTopologyFileBox, 1030},
        {Programmer::kSettingsGroup, 1003},  {Programmer::kStatusLabel, 1020},
        {Programmer::kStatusBox, 1021},      {Programmer::kRadioOnce, 1026},
        {Programmer::kRadioAutomated, 1027}, {Programmer::kStartButton, 1025},
        {Programmer::kStopButton, 1023}};
    for (const auto& [name, number] : programmer) {
        EXPECT_EQ(name, number);
        EXPECT_NE(ProgrammerPageTemplate().Find(number), nullptr) << number;
    }

    // PTYPE, MEMTYPE and SERTYPE of a topology file.
    EXPECT_EQ((std::array{kPartFennel, kPartAsterFamily, kPartNotRecognized}),
              (std::array<PartType, 3>{PartType(0), PartType(1), PartType(2)}));
    // The enumerators follow MEMTYPE's codes 0 to 4 in order.
    EXPECT_EQ((std::array{kMemorySpiPartialCfg, kMemorySpiCopyFromOtp, kMemorySpi, kMemoryOtp,
                          kMemoryNone}),
              (std::array<MemoryType, 5>{MemoryType(0), MemoryType(1), MemoryType(2), MemoryType(3),
                                         MemoryType(4)}));
    // The enumerators follow SERTYPE's codes 0 to 3 in order.
    EXPECT_EQ(
        (std::array{kSerialCopyUuid, kSerialSchemeHex, kSerialSchemeDec, kSerialNone}),
        (std::array<SerialType, 4>{SerialType(0), SerialType(1), SerialType(2), SerialType(3)}));
}

TEST(SheetKeys, EnterAndEscapeAreSwallowed) {
    // Only Enter, in both key forms, and Escape are consumed; Space and Tab pass through.
    EXPECT_TRUE(SheetConsumesKey(Qt::Key_Return));
    EXPECT_TRUE(SheetConsumesKey(Qt::Key_Enter));
    EXPECT_TRUE(SheetConsumesKey(Qt::Key_Escape));
    EXPECT_FALSE(SheetConsumesKey(Qt::Key_Space));
    EXPECT_FALSE(SheetConsumesKey(Qt::Key_Tab));
}

} // namespace
