// The window on a real X server (a 1024 x 600 Xvfb with the openbox window manager, see
// with_xvfb.sh): with its frame it opens within the screen, START stays in view, and real
// input reaches it as an operator gives it: F10 opens the menu bar, a turn of the wheel over a
// list without the focus changes nothing, Enter presses the focused START.
#include "app/sheet.h"
#include "pages/config_page_model.h"
#include "pages/programmer_page_model.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "ui/config_page.h"
#include "ui/main_window.h"
#include "ui/operator_dialogs.h"
#include "ui/programmer_page.h"
#include "ui/sheet_tabs.h"
#include "ui/velmora_tree.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

namespace {

using namespace Qt::Literals::StringLiterals;
using M = ProgrammerPageModel;

QApplication& Application() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "tessaro-ui-x11-test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    return *qApp;
}

// Real input through the X server, as a keyboard and a mouse give it.
bool XInput(const QStringList& arguments) {
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}

bool OnScreen(const QWidget* widget) {
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect() &&
           widget->screen()->availableGeometry().contains(global);
}

TEST(RealWindow, FitsASmallScreenWithItsFrameAndTakesRealKeysAndTheWheel) {
    Application();
    OperatorDialogs::EnableTestHook();
    MainWindow window;
    window.OnInitDialog();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The window manager's frame arrives a little later.
    testsupport::PumpUntil([&] { return window.frameGeometry() != window.geometry(); }, 3000);
    testsupport::PumpFor(200);
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();

    OperatorDialogs::SetNextFile(testsupport::CopyExampleTopology());
    window.CommandAction(MainWindow::kTopologyLoad)->trigger();
    ASSERT_TRUE(window.Sheet().IsTopologySaved());

    // F10 opens the menu bar, Escape closes it again.
    window.Tree().setFocus();
    ASSERT_TRUE(XInput({u"key"_s, u"F10"_s}));
    EXPECT_TRUE(
        testsupport::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
    ASSERT_TRUE(XInput({u"key"_s, u"Escape"_s, u"Escape"_s}));
    testsupport::PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 3000);

    // The wheel over the memory type of a selected hub, the focus in the tree: nothing changes.
    window.Sheet().SelectTreeItem(testsupport::ItemAt(window.Sheet(), u"1-1-2"_s));
    auto* memory = window.ConfigPage().ControlAs<QComboBox>(ConfigPageModel::kMemoryList);
    // The page is wider than this screen: the operator scrolls the list into view first.
    auto* scroller = qobject_cast<QScrollArea*>(window.ConfigPage().parentWidget()->parentWidget());
    ASSERT_NE(scroller, nullptr);
    scroller->ensureWidgetVisible(memory);
    testsupport::PumpFor(200);
    ASSERT_TRUE(OnScreen(memory));
    const QString before = memory->currentText();
    window.Tree().setFocus();
    const QPoint over = memory->mapToGlobal(memory->rect().center());
    ASSERT_TRUE(XInput({u"mousemove"_s, QString::number(over.x()), QString::number(over.y()),
                        u"click"_s, u"5"_s, u"click"_s, u"5"_s}));
    testsupport::PumpFor(500);
    EXPECT_EQ(memory->currentText(), before);
    EXPECT_TRUE(window.Sheet().IsTopologySaved());

    // The execution page on this screen: START in view; Enter on it starts the run.
    window.Sheet().RequestActivePage(kProgrammerPage);
    testsupport::PumpFor(200);
    auto* start = window.ProgrammerPage().ControlAs<QAbstractButton>(M::kStartButton);
    EXPECT_TRUE(OnScreen(start));
    EXPECT_TRUE(OnScreen(window.ProgrammerPage().Control(M::kRadioAutomated)));
    start->setFocus();
    ASSERT_TRUE(XInput({u"key"_s, u"Return"_s}));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return window.Sheet().LastRun().started; }, 5000));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return window.Sheet().LastRun().ended; }, 30000));
    EXPECT_TRUE(window.isVisible());
}

} // namespace
