// The board view in the window: where it stands (in the room beyond the execution page, never
// over one of the page's controls, behind View > Board View which the window remembers), its
// tiles through a real run, the alarm a failed board raises, and what the window says about a
// paused record and a silent line database.
#include "app/settings_store.h"
#include "pages/programmer_page_model.h"
#include "tests/support/bench_builder.h"
#include "tests/support/qt_print.h"
#include "tests/support/topology_file.h"
#include "ui/alarm_banner.h"
#include "ui/board_tile_widget.h"
#include "ui/board_view.h"
#include "ui/counters_panel.h"
#include "ui/execution_tab.h"
#include "ui/page_scroller.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QRegularExpression>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace testsupport;
using uitest::WindowBench;
using M = ProgrammerPageModel;

// Whether all of `widget` can be seen: shown, and not cut off by a scroller or the window.
bool WhollyInView(const QWidget* widget) {
    return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
}

void OpenOnExecutionPage(const WindowBench& bench, const QString& tcf) {
    OperatorDialogs::SetNextFile(tcf);
    bench.window->CommandAction(MainWindow::kTopologyLoad)->trigger();
    bench.ClickTab(kProgrammerPage);
    ASSERT_EQ(bench.window->Tabs().currentIndex(), kProgrammerPage);
}

bool RunOnce(const WindowBench& bench) {
    QTest::mouseClick(bench.programmer().ControlAs<QAbstractButton>(M::kStartButton),
                      Qt::LeftButton);
    const bool ended = PumpUntil([&] { return bench.sheet().LastRun().ended; }, 30000);
    QApplication::processEvents();
    return ended;
}

BoardView& Boards(const WindowBench& bench) {
    return bench.window->ExecutionPageTab().Boards();
}

TEST(BoardView, TakesTheRoomBeyondThePageAndNeverCoversItsControls) {
    WindowBench bench;
    OpenOnExecutionPage(bench, bench.LoadExample());
    // At the page's own size there is no room: the page is as it always was.
    EXPECT_FALSE(Boards(bench).isVisible());

    for (const QSize size : {QSize(1900, 1000), QSize(1300, 1040)}) {
        bench.window->resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(Boards(bench).isVisible());
        EXPECT_EQ(Boards(bench).Tiles().size(), 8u);
        const QRect board = Boards(bench).geometry();
        const QRect page = bench.window->ExecutionPageTab().Scroller().geometry();
        EXPECT_FALSE(board.intersects(page));
        // Wide: beside the page; tall: below it.
        EXPECT_EQ(board.left() >= page.right(), size.width() == 1900);
        for (const int id : {int(M::kStartButton), int(M::kRadioOnce), int(M::kRadioAutomated),
                             int(M::kStatusBox), int(M::kTopologyFileBox)}) {
            EXPECT_TRUE(WhollyInView(bench.programmer().Control(id))) << id;
        }
        EXPECT_TRUE(WhollyInView(&bench.tree()));
        EXPECT_TRUE(WhollyInView(bench.programmer().Counters()));
        EXPECT_FALSE(bench.window->ExecutionPageTab().ControlsPinned());
    }

    // View > Board View hides it, the page takes the room, and the window remembers.
    bench.window->BoardViewAction()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(Boards(bench).isVisible());
    EXPECT_EQ(bench.window->ExecutionPageTab().Scroller().width(),
              bench.window->ExecutionPageTab().width());
    EXPECT_FALSE(settingsstore::ReadFlag(settingsstore::kBoardViewKey, true));
}

TEST(BoardView, TilesShowEachPositionsBoardResultSerialAndCountsAfterARun) {
    WindowBench bench;
    OpenOnExecutionPage(bench, bench.LoadExample());
    bench.window->resize(1900, 1000);
    ASSERT_TRUE(RunOnce(bench));
    BoardTileWidget* tile = Boards(bench).TileAt(u"1-1-2"_s);
    ASSERT_NE(tile, nullptr);
    const QStringList lines = tile->Lines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], u"1-1-2   Fennel"_s);
    EXPECT_EQ(lines[1], u"\u2714 passed"_s);
    EXPECT_TRUE(lines[2].startsWith(u"board Fennel \u2026"_s)) << lines[2].toStdString();
    EXPECT_EQ(lines[3], u"Programmed and Verified Successfully"_s);
    EXPECT_TRUE(QRegularExpression(u"^at \\d\\d:\\d\\d:\\d\\d \u00b7 serial KDX0001$"_s)
                    .match(lines[4])
                    .hasMatch())
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], u"passed 1 \u00b7 failed 0"_s);
    // The colour band is the tree's green; a screen reader reads the same as the lines.
    tile->repaint();
    const QImage image = tile->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(3, image.height() / 2)), QColor(0, 224, 0));
    EXPECT_TRUE(tile->accessibleName().contains(u"passed"_s));
    EXPECT_TRUE(tile->accessibleDescription().contains(ResultLine(tile->Tile())));
    EXPECT_FALSE(bench.window->Banner().isVisible());
}

TEST(BoardView, AFailedBoardRaisesAnAlarmOnItsTileAndInTheBanner) {
    SimBoard passing;
    SimBoard failing;
    failing.position = 2;
    failing.fault = u"program"_s;
    SimBenchJson json(1, 5);
    json.Add(passing).Add(failing);
    ASSERT_FALSE(UseBench(json.ToJson()).isEmpty());
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    const QString tcf = QDir::current().absoluteFilePath(u"two.tcf"_s);
    ASSERT_TRUE(WriteTopologyFile(
        tcf, {TopologyNode::Controller(u"1-1"_s),
              TopologyNode::Hub(u"1-1-1"_s, u"Left"_s, kMemorySpiPartialCfg, cfg, true, true),
              TopologyNode::Hub(u"1-1-2"_s, u"Right"_s, kMemorySpiPartialCfg, cfg, true, true)}));
    WindowBench bench;
    OpenOnExecutionPage(bench, tcf);
    bench.window->resize(1900, 1000);
    ASSERT_TRUE(RunOnce(bench));

    const BoardTileWidget* failed = Boards(bench).TileAt(u"1-1-2"_s);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->Look().alarm);
    EXPECT_EQ(failed->Lines()[1], u"\u2716 failed"_s);
    EXPECT_FALSE(Boards(bench).TileAt(u"1-1-1"_s)->Look().alarm);
    AlarmBanner& banner = bench.window->Banner();
    EXPECT_TRUE(banner.isVisible());
    ASSERT_EQ(banner.Lines().size(), 1);
    EXPECT_TRUE(banner.Lines()[0].startsWith(u"1-1-2 Right: failed: Failed Program Verify at "_s))
        << banner.Lines()[0].toStdString();
    EXPECT_EQ(banner.AlarmsRaised(), 1);
    // The banner stands above the pages: the window's controls keep their places.
    EXPECT_LE(banner.geometry().bottom(), bench.window->Tabs().geometry().top());
}

// The engine tells the window how the record and the line database are; a fake state shows
// where the window says it.
TEST(BoardView, APausedRecordAndASilentLineDatabaseAreToldEverywhereTheOperatorLooks) {
    WindowBench bench;
    OpenOnExecutionPage(bench, bench.LoadExample());
    LedgerHealth health;
    health.recordPaused = u"disk full"_s;
    health.lineSilentSince = QTime(9, 5, 7);
    health.rowsWaitingForLine = 3;
    bench.window->ShowLedgerHealth(health);
    QApplication::processEvents();

    const QString silent = u"line database not answering since 09:05:07"_s;
    AlarmBanner& banner = bench.window->Banner();
    EXPECT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.Lines().size(), 2);
    EXPECT_TRUE(banner.Lines()[0].startsWith(u"production record paused: disk full"_s));
    EXPECT_EQ(banner.Lines()[1], silent);
    EXPECT_TRUE(bench.window->LedgerHealthText().contains(silent));
    EXPECT_EQ(bench.programmer().Counters()->LedgerHealthText(),
              silent + u"\n3 rows waiting for the line database"_s);

    health.recordPaused.clear();
    health.lineSilentSince.reset();
    bench.window->ShowLedgerHealth(health);
    QApplication::processEvents();
    EXPECT_FALSE(banner.isVisible());
    EXPECT_TRUE(bench.window->LedgerHealthText().isEmpty());
    EXPECT_EQ(bench.programmer().Counters()->LedgerHealthText(),
              u"3 rows waiting for the line database"_s);
}

} // namespace
