// The window from the keyboard and through a screen reader: menus open with F10, Alt and their
// mnemonics, the topology commands have their shortcuts, Enter presses the focused button,
// every Tab stop shows its focus, every control has a name, tree items and counters say what
// they show, and an accessibility action does what a click does.
#include "pages/config_page_model.h"
#include "pages/programmer_page_model.h"
#include "tests/support/qt_print.h"
#include "ui/counters_panel.h"
#include "ui/focus_ring.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include <set>

namespace {

using namespace Qt::Literals::StringLiterals;
using uitest::WindowBench;
using M = ProgrammerPageModel;

QString AccessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

QChar Mnemonic(const QString& text) {
    const qsizetype at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

TEST(Keyboard, EveryMenuOpensFromTheKeyboard) {
    WindowBench bench;
    MainWindow& w = *bench.window;
    // Every popup and every item has a letter of its own within its menu.
    std::set<QChar> popups;
    for (QAction* popup : w.menuBar()->actions()) {
        const QChar letter = Mnemonic(popup->text());
        EXPECT_FALSE(letter.isNull()) << popup->text().toStdString();
        EXPECT_TRUE(popups.insert(letter).second) << popup->text().toStdString();
        std::set<QChar> items;
        for (QAction* item : popup->menu()->actions()) {
            EXPECT_TRUE(items.insert(Mnemonic(item->text())).second) << item->text().toStdString();
        }
    }
    // F10, and Alt pressed and let go on its own, open the first menu.
    for (const bool f10 : {true, false}) {
        bench.tree().setFocus();
        if (f10) {
            QTest::keyClick(&bench.tree(), Qt::Key_F10);
        } else {
            QTest::keyPress(&bench.tree(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(&bench.tree(), Qt::Key_Alt);
        }
        QApplication::processEvents();
        QMenu* first = w.Menu(MainWindow::kExecutionOptionsMenu);
        EXPECT_EQ(w.menuBar()->activeAction(), first->menuAction()) << f10;
        if (!first->isVisible()) {
            // The menu bar has the keyboard, its first menu highlighted: Down opens it.
            QTest::keyClick(w.menuBar(), Qt::Key_Down);
        }
        EXPECT_TRUE(first->isVisible()) << f10;
        first->hide();
        w.menuBar()->setActiveAction(nullptr);
    }
}

TEST(Keyboard, TopologyShortcutsWorkWhereTheTopologyMenuDoes) {
    WindowBench bench;
    const QString path = bench.LoadExample();
    OperatorDialogs::ResetTestHook();
    bench.tree().setFocus();
    QTest::keyClick(&bench.tree(), Qt::Key_O, Qt::ControlModifier); // Load: the dialog opens
    QTest::keyClick(&bench.tree(), Qt::Key_S, Qt::ControlModifier); // Save: the dialog opens
    EXPECT_EQ(OperatorDialogs::FileRequests().size(), 2u);
    // On the execution page the Topology menu is greyed, its shortcuts too.
    bench.ClickTab(kProgrammerPage);
    OperatorDialogs::ResetTestHook();
    bench.tree().setFocus();
    for (const Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_S}) {
        QTest::keyClick(&bench.tree(), key, Qt::ControlModifier);
    }
    EXPECT_TRUE(OperatorDialogs::FileRequests().empty());
    EXPECT_EQ(bench.sheet().GetCurrentTopologyFile(), path);
}

TEST(Keyboard, EnterPressesTheFocusedButtonAndNothingElse) {
    uitest::UseBenchWithProgrammingTime(1500);
    WindowBench bench;
    bench.LoadExample();
    bench.ClickTab(kProgrammerPage);
    auto* start = bench.programmer().ControlAs<QAbstractButton>(M::kStartButton);
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_TRUE(bench.sheet().GetProgrammerStatus());
    EXPECT_FALSE(start->isVisible());
    auto* stop = bench.programmer().ControlAs<QAbstractButton>(M::kStopButton);
    stop->setFocus();
    QTest::keyClick(stop, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(stop->isVisible()) << "STOP was pressed";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bench.sheet().LastRun().ended; }, 20000));
    EXPECT_TRUE(bench.window->isVisible());
}

// Tab goes round each page; wherever it stops, the ring is around the control.
TEST(Keyboard, EveryTabStopShowsItsFocus) {
    WindowBench bench;
    bench.LoadExample();
    bench.sheet().SelectTreeItem(bench.Item(u"1-1-2"_s)); // a hub: its settings can be used
    for (const int page : {kConfigPage, kProgrammerPage}) {
        bench.ClickTab(page);
        QApplication::processEvents();
        bench.tree().setFocus();
        QApplication::processEvents();
        std::set<QWidget*> stops;
        for (int i = 0; i < 40; ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (!stops.insert(focused).second) {
                break; // round once
            }
            const FocusRing& ring = bench.window->Focus();
            EXPECT_EQ(ring.Target(), focused) << focused->objectName().toStdString();
            EXPECT_TRUE(ring.isVisible()) << focused->objectName().toStdString();
            EXPECT_EQ(ring.parentWidget(), focused->parentWidget());
            EXPECT_TRUE(ring.geometry().contains(focused->geometry()))
                << focused->objectName().toStdString();
            EXPECT_GT(ring.geometry().width(), focused->width());
            QTest::keyClick(focused, Qt::Key_Tab);
            QApplication::processEvents();
        }
        EXPECT_GE(stops.size(), page == kConfigPage ? 7u : 5u) << "page " << page;
    }
}

TEST(Accessibility, EveryControlOfBothPagesHasAName) {
    WindowBench bench;
    bench.LoadExample();
    for (const int page : {kConfigPage, kProgrammerPage}) {
        bench.ClickTab(page);
        const DialogPage& shown = page == kConfigPage
                                      ? static_cast<DialogPage&>(bench.config())
                                      : static_cast<DialogPage&>(bench.programmer());
        for (const ControlTemplate& control : shown.Template().controls) {
            if (control.id == kNoControlId || control.id == 1000) {
                continue;
            }
            EXPECT_FALSE(AccessibleName(shown.Control(control.id)).isEmpty())
                << page << "/" << control.id;
        }
        EXPECT_EQ(AccessibleName(&bench.tree()), u"Topology tree"_s);
    }
    EXPECT_EQ(AccessibleName(bench.config().Control(ConfigPageModel::kBrowseButton)),
              u"Choose the file"_s);
    EXPECT_EQ(AccessibleName(bench.programmer().Control(M::kStatusBox)),
              u"Program Status Update"_s);
    // The counters say their column and row.
    const auto* passed = bench.programmer().Counters()->findChild<QLabel*>(u"todayPassed"_s);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(AccessibleName(const_cast<QLabel*>(passed)), u"Today, Passed"_s);
}

TEST(Accessibility, TreeItemsTellTheirStateAndMarkerInWords) {
    WindowBench bench;
    bench.LoadExample();
    const QModelIndex fennel = bench.Index(u"1-1-2"_s);
    EXPECT_EQ(fennel.data(Qt::AccessibleTextRole).toString(), u"Fennel, configured"_s);
    EXPECT_EQ(fennel.data(Qt::AccessibleDescriptionRole).toString(),
              u"Part of Topology - Configured (Operation Selected)"_s);
    bench.ClickTab(kProgrammerPage);
    EXPECT_EQ(fennel.data(Qt::AccessibleTextRole).toString(), u"Fennel   -   [R], unprogrammed"_s);
    EXPECT_EQ(fennel.data(Qt::AccessibleDescriptionRole).toString(),
              u"New Unprogrammed; Safe to Remove"_s);
    // A screen reader gets the same through the tree's own interface.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&bench.tree());
    ASSERT_NE(tree, nullptr);
    bool found = false;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* cell = tree->child(i);
        if (cell != nullptr &&
            cell->text(QAccessible::Name) == u"Fennel   -   [R], unprogrammed"_s) {
            found = true;
            EXPECT_EQ(cell->text(QAccessible::Description), u"New Unprogrammed; Safe to Remove"_s);
        }
    }
    EXPECT_TRUE(found);
}

// A tab or a radio button chosen through the accessibility interface goes through the same
// rules as a click.
TEST(Accessibility, ActionsDoWhatAClickDoes) {
    WindowBench bench;
    QAccessibleInterface* bar =
        QAccessible::queryAccessibleInterface(bench.window->Tabs().tabBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->childCount(), 2); // the tabs first, then the bar's scroll buttons
    auto press = [](QAccessibleInterface* target) {
        ASSERT_NE(target->actionInterface(), nullptr);
        target->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QApplication::processEvents();
    };
    press(bar->child(kProgrammerPage));
    EXPECT_EQ(bench.window->Tabs().currentIndex(), kConfigPage) << "unsaved: refused";
    EXPECT_EQ(OperatorDialogs::MessageTexts(),
              QStringList({u"Save the topology before Programming"_s}));

    const QString path = bench.LoadExample();
    press(bar->child(kProgrammerPage));
    EXPECT_EQ(bench.window->Tabs().currentIndex(), kProgrammerPage);
    EXPECT_EQ(bench.tree().parentWidget(), &bench.programmer());
    EXPECT_EQ(bench.programmer().ControlAs<QPlainTextEdit>(M::kTopologyFileBox)->toPlainText(),
              path);

    QAccessibleInterface* automated =
        QAccessible::queryAccessibleInterface(bench.programmer().Control(M::kRadioAutomated));
    ASSERT_NE(automated, nullptr);
    ASSERT_NE(automated->actionInterface(), nullptr);
    automated->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_FALSE(bench.sheet().IsExecuteOnce());
    EXPECT_TRUE(bench.window->CommandAction(MainWindow::kAutomatedExecution)->isChecked());
    EXPECT_FALSE(bench.window->CommandAction(MainWindow::kExecuteOnce)->isChecked());
}

} // namespace
