// Rules of the window without a screen: the names screen readers read for the pages'
// controls, the unsaved-changes question when the window closes, and what the window says
// about the production record and the line database.
#include "pages/accessible_names.h"
#include "pages/close_rules.h"
#include "pages/ledger_health_text.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

using namespace Qt::Literals::StringLiterals;

QString NameOf(const DialogTemplate& dialog, int id) {
    const ControlTemplate* control = dialog.Find(id);
    return control != nullptr ? accessiblenames::NameOf(dialog, *control) : u"(no control)"_s;
}

TEST(AccessibleNames, FieldsAreNamedByTheirLabelsBoxesByTheirTitles) {
    struct Case {
        const DialogTemplate& dialog;
        int id;
        const char* name;
    };
    const DialogTemplate& config = ConfigPageTemplate();
    const DialogTemplate& run = ProgrammerPageTemplate();
    const Case cases[] = {
        {config, 1054, "Part Number"},
        {config, 1005, "Memory Type"},
        {config, 1020, "Choose File"},
        {config, 1015, "Choose the file"},
        {config, 1041, "Serial Type"},
        {config, 1021, "Alpha Prefix"},
        {config, 1025, "Increment By"},
        {config, 1022, "Start Value"},
        {config, 1023, "Max Value"},
        {config, 1051, "Current Value"},
        {config, 1016, "Global Status Updates"},
        {config, 1012, "Verify Image"},
        {config, 1037, "legend colour: New to Topology - Unconfigured"},
        {run, 1030, "Topology in Use"},
        {run, 1021, "Program Status Update"},
        {run, 1025, "START"},
        {run, 1026, "Execute Once"},
        {run, 1040, "legend colour: Device Detect Error"},
        {run, 1042, "legend colour: Out of Topology / Not Configured for any operation"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(c.dialog, c.id), QString::fromLatin1(c.name)) << c.id;
    }
    // Every control the program addresses has a name, but the tree's hidden frame.
    for (const DialogTemplate* dialog : {&config, &run}) {
        for (const ControlTemplate& control : dialog->controls) {
            if (control.id != kNoControlId && control.id != 1000) {
                EXPECT_FALSE(accessiblenames::NameOf(*dialog, control).isEmpty())
                    << dialog->resourceId << "/" << control.id;
            }
        }
    }
}

TEST(LedgerHealthText, SaysWhatIsWrongWhereTheWindowShowsIt) {
    LedgerHealth health;
    EXPECT_TRUE(ledgerhealth::StatusBarText(health).isEmpty());
    EXPECT_TRUE(ledgerhealth::CountersLines(health).isEmpty());
    health.lineSilentSince = QTime(9, 5, 7);
    health.rowsWaitingForLine = 12;
    EXPECT_EQ(ledgerhealth::CountersLines(health),
              QStringList({u"line database not answering since 09:05:07"_s,
                           u"12 rows waiting for the line database"_s}));
    health.recordPaused = u"disk full"_s;
    EXPECT_EQ(ledgerhealth::AlarmLines(health),
              QStringList({u"production record paused: disk full; no new board is prepared "
                           u"until it can be written"_s,
                           u"line database not answering since 09:05:07"_s}));
}

// Closing with unsaved changes: Save saves as Topology > Save does (a cancelled save keeps the
// window), Discard closes, Cancel keeps the window; nothing is asked once it is saved.
TEST(CloseRules, UnsavedChangesAreSavedDroppedOrKeptAsTheOperatorAnswers) {
    testsupport::SheetFixture f;
    ASSERT_TRUE(f.Start());
    ASSERT_FALSE(f.sheet->IsTopologySaved());

    f.window.messageAnswers = {MessageAnswer::Cancel, MessageAnswer::Discard, MessageAnswer::Save};
    EXPECT_FALSE(closerules::ConfirmUnsavedChanges(*f.sheet));
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0].text, QString::fromLatin1(closerules::kUnsavedChangesText));
    EXPECT_EQ(f.window.messages[0].buttons, MessageButtons::SaveDiscardCancel);
    EXPECT_EQ(f.window.messages[0].DefaultAnswer(), MessageAnswer::Save);
    EXPECT_TRUE(closerules::ConfirmUnsavedChanges(*f.sheet));
    // Save, but the file dialog is cancelled: the window stays.
    EXPECT_FALSE(closerules::ConfirmUnsavedChanges(*f.sheet));
    EXPECT_FALSE(f.sheet->IsTopologySaved());

    const QString path = QDir::current().absoluteFilePath(u"closing.tcf"_s);
    f.window.messageAnswers = {MessageAnswer::Save};
    f.window.fileAnswers = {path};
    EXPECT_TRUE(closerules::ConfirmUnsavedChanges(*f.sheet));
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(f.sheet->IsTopologySaved());

    f.window.messages.clear();
    EXPECT_TRUE(closerules::ConfirmUnsavedChanges(*f.sheet));
    EXPECT_TRUE(f.window.messages.empty());
}

} // namespace
