// The main window: caption, menus and tabs, the page and close rules as the operator meets
// them, Enter and Escape, the About box, the second instance, and one run of the example
// topology through the real window.
#include "app/single_instance.h"
#include "pages/config_page_model.h"
#include "pages/programmer_page_model.h"
#include "pages/tree_colors.h"
#include "tests/support/qt_print.h"
#include "ui/about_dlg.h"
#include "ui/velmora_tree_delegate.h"
#include "ui/zephran_app.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace {

using uitest::WindowBench;

TEST(MainWindow, CaptionMenusAndTabs) {
    WindowBench bench;
    MainWindow& w = *bench.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kelvane Tessaro KDX Hub Tool"));
    EXPECT_FALSE(w.windowIcon().isNull());

    // The texts as shown (the & marks the mnemonic's letter, shown underlined).
    const auto shown = [](const QAction* action) {
        // Each & not followed by another & is removed, as Qt does when it shows the text:
        // "E&xecution" becomes "Execution", and a doubled "A&&B" loses only its second & (the
        // first one has an & after it), leaving the literal "A&B".
        return QString(action->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
    };
    const QList<QAction*> popups = w.menuBar()->actions();
    // The order is checked by index, so View must come fourth, after the three command menus.
    ASSERT_EQ(popups.size(), 4);
    EXPECT_EQ(shown(popups[0]), QStringLiteral("Execution Options"));
    EXPECT_EQ(shown(popups[1]), QStringLiteral("Topology"));
    EXPECT_EQ(shown(popups[2]), QStringLiteral("Help"));
    EXPECT_EQ(shown(popups[3]), QStringLiteral("View")) << "the window's own, after the others";
    struct Item {
        int command;
        const char* text;
    };
    // Each command number is paired with its expected text. Load and Save keep their trailing
    // spaces, because shown() strips only ampersands and the comparison is exact. Each action's
    // objectName must also be the number written in decimal.
    for (const Item& item :
         {Item{32773, "Execute Once"}, Item{32774, "Automated Execution"}, Item{32775, "New"},
          Item{32776, "Load       "}, Item{32777, "Save       "}, Item{32781, "About"}}) {
        QAction* action = w.CommandAction(item.command);
        ASSERT_NE(action, nullptr) << item.command;
        EXPECT_EQ(shown(action), QString::fromLatin1(item.text));
        EXPECT_EQ(action->objectName(), QString::number(item.command));
    }
    // With nothing loaded, the first execution command starts checked and the second unchecked.
    EXPECT_TRUE(w.CommandAction(32773)->isChecked());
    EXPECT_FALSE(w.CommandAction(32774)->isChecked());

    ASSERT_EQ(w.Tabs().count(), 2);
    EXPECT_EQ(w.Tabs().tabText(0), QStringLiteral("Kelvane Tessaro KDX Configuration Page"));
    EXPECT_EQ(w.Tabs().tabText(1), QStringLiteral("Kelvane Tessaro KDX Execution Page"));
    EXPECT_EQ(w.Tabs().currentIndex(), 0);
    // One tree widget is shared by both pages: it starts parented to the configuration page and
    // fills exactly that page's TreeFrame rectangle.
    EXPECT_EQ(bench.tree().parentWidget(), &bench.config());
    EXPECT_EQ(bench.tree().objectName(), QStringLiteral("4101"));
    EXPECT_EQ(bench.tree().geometry(), bench.config().TreeFrame());

    // A start without a remembered topology says so in the configuration page's box.
    EXPECT_TRUE(bench.config().Model().Status().Text().startsWith(
        QStringLiteral("Error loading last saved topology\r\n"
                       "Enumeration current topology to configure\r\n")));
}

// Tab clicks are refused until a topology is saved, and each move of the tab moves the tree along
// with it.
TEST(MainWindow, TabClicksAskTheSheetAndTheExecutionPageNeedsASavedTopology) {
    WindowBench bench;
    MainWindow& w = *bench.window;
    ASSERT_FALSE(bench.sheet().IsTopologySaved());

    // Nothing is saved yet, so the click is refused: the tab stays 0, one message is recorded, and
    // the tree stays where it was.
    bench.ClickTab(kProgrammerPage);
    EXPECT_EQ(w.Tabs().currentIndex(), 0);
    EXPECT_EQ(OperatorDialogs::MessageTexts(),
              QStringList({QStringLiteral("Save the topology before Programming")}));
    EXPECT_EQ(bench.tree().parentWidget(), &bench.config());

    // LoadExample leaves the sheet reporting the topology as saved, so the same click now succeeds
    // and the tree is reparented into the execution page's frame.
    const QString path = bench.LoadExample();
    ASSERT_TRUE(bench.sheet().IsTopologySaved());
    bench.ClickTab(kProgrammerPage);
    EXPECT_EQ(w.Tabs().currentIndex(), 1);
    EXPECT_EQ(bench.tree().parentWidget(), &bench.programmer());
    EXPECT_EQ(bench.tree().geometry(), bench.programmer().TreeFrame());
    // On the execution page the Topology menu is disabled while Execution Options stays enabled;
    // going back to tab 0 enables Topology again.
    EXPECT_FALSE(w.Menu(MainWindow::kTopologyMenu)->menuAction()->isEnabled());
    EXPECT_TRUE(w.Menu(MainWindow::kExecutionOptionsMenu)->menuAction()->isEnabled());
    auto* file =
        bench.programmer().ControlAs<QPlainTextEdit>(ProgrammerPageModel::kTopologyFileBox);
    // The execution page's file box shows the exact path that LoadExample returned.
    EXPECT_EQ(file->toPlainText(), path);

    bench.ClickTab(kConfigPage);
    EXPECT_EQ(w.Tabs().currentIndex(), 0);
    EXPECT_TRUE(w.Menu(MainWindow::kTopologyMenu)->menuAction()->isEnabled());
    EXPECT_EQ(bench.tree().parentWidget(), &bench.config());
}

// Before a load, the Automated command is refused with the same message as a tab click: neither
// check mark changes and the tab stays put.
TEST(MainWindow, ExecutionOptionCommandsNeedASavedTopologyAndMoveToTheExecutionPage) {
    WindowBench bench;
    MainWindow& w = *bench.window;
    w.CommandAction(MainWindow::kAutomatedExecution)->trigger();
    EXPECT_TRUE(w.CommandAction(MainWindow::kExecuteOnce)->isChecked());
    EXPECT_FALSE(w.CommandAction(MainWindow::kAutomatedExecution)->isChecked());
    EXPECT_EQ(OperatorDialogs::MessageTexts(),
              QStringList({QStringLiteral("Save the topology before Programming")}));

    bench.LoadExample();
    // After a load, the command checks itself, unchecks Execute Once, switches to tab 1 and sets
    // the radio buttons to match.
    w.CommandAction(MainWindow::kAutomatedExecution)->trigger();
    EXPECT_FALSE(w.CommandAction(MainWindow::kExecuteOnce)->isChecked());
    EXPECT_TRUE(w.CommandAction(MainWindow::kAutomatedExecution)->isChecked());
    EXPECT_EQ(w.Tabs().currentIndex(), 1);
    EXPECT_TRUE(bench.programmer()
                    .ControlAs<QAbstractButton>(ProgrammerPageModel::kRadioAutomated)
                    ->isChecked());
    EXPECT_FALSE(bench.programmer()
                     .ControlAs<QAbstractButton>(ProgrammerPageModel::kRadioOnce)
                     ->isChecked());

    // The radio button changes the marks back.
    QTest::mouseClick(
        bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kRadioOnce),
        Qt::LeftButton);
    // Clicking the Once radio button updates both the menu's check marks and the sheet's
    // IsExecuteOnce flag.
    EXPECT_TRUE(w.CommandAction(MainWindow::kExecuteOnce)->isChecked());
    EXPECT_TRUE(bench.sheet().IsExecuteOnce());
}

TEST(MainWindow, EnterAndEscapeNeverCloseIt) {
    WindowBench bench;
    // Three different focus targets each get Return, keypad Enter and Escape, so that no single
    // widget's default handling closes the window or raises a box.
    for (QWidget* target : {static_cast<QWidget*>(bench.window.get()),
                            bench.config().Control(ConfigPageModel::kPrefixEdit),
                            static_cast<QWidget*>(&bench.tree())}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(target, key);
        }
    }
    // Pending events are processed first, so a close that had been queued would already have
    // hidden the window.
    QApplication::processEvents();
    EXPECT_TRUE(bench.window->isVisible());
    EXPECT_TRUE(OperatorDialogs::Messages().empty());
}

TEST(MainWindow, ClosingAsksOnlyWhileARunIsActive) {
    // The run is started and awaited below, so GetProgrammerStatus is true at both close attempts.
    uitest::UseBenchWithProgrammingTime(1500);
    {
        WindowBench bench;
        bench.LoadExample();
        bench.ClickTab(kProgrammerPage);
        QTest::mouseClick(
            bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kStartButton),
            Qt::LeftButton);
        ASSERT_TRUE(
            testsupport::PumpUntil([&] { return bench.sheet().GetProgrammerStatus(); }, 30000));

        // The recorded messages are cleared, so the size check counts only the Quit Tool? box.
        OperatorDialogs::ResetTestHook();
        OperatorDialogs::SetNextAnswer(MessageAnswer::No);
        EXPECT_FALSE(bench.window->close());
        EXPECT_TRUE(bench.window->isVisible());
        ASSERT_EQ(OperatorDialogs::Messages().size(), 1u);
        EXPECT_EQ(OperatorDialogs::Messages()[0].caption, QStringLiteral("Quit Tool?"));
        // The tab rule holds as well while the run goes on.
        bench.ClickTab(kConfigPage);
        // While the run is active, a click on the configuration tab is refused too, and the tab
        // stays at 1.
        EXPECT_EQ(bench.window->Tabs().currentIndex(), 1);

        // Yes closes the window while the run goes on inside the library.
        OperatorDialogs::SetNextAnswer(MessageAnswer::Yes);
        // With the answer set to Yes, close succeeds even though the run has not ended.
        EXPECT_TRUE(bench.window->close());
        EXPECT_FALSE(bench.window->isVisible());
    }
    // The first bench is destroyed at the end of the scope above. This one loads a topology but
    // never starts a run, so close returns true without asking anything.
    WindowBench idle;
    idle.LoadExample();
    OperatorDialogs::ResetTestHook();
    EXPECT_TRUE(idle.window->close());
    EXPECT_TRUE(OperatorDialogs::Messages().empty());
}

TEST(MainWindow, StopHidesBothButtonsUntilTheRunHasEnded) {
    uitest::UseBenchWithProgrammingTime(1500);
    WindowBench bench;
    bench.LoadExample();
    bench.ClickTab(kProgrammerPage);
    auto* start = bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kStartButton);
    auto* stop = bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kStopButton);
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bench.sheet().GetProgrammerStatus(); }, 30000));
    EXPECT_FALSE(start->isVisible());
    EXPECT_TRUE(stop->isVisible());

    // Pressing STOP hides START as well, and both buttons stay hidden until LastRun().ended; only
    // then does START show again.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(start->isVisible());
    EXPECT_FALSE(stop->isVisible());
    // The widget shows the status text with plain \n line ends, whereas the model's own text uses
    // \r\n.
    EXPECT_TRUE(bench.programmer().StatusBoxWidget()->toPlainText().endsWith(
        QStringLiteral("Stopping the execution engine. Please wait..\n")));

    ASSERT_TRUE(testsupport::PumpUntil([&] { return bench.sheet().LastRun().ended; }, 20000));
    EXPECT_TRUE(start->isVisible());
    EXPECT_FALSE(stop->isVisible());
}

TEST(MainWindow, AboutBoxShowsTheVersion) {
    WindowBench bench;
    // The test hook records the modal dialog by its title instead of showing it.
    bench.window->CommandAction(MainWindow::kHelpAbout)->trigger();
    EXPECT_EQ(OperatorDialogs::ModalDialogs(), QStringList({QStringLiteral("About")}));
    // The version label is found by its objectName.
    auto* version = bench.window->AboutBox().findChild<QLabel*>(QStringLiteral("1062"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Version 4.1.3.0"));
}

TEST(MainWindow, StatusBarAndAboutBoxNameTheHubLibrary) {
    WindowBench bench;
    // TESSARO_VERSION is pasted into the literal at compile time, so the expected text follows the
    // build's version.
    const QString text = QStringLiteral("hub library: Simulated hub bench " TESSARO_VERSION);
    EXPECT_EQ(bench.window->HubLibraryText(), text);
    // The window is shown first, because a child label of a hidden window never reports
    // isVisible() as true.
    bench.window->show();
    QApplication::processEvents();
    const auto* field = bench.window->findChild<QLabel*>(QStringLiteral("hubLibraryField"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    const auto* about = bench.window->AboutBox().findChild<QLabel*>(QStringLiteral("hubLibrary"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), text);
}

TEST(Application, ASecondInstanceSaysSoAndOpensNoWindow) {
    QApplication& app = uitest::EnsureApplication();
    OperatorDialogs::EnableTestHook();
    // The guard is acquired before InitInstance runs, so InitInstance meets an instance that is
    // already held.
    SingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), SingleInstanceGuard::Result::Acquired);

    // InitInstance returns 0, records exactly one Information message, and no top-level MainWindow
    // is left behind.
    EXPECT_EQ(CZephranApp::InitInstance(app), 0);
    ASSERT_EQ(OperatorDialogs::Messages().size(), 1u);
    EXPECT_EQ(OperatorDialogs::Messages()[0].text,
              QStringLiteral("Another Instance of the Tool already running"));
    EXPECT_EQ(OperatorDialogs::Messages()[0].icon, MessageIcon::Information);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<MainWindow*>(widget), nullptr);
    }
}

// The operator's way through one run: Load the example, switch to the execution page, START,
// and look at the tree, the buttons and the status box when the run has ended.
TEST(MainWindow, ProgramsTheExampleTopologyOnce) {
    WindowBench bench;
    bench.LoadExample();
    ASSERT_TRUE(bench.sheet().IsTopologySaved());
    bench.ClickTab(kProgrammerPage);
    ASSERT_EQ(bench.window->Tabs().currentIndex(), 1);

    auto* start = bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kStartButton);
    auto* stop = bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kStopButton);
    QTest::mouseClick(start, Qt::LeftButton);
    // The test waits in three stages: first for the start step to end, then checks that it really
    // started, then waits for the whole run to end.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bench.sheet().LastRun().startEnded; }, 30000));
    ASSERT_TRUE(bench.sheet().LastRun().started);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bench.sheet().LastRun().ended; }, 30000));
    QApplication::processEvents();

    EXPECT_TRUE(start->isVisible());
    EXPECT_FALSE(stop->isVisible());
    // Eight successes, one for each green hub in the table below.
    EXPECT_EQ(bench.sheet().LastRun().hubSuccesses, 8);
    EXPECT_TRUE(OperatorDialogs::Messages().empty());

    // The model's text uses \r\n line ends, while the box's plain text ends in "\n".
    const QString status = bench.programmer().Model().Status().Text();
    EXPECT_TRUE(status.contains(QStringLiteral("Started programming\r\n")));
    EXPECT_TRUE(status.contains(
        QStringLiteral("Status of Aster : Programmed and Verified Successfully\r\n")));
    EXPECT_TRUE(status.contains(QStringLiteral("Status of Dahlia : Verified Successfully\r\n")));
    EXPECT_TRUE(status.endsWith(QStringLiteral("Finish Programming\r\n")));
    // The box shows the same lines.
    const QString shown = bench.programmer().StatusBoxWidget()->toPlainText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Finish Programming\n")));

    // Programmed hubs are green, hubs without an operation black, other items grey; every
    // hub carries a removal marker.
    const Rgb green{0, 224, 0};
    const Rgb black{0, 0, 0};
    struct Expected {
        const char* topology;
        Rgb color;
        bool hub;
    };
    // The table holds 14 rows: 8 green hubs, 4 black hubs, and 2 grey items that are not hubs. The
    // hub flag is checked against whether the item's marker is empty.
    const Expected expected[] = {
        {"1-1-1", green, true},          {"1-1-2", green, true},
        {"1-1-1-2", green, true},        {"1-2-1", green, true},
        {"1-2-3", green, true},          {"1-2-3-1", green, true},
        {"1-2-3-2", green, true},        {"1-2-4", green, true},
        {"1-1-3", black, true},          {"1-1-4", black, true},
        {"1-1-5", black, true},          {"1-2-2", black, true},
        {"1-1", {127, 127, 127}, false}, {"1-1-1-1", {127, 127, 127}, false},
    };
    CVelmoraTreeDelegate& delegate = bench.tree().Delegate();
    bench.PlainTreeText();
    for (const Expected& e : expected) {
        const QModelIndex index = bench.Index(QString::fromLatin1(e.topology));
        ASSERT_TRUE(index.isValid()) << e.topology;
        const TreeItemLook look = delegate.LookOf(index);
        EXPECT_EQ(look.color, e.color) << e.topology;
        EXPECT_EQ(look.marker.isEmpty(), !e.hub) << e.topology;
        // The colour is checked twice: once in the delegate's look and once as a QColor in what
        // the tree row shows.
        EXPECT_TRUE(bench.RowShowsColor(index, QColor(e.color.r, e.color.g, e.color.b)))
            << e.topology;
    }
}

} // namespace
