// No gesture loses a setting or a line unasked: the wheel turns no list it passes over,
// closing with unsaved changes asks Save / Discard / Cancel, and a status box that the
// operator scrolled back stays where it is read while lines keep coming.
#include "pages/close_rules.h"
#include "pages/config_page_model.h"
#include "pages/status_box_text.h"
#include "tests/support/qt_print.h"
#include "ui/status_box.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

namespace {

using namespace Qt::Literals::StringLiterals;
using uitest::WindowBench;
using C = ConfigPageModel;

// One notch of the wheel over the middle of `widget`, as the mouse sends it.
void TurnWheel(QWidget* widget, int notches) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    QApplication::processEvents();
}

TEST(NoSettingLost, TheWheelChangesNoListWithoutTheFocus) {
    WindowBench bench;
    bench.LoadExample();
    bench.sheet().SelectTreeItem(bench.Item(u"1-1-2"_s)); // Fennel, "SPI Partial (CFG)"
    auto* memory = bench.config().ControlAs<QComboBox>(C::kMemoryList);
    ASSERT_TRUE(memory->isEnabled());
    ASSERT_EQ(memory->currentText(), u"SPI Partial (CFG)"_s);
    const QString file = bench.config().Model().Controls().At(C::kFileBox).text;
    bench.tree().setFocus();

    TurnWheel(memory, 1);
    EXPECT_EQ(memory->currentText(), u"SPI Partial (CFG)"_s);
    EXPECT_TRUE(bench.sheet().IsTopologySaved());
    EXPECT_EQ(bench.config().Model().Controls().At(C::kFileBox).text, file);
    EXPECT_EQ(memory->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus either";

    // Given the focus on purpose, the list takes the wheel as it always did.
    memory->setFocus();
    TurnWheel(memory, 1);
    EXPECT_EQ(memory->currentText(), u"SPI Copy from OTP"_s);
}

TEST(NoSettingLost, ClosingWithUnsavedChangesAsksSaveDiscardOrCancel) {
    WindowBench bench;
    bench.LoadExample();
    bench.sheet().SelectTreeItem(bench.Item(u"1-2-3"_s));
    bench.config().ControlAs<QAbstractButton>(C::kVerifyCheck)->click();
    ASSERT_FALSE(bench.sheet().IsTopologySaved());

    OperatorDialogs::ResetTestHook();
    OperatorDialogs::SetNextAnswer(MessageAnswer::Cancel);
    EXPECT_FALSE(bench.window->close());
    EXPECT_TRUE(bench.window->isVisible());
    ASSERT_EQ(OperatorDialogs::Messages().size(), 1u);
    const MessageRequest& asked = OperatorDialogs::Messages()[0];
    EXPECT_EQ(asked.text, QString::fromLatin1(closerules::kUnsavedChangesText));
    EXPECT_EQ(asked.buttons, MessageButtons::SaveDiscardCancel);
    // The real box has the three buttons; Escape is Cancel, Enter saves.
    const std::unique_ptr<QMessageBox> box = OperatorDialogs::MakeMessageBox(nullptr, asked);
    EXPECT_EQ(box->standardButtons(),
              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Save));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));

    // Save into a new file: the window closes and the file holds the change.
    const QString saved = QDir::current().absoluteFilePath(u"kept.tcf"_s);
    OperatorDialogs::SetNextAnswer(MessageAnswer::Save);
    OperatorDialogs::SetNextFile(saved);
    EXPECT_TRUE(bench.window->close());
    EXPECT_TRUE(QFileInfo(saved).isFile());
    EXPECT_EQ(bench.sheet().GetCurrentTopologyFile(), saved);
}

TEST(NoSettingLost, AStatusBoxScrolledBackStaysOnTheLinesBeingRead) {
    WindowBench bench;
    StatusBox* box = bench.config().StatusBoxWidget();
    for (int i = 0; i < 100; ++i) {
        bench.window->AppendStatus(kConfigPage, u"line %1"_s.arg(i));
    }
    QScrollBar* bar = box->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    EXPECT_TRUE(box->AtEnd()) << "at its end it follows";

    bar->setValue(20);
    const QString firstShown = box->cursorForPosition(QPoint(2, 2)).block().text();
    for (int i = 100; i < 120; ++i) {
        bench.window->AppendStatus(kConfigPage, u"line %1"_s.arg(i));
    }
    EXPECT_EQ(bar->value(), 20);
    EXPECT_EQ(box->cursorForPosition(QPoint(2, 2)).block().text(), firstShown);

    // The oldest text is cut (past 15000 characters): lines being read that are kept stay in
    // view.
    const QString filler(60, u'x');
    for (int i = 0; bench.config().Model().Status().Text().size() <= StatusBoxText::kLimit; ++i) {
        bench.window->AppendStatus(kConfigPage, filler + QString::number(i));
    }
    bar->setValue(bar->maximum() - 5); // among the last lines, which the cut keeps
    const QString before = box->cursorForPosition(QPoint(2, 2)).block().text();
    ASSERT_FALSE(box->AtEnd());
    bench.window->AppendStatus(kConfigPage, u"after the cut"_s);
    EXPECT_LT(bench.config().Model().Status().Text().size(),
              StatusBoxText::kLimit - StatusBoxText::kCut + 200);
    EXPECT_EQ(box->cursorForPosition(QPoint(2, 2)).block().text(), before);

    // Back at the end, it follows again.
    bar->setValue(bar->maximum());
    bench.window->AppendStatus(kConfigPage, u"newest"_s);
    EXPECT_TRUE(box->AtEnd());
    EXPECT_TRUE(box->toPlainText().endsWith(u"newest\n"_s));
}

} // namespace
