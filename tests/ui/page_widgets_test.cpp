// The pages' widgets: every control of the templates at its place under its id, the widgets
// showing their model's state, operator actions reaching the node, the edits' input rules,
// the status boxes' bound, the Dump OTP button and the painted legends.
#include "app/command_line.h"
#include "pages/config_page_model.h"
#include "pages/dialog_units.h"
#include "tests/support/qt_print.h"
#include "ui/status_box.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using uitest::WindowBench;

// Compares every widget of `page` with the control state its model holds.
void ExpectWidgetsShow(const DialogPage& page, const PageControls& controls) {
    // Walks the ids the model knows, not the page's children, so a widget without model state goes
    // unchecked; a failed ASSERT here leaves only this helper, and the calling test runs on.
    for (const int id : controls.Ids()) {
        QWidget* widget = page.Control(id);
        ASSERT_NE(widget, nullptr) << id;
        const ControlState& state = controls.At(id);
        EXPECT_EQ(widget->isEnabled(), state.enabled) << id;
        // isHidden is used rather than isVisible because a control on a page that is not shown is
        // never visible, yet its own shown or hidden state must still match the model.
        EXPECT_EQ(!widget->isHidden(), state.visible) << id;
        // A list compares its whole item list and its current index, so a missing or reordered
        // entry fails even when the selected text is right.
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i) {
                items.push_back(list->itemText(i));
            }
            EXPECT_EQ(items, state.items) << id;
            EXPECT_EQ(list->currentIndex(), state.currentIndex) << id;
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(edit->text(), state.text) << id;
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), state.text) << id;
            // The checked state is compared only for checkable buttons; a push button's
            // state.checked is ignored.
            if (button->isCheckable()) {
                EXPECT_EQ(button->isChecked(), state.checked) << id;
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_EQ(group->title(), state.text) << id;
        }
    }
}

TEST(PageWidgets, EveryControlSitsAtItsTemplatePlaceUnderItsId) {
    WindowBench bench;
    const QFontMetrics metrics(bench.config().font());
    // The horizontal base unit comes from the advance of the whole unit alphabet in the page's
    // font; the vertical one is simply the font's height.
    const int baseX =
        DialogBaseUnitX(metrics.horizontalAdvance(QString::fromLatin1(kDialogUnitAlphabet)));
    const int baseY = metrics.height();
    for (const DialogPage* page : {static_cast<const DialogPage*>(&bench.config()),
                                   static_cast<const DialogPage*>(&bench.programmer())}) {
        const DialogTemplate& dialog = page->Template();
        // The page's own size is the template's width and height mapped from the origin with the
        // same base units as its controls.
        const PixelRect size = MapDialogRect(0, 0, dialog.width, dialog.height, baseX, baseY);
        EXPECT_EQ(page->size(), QSize(size.width, size.height));
        for (const ControlTemplate& control : dialog.controls) {
            // Controls with no id cannot be looked up by name or id, so they are skipped.
            if (control.id == kNoControlId) {
                continue;
            }
            // Each widget is found by its object name, the id in decimal, and must be the very
            // widget Control(id) returns.
            QWidget* widget = page->findChild<QWidget*>(QString::number(control.id));
            ASSERT_NE(widget, nullptr) << dialog.resourceId << "/" << control.id;
            EXPECT_EQ(widget, page->Control(control.id));
            const PixelRect r =
                MapDialogRect(control.x, control.y, control.width, control.height, baseX, baseY);
            EXPECT_EQ(widget->pos(), QPoint(r.x, r.y)) << control.id;
            // Texts may widen labels and boxes; a closed drop-down list is one line high.
            if (control.kind == ControlKind::Edit || control.kind == ControlKind::PushButton ||
                control.kind == ControlKind::GroupBox || control.kind == ControlKind::ColorBox) {
                EXPECT_EQ(widget->size(), QSize(r.width, r.height)) << control.id;
            }
        }
    }
    auto* prefix = bench.config().ControlAs<QLineEdit>(ConfigPageModel::kPrefixEdit);
    // The edits' length limits are set on the widgets themselves, so typing past them is cut by
    // the line edit before the model sees it.
    EXPECT_EQ(prefix->maxLength(), 4);
    EXPECT_EQ(bench.config().ControlAs<QLineEdit>(ConfigPageModel::kIncrementEdit)->maxLength(), 2);
    EXPECT_EQ(bench.config().ControlAs<QLineEdit>(ConfigPageModel::kStartEdit)->maxLength(), 31);
    EXPECT_TRUE(bench.config().ControlAs<QLineEdit>(ConfigPageModel::kFileBox)->isReadOnly());
}

TEST(PageWidgets, ShowTheModelsStateAndForwardTheOperatorsActions) {
    WindowBench bench;
    bench.LoadExample();
    CConfigPage& page = bench.config();
    // Before any selection, both pages already match their models.
    ExpectWidgetsShow(page, page.Model().Controls());
    ExpectWidgetsShow(bench.programmer(), bench.programmer().Model().Controls());

    // The operator selects the Fennel hub at 1-2-3 (OTP, hex scheme set).
    QTest::mouseClick(bench.tree().viewport(), Qt::LeftButton, {},
                      bench.tree().visualRect(bench.Index(QStringLiteral("1-2-3"))).center());
    // The click reaches the tree through its viewport, as a real mouse would, so this checks that
    // the selection followed.
    ASSERT_EQ(bench.sheet().SelectedDevice(), bench.Item(QStringLiteral("1-2-3"))->Record());
    ExpectWidgetsShow(page, page.Model().Controls());
    EXPECT_EQ(page.ControlAs<QGroupBox>(ConfigPageModel::kSettingsGroup)->title(),
              QStringLiteral("Configuration Settings:     Fennel     "));
    EXPECT_EQ(page.ControlAs<QLineEdit>(ConfigPageModel::kCurrentBox)->text(),
              QStringLiteral("HX00FE"));
    // With a scheme already set, Reset is usable and Set is not.
    EXPECT_TRUE(page.ControlAs<QPushButton>(ConfigPageModel::kResetButton)->isEnabled());
    EXPECT_FALSE(page.ControlAs<QPushButton>(ConfigPageModel::kSetButton)->isEnabled());

    // Verify Image off: written through, the topology is no longer saved.
    TcfItem& node =
        CTCFData::Instance().Item(bench.Item(QStringLiteral("1-2-3"))->Record()->GetTCFIndex());
    ASSERT_TRUE(node.verify);
    // The checkbox writes straight into the node's record, which alone marks the topology as
    // unsaved.
    QTest::mouseClick(page.ControlAs<QCheckBox>(ConfigPageModel::kVerifyCheck), Qt::LeftButton);
    EXPECT_FALSE(node.verify);
    EXPECT_FALSE(bench.sheet().IsTopologySaved());

    // Reset (answered OK), then a new decimal scheme typed and Set.
    QTest::mouseClick(page.ControlAs<QPushButton>(ConfigPageModel::kResetButton), Qt::LeftButton);
    // Reset clears the node's scheme flag before any new scheme is entered.
    EXPECT_FALSE(node.serialParamsSet);
    // activated is emitted directly because it is the signal of an operator's choice; a change of
    // current index made in code does not emit it.
    Q_EMIT page.ControlAs<QComboBox>(ConfigPageModel::kSerialTypeList)->activated(2);
    EXPECT_EQ(node.serialType, 2);
    // With a length limit of four and upper case enforced, "abcde" becomes "ABCD": the fifth
    // letter is dropped and the others are raised.
    QTest::keyClicks(page.ControlAs<QLineEdit>(ConfigPageModel::kPrefixEdit),
                     QStringLiteral("abcde"));
    QTest::keyClicks(page.ControlAs<QLineEdit>(ConfigPageModel::kStartEdit), QStringLiteral("10"));
    QTest::keyClicks(page.ControlAs<QLineEdit>(ConfigPageModel::kMaxEdit), QStringLiteral("99"));
    // The increment edit is cleared first so the typed text is not added to an earlier value; of
    // "x5y" only the digit 5 is kept.
    page.ControlAs<QLineEdit>(ConfigPageModel::kIncrementEdit)->clear();
    QTest::keyClicks(page.ControlAs<QLineEdit>(ConfigPageModel::kIncrementEdit),
                     QStringLiteral("x5y"));
    EXPECT_EQ(page.ControlAs<QLineEdit>(ConfigPageModel::kPrefixEdit)->text(),
              QStringLiteral("ABCD"));
    EXPECT_EQ(page.ControlAs<QLineEdit>(ConfigPageModel::kIncrementEdit)->text(),
              QStringLiteral("5"));
    // The edited text reaches the model's control state too, not only the widget.
    EXPECT_EQ(page.Model().Controls().At(ConfigPageModel::kPrefixEdit).text,
              QStringLiteral("ABCD"));
    QTest::mouseClick(page.ControlAs<QPushButton>(ConfigPageModel::kSetButton), Qt::LeftButton);
    EXPECT_TRUE(node.serialParamsSet);
    EXPECT_EQ(node.serialAlpha, QStringLiteral("ABCD"));
    EXPECT_EQ(node.serialStart, QStringLiteral("10"));
    EXPECT_EQ(node.serialIncrement, 5);
    // The current box joins prefix and start: "ABCD" and "10" give "ABCD10".
    EXPECT_EQ(page.ControlAs<QLineEdit>(ConfigPageModel::kCurrentBox)->text(),
              QStringLiteral("ABCD10"));

    // Memory type "SPI" (position 2 of the Fennel list), then a file from the browse dialog.
    Q_EMIT page.ControlAs<QComboBox>(ConfigPageModel::kMemoryList)->activated(2);
    // Position 2 of the Fennel memory list stands for kMemorySpi.
    EXPECT_EQ(node.memoryType, kMemorySpi);
    QTest::mouseClick(page.ControlAs<QCheckBox>(ConfigPageModel::kProgramCheck), Qt::LeftButton);
    EXPECT_TRUE(node.programRequired);
    const QString image = QDir::current().absoluteFilePath(QStringLiteral("firmware.bin"));
    // The next file answer is queued before the click, so Browse takes it instead of opening a
    // real dialog.
    OperatorDialogs::SetNextFile(image);
    QTest::mouseClick(page.ControlAs<QPushButton>(ConfigPageModel::kBrowseButton), Qt::LeftButton);
    // The browse request records the filter it offered, here binary files only.
    EXPECT_EQ(OperatorDialogs::FileRequests().back().filters,
              QStringList({QStringLiteral("Binary File (*.bin)")}));
    EXPECT_EQ(node.configFile, image);
    EXPECT_TRUE(node.configComplete);
    ExpectWidgetsShow(page, page.Model().Controls());

    // Part number "Not Recognized": only the part number stays usable.
    Q_EMIT page.ControlAs<QComboBox>(ConfigPageModel::kPartList)->activated(2);
    // Position 2 of the part list is the "Not Recognized" entry, which disables the memory list.
    EXPECT_EQ(node.partType, 2);
    EXPECT_FALSE(page.ControlAs<QComboBox>(ConfigPageModel::kMemoryList)->isEnabled());
    ExpectWidgetsShow(page, page.Model().Controls());
}

TEST(PageWidgets, StatusBoxesStayBounded) {
    WindowBench bench;
    for (StatusBox* box :
         {bench.config().StatusBoxWidget(), bench.programmer().StatusBoxWidget()}) {
        // The page number is picked by comparing the box pointer with the config page's box.
        const int page = box == bench.config().StatusBoxWidget() ? kConfigPage : kProgrammerPage;
        const QString line(48, u'#'); // 50 characters with CR LF
        // 400 lines of about 50 characters give some 20000 characters, enough to force at least
        // one cut.
        for (int i = 0; i < 400; ++i) {
            bench.window->AppendStatus(page, line + QString::number(i % 10));
        }
        const StatusBoxText& text = page == kConfigPage ? bench.config().Model().Status()
                                                        : bench.programmer().Model().Status();
        // The slack of 51 lets the text run past the limit by at most one appended line.
        EXPECT_LE(text.Text().size(), StatusBoxText::kLimit + 51);
        QString expected = text.Text();
        // The widget shows line feeds where the model keeps CR LF, so the expected text is
        // converted before comparing.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(box->toPlainText(), expected);
        // The last line appended is number 399, whose digit is 9, so the box ends on it after
        // every cut.
        EXPECT_TRUE(box->toPlainText().endsWith(line + QStringLiteral("9\n")));
    }
}

TEST(PageWidgets, DumpOtpButtonIsHiddenWithoutTheOption) {
    WindowBench bench;
    // Without the dump flag the button is built hidden.
    EXPECT_TRUE(bench.config().Control(ConfigPageModel::kDumpOtpButton)->isHidden());
}

TEST(PageWidgets, DumpOtpButtonWithTheOptionDumpsEveryHub) {
    // The flag is set before the bench is built.
    commandline::SetOtpDumpFlag(true);
    WindowBench bench;
    auto* dump = bench.config().ControlAs<QPushButton>(ConfigPageModel::kDumpOtpButton);
    // isVisible is required here, so the button must actually be on screen and not merely not
    // hidden.
    ASSERT_TRUE(dump->isVisible());
    QTest::mouseClick(dump, Qt::LeftButton);
    const QString text = bench.config().Model().Status().Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Starting OTP DUMP.")));
    // The run must close with the finished line and its CR LF, with no failure reported on the
    // way.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Finished OTPDump\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Dump OTP Failed")));
}

TEST(PageWidgets, LegendBoxesArePaintedInTheirColours) {
    WindowBench bench;
    bench.LoadExample();
    // The programmer tab is brought forward before either page is grabbed.
    bench.ClickTab(kProgrammerPage);
    for (const DialogPage* page : {static_cast<const DialogPage*>(&bench.config()),
                                   static_cast<const DialogPage*>(&bench.programmer())}) {
        // Each page is checked against its own legend table.
        const auto legend =
            page == &bench.config()
                ? std::span<const treecolors::LegendBox>(treecolors::ConfigPageLegend)
                : std::span<const treecolors::LegendBox>(treecolors::ProgrammerPageLegend);
        // grab is not a const member, hence the const_cast.
        const QImage image = const_cast<DialogPage*>(page)->grab().toImage();
        for (const treecolors::LegendBox& box : legend) {
            const QPoint centre = page->Control(box.controlId)->geometry().center();
            // Colours are compared exactly with the table's RGB, so any blending or a wrong entry
            // fails, and the message names the template and control.
            EXPECT_EQ(image.pixelColor(centre), QColor(box.color.r, box.color.g, box.color.b))
                << page->Template().resourceId << "/" << box.controlId;
        }
    }
}

} // namespace
