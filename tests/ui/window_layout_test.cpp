// The main window's size and what it shows around the pages: the room a larger window gives
// goes to the tree and the status boxes while the settings column keeps its template layout,
// nothing overlaps at the smallest size, the size and place are remembered, the status bar
// names the topology file and unsaved changes, the legend texts keep apart and the file
// dialogs open where the files are, large enough to read.
#include "app/status_bar_text.h"
#include "pages/config_page_model.h"
#include "pages/programmer_page_model.h"
#include "tests/support/qt_print.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTreeView>

namespace {

using uitest::WindowBench;

constexpr QSize kGrowth(240, 150);

// The visible controls of `page` whose rectangles overlap (group boxes hold others and are
// left out), and those that stick out of the page.
QStringList OverlapsOf(const DialogPage& page) {
    std::vector<const QWidget*> controls;
    for (const QWidget* child :
         page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden() && qobject_cast<const QGroupBox*>(child) == nullptr &&
            !child->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            controls.push_back(child);
        }
    }
    auto name = [](const QWidget* w) {
        const auto* label = qobject_cast<const QLabel*>(w);
        return w->objectName().isEmpty() && label != nullptr ? label->text() : w->objectName();
    };
    QStringList problems;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (!page.rect().contains(controls[i]->geometry())) {
            problems.push_back(name(controls[i]) + QStringLiteral(" sticks out"));
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->geometry().intersects(controls[j]->geometry())) {
                problems.push_back(name(controls[i]) + QStringLiteral(" / ") + name(controls[j]));
            }
        }
    }
    return problems;
}

QLabel* LabelWithText(const DialogPage& page, const QString& text) {
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

TEST(WindowLayout, ARoomierWindowGivesTheRoomToTheTreeAndTheStatusBoxes) {
    WindowBench bench;
    bench.WithoutBoardView(); // the board view would take the room on the execution page
    bench.LoadExample();
    MainWindow& w = *bench.window;
    CConfigPage& config = bench.config();
    CProgrammerPage& programmer = bench.programmer();
    // Usable on a 1366 x 768 screen: the first size leaves room for a title bar.
    EXPECT_LE(w.width(), 1366);
    EXPECT_LE(w.height(), 768 - 40);
    EXPECT_EQ(config.size(), config.minimumSize());

    // Nothing overlaps at the smallest size the pages take.
    bench.ClickTab(kProgrammerPage);
    EXPECT_EQ(programmer.size(), programmer.minimumSize());
    EXPECT_EQ(OverlapsOf(programmer), QStringList());
    bench.ClickTab(kConfigPage);
    EXPECT_EQ(OverlapsOf(config), QStringList());

    const QRect tree = config.TreeFrame();
    const QRect box = config.Control(ConfigPageModel::kStatusBox)->geometry();
    const QRect settings = config.Control(ConfigPageModel::kSettingsGroup)->geometry();
    const QRect partList = config.Control(ConfigPageModel::kPartList)->geometry();
    const QRect legendText =
        LabelWithText(config, QStringLiteral("New to Topology - Unconfigured"))->geometry();
    w.resize(w.size() + kGrowth);
    QApplication::processEvents();
    ASSERT_EQ(config.size(), config.minimumSize() + kGrowth);

    // The tree takes the width and two thirds of the height, the status box below it the
    // width and the rest; the legend moves down with it; the settings column only moves right.
    const int treeGrowth = kGrowth.height() - kGrowth.height() / 3;
    EXPECT_EQ(config.TreeFrame(), tree.adjusted(0, 0, kGrowth.width(), treeGrowth));
    EXPECT_EQ(bench.tree().geometry(), config.TreeFrame());
    EXPECT_EQ(config.Control(ConfigPageModel::kStatusBox)->geometry(),
              box.adjusted(0, treeGrowth, kGrowth.width(), kGrowth.height()));
    EXPECT_EQ(config.Control(ConfigPageModel::kSettingsGroup)->geometry(),
              settings.translated(kGrowth.width(), 0));
    EXPECT_EQ(config.Control(ConfigPageModel::kPartList)->geometry(),
              partList.translated(kGrowth.width(), 0));
    EXPECT_EQ(LabelWithText(config, QStringLiteral("New to Topology - Unconfigured"))->geometry(),
              legendText.translated(0, treeGrowth));
    EXPECT_EQ(OverlapsOf(config), QStringList());

    // The execution page: the tree and the status box beside it take all of the height; what
    // stands below the status box moves down. The column beside the tree takes half of the
    // width: it moves right by the other half, and its wide controls (the status box, the
    // topology file, START) widen.
    w.resize(w.size() - kGrowth);
    bench.ClickTab(kProgrammerPage);
    const QRect runTree = programmer.TreeFrame();
    const QRect runBox = programmer.Control(ProgrammerPageModel::kStatusBox)->geometry();
    const QRect start = programmer.Control(ProgrammerPageModel::kStartButton)->geometry();
    const QRect file = programmer.Control(ProgrammerPageModel::kTopologyFileBox)->geometry();
    w.resize(w.size() + kGrowth);
    QApplication::processEvents();
    const int column = kGrowth.width() / 2;
    const int treeWidth = kGrowth.width() - column;
    EXPECT_EQ(programmer.TreeFrame(), runTree.adjusted(0, 0, treeWidth, kGrowth.height()));
    EXPECT_EQ(bench.tree().geometry(), programmer.TreeFrame());
    EXPECT_EQ(programmer.Control(ProgrammerPageModel::kStatusBox)->geometry(),
              runBox.translated(treeWidth, 0).adjusted(0, 0, column, kGrowth.height()));
    EXPECT_EQ(programmer.Control(ProgrammerPageModel::kStartButton)->geometry(),
              start.translated(treeWidth, kGrowth.height()).adjusted(0, 0, column, 0));
    EXPECT_EQ(programmer.Control(ProgrammerPageModel::kTopologyFileBox)->geometry(),
              file.translated(treeWidth, 0).adjusted(0, 0, column, 0));
    EXPECT_EQ(OverlapsOf(programmer), QStringList());
}

TEST(WindowLayout, TheWindowCanBeMaximisedAndRemembersItsSizeAndPlace) {
    const QRect placed(20, 30, 760, 540); // within the test screen
    {
        WindowBench bench;
        bench.LoadExample(); // nothing unsaved to ask about when it closes
        EXPECT_TRUE(bench.window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_LT(bench.window->minimumSizeHint().height(), bench.window->height())
            << "a smaller screen scrolls the pages instead";
        bench.window->setGeometry(placed);
        QApplication::processEvents();
        ASSERT_TRUE(bench.window->close());
    }
    {
        WindowBench again;
        EXPECT_EQ(again.window->geometry(), placed);
        again.LoadExample();
        // Maximised when it closed: maximised when it opens, over its remembered place.
        again.window->showMaximized();
        QApplication::processEvents();
        ASSERT_TRUE(again.window->close());
    }
    WindowBench maximised;
    EXPECT_TRUE(maximised.window->isMaximized());
    maximised.window->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(maximised.window->geometry(), placed);
}

TEST(WindowLayout, StatusBarNamesTheTopologyFileAndUnsavedChanges) {
    WindowBench bench;
    MainWindow& w = *bench.window;
    EXPECT_EQ(w.StatusBarTexts(), StatusBarTexts({QString(), false}));
    EXPECT_EQ(w.StatusBarTexts(),
              QStringList({QStringLiteral("no topology file"), QStringLiteral("unsaved changes")}));

    const QString path = bench.LoadExample();
    EXPECT_EQ(w.StatusBarTexts(), QStringList({QStringLiteral("topology file: ") + path}));

    // A change on the configuration page.
    QTest::mouseClick(bench.tree().viewport(), Qt::LeftButton, {},
                      bench.tree().visualRect(bench.Index(QStringLiteral("1-2-3"))).center());
    QTest::mouseClick(bench.config().ControlAs<QCheckBox>(ConfigPageModel::kVerifyCheck),
                      Qt::LeftButton);
    ASSERT_FALSE(bench.sheet().IsTopologySaved());
    EXPECT_EQ(w.StatusBarTexts(), QStringList({QStringLiteral("topology file: ") + path,
                                               QStringLiteral("unsaved changes")}));
    // Both are shown, the second whole, beside the first.
    QApplication::processEvents();
    const auto* fileField = w.statusBar()->findChild<QLabel*>(QStringLiteral("statusField0"));
    const auto* unsavedField = w.statusBar()->findChild<QLabel*>(QStringLiteral("statusField1"));
    ASSERT_NE(fileField, nullptr);
    ASSERT_NE(unsavedField, nullptr);
    EXPECT_TRUE(unsavedField->isVisible());
    EXPECT_EQ(unsavedField->text(), QStringLiteral("unsaved changes"));
    EXPECT_LT(fileField->geometry().right(), unsavedField->geometry().left());

    // Saved under another name.
    const QString other = QDir::current().absoluteFilePath(QStringLiteral("other.tcf"));
    OperatorDialogs::SetNextFile(other);
    w.CommandAction(MainWindow::kTopologySave)->trigger();
    EXPECT_EQ(w.StatusBarTexts(), QStringList({QStringLiteral("topology file: ") + other}));
    // A path too long for the bar is shortened in its middle; the tooltip has it whole.
    w.resize(300, w.height());
    QApplication::processEvents();
    const auto* field = w.statusBar()->findChild<QLabel*>(QStringLiteral("statusField0"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("topology")));
    EXPECT_TRUE(field->text().contains(QChar(0x2026))) << field->text().toStdString();
    EXPECT_TRUE(field->text().endsWith(QStringLiteral("other.tcf")));
    EXPECT_EQ(field->toolTip(), QStringLiteral("topology file: ") + other);
    // The bar is below the pages, outside them.
    EXPECT_FALSE(w.statusBar()->isAncestorOf(&bench.config()));
    EXPECT_GE(w.statusBar()->geometry().top(), w.centralWidget()->geometry().bottom());
}

TEST(WindowLayout, LegendTextsOfTheExecutionPageKeepApart) {
    WindowBench bench;
    const CProgrammerPage& page = bench.programmer();
    const int gap = 2 * page.fontMetrics().averageCharWidth();
    struct Pair {
        const char* left;
        int rightId;
    };
    for (const Pair& pair :
         {Pair{"Device Detect Error", 1056}, Pair{"Programming / Verifying", 1057}}) {
        const QLabel* left = LabelWithText(page, QString::fromLatin1(pair.left));
        const QWidget* right = page.Control(pair.rightId);
        ASSERT_NE(left, nullptr) << pair.left;
        const int textEnd = left->x() + left->fontMetrics().horizontalAdvance(left->text());
        EXPECT_GE(right->x() - textEnd, gap) << pair.left;
        EXPECT_EQ(qobject_cast<const QLabel*>(right)->font().stretch(), left->font().stretch())
            << "not squeezed";
    }
}

TEST(WindowLayout, FileDialogsOpenWhereTheFilesAreAndShowTheirColumns) {
    WindowBench bench;
    const QString path = bench.LoadExample();
    const QString folder = QFileInfo(path).absolutePath();

    // Topology > Load asks for the folder of the topology in use; the dialog opens there.
    bench.window->CommandAction(MainWindow::kTopologyLoad)->trigger();
    ASSERT_FALSE(OperatorDialogs::FileRequests().empty());
    const FileDialogRequest request = OperatorDialogs::FileRequests().back();
    EXPECT_EQ(request.directory, folder);

    const std::unique_ptr<QFileDialog> dialog =
        OperatorDialogs::MakeFileDialog(bench.window.get(), request);
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(folder));
    dialog->show();
    QApplication::processEvents();
    const auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible()) << "the detail view";
    const QHeaderView* header = list->header();
    ASSERT_GE(header->count(), 4);
    // Name, size, type and date side by side within the list, the name the widest.
    EXPECT_LE(header->sectionViewportPosition(3), list->viewport()->width());
    EXPECT_GE(header->sectionSize(0), 3 * header->sectionSize(1));
    const QFontMetrics metrics = list->fontMetrics();
    EXPECT_GE(header->sectionSize(1), metrics.horizontalAdvance(QStringLiteral("999.9 KiB")));
    const QString date = QLocale::system().toString(
        QDateTime(QDate(2026, 12, 30), QTime(23, 59, 59)), QLocale::ShortFormat);
    EXPECT_GE(header->sectionSize(3), metrics.horizontalAdvance(date) + 8) << date.toStdString();
    const QSize screen = bench.window->screen()->availableGeometry().size();
    EXPECT_LE(dialog->width(), screen.width());
    EXPECT_LE(dialog->height(), screen.height());
    dialog->hide();
}

} // namespace
