// The window on screens of several sizes and scale factors: it opens within the screen, and on
// the execution page START (then STOP) and the execution option stay in view while the rest
// of the page scrolls.
#include "pages/programmer_page_model.h"
#include "tests/support/qt_print.h"
#include "ui/execution_tab.h"
#include "ui/page_scroller.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

namespace {

using uitest::TestScreen;
using uitest::WindowBench;
using M = ProgrammerPageModel;

bool WhollyInView(const QWidget* widget) {
    return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
}

struct ScreenCase {
    const char* name;
    TestScreen screen;
    bool pageFits; // the pages fit without scrolling
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.name;
}

class ScreenFit : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenFit, TheWindowFitsAndStartAndTheExecutionOptionStayInView) {
    const ScreenCase& c = GetParam();
    WindowBench bench(c.screen);
    MainWindow& w = *bench.window;
    const QRect available = w.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(w.frameGeometry()))
        << w.frameGeometry().width() << "x" << w.frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
    EXPECT_TRUE(WhollyInView(w.statusBar()));

    bench.LoadExample();
    bench.ClickTab(kProgrammerPage);
    QApplication::processEvents();
    ExecutionTab& tab = w.ExecutionPageTab();
    EXPECT_EQ(tab.ControlsPinned(), !c.pageFits);
    for (const int id : {int(M::kStartButton), int(M::kRadioOnce), int(M::kRadioAutomated)}) {
        EXPECT_TRUE(WhollyInView(bench.programmer().Control(id))) << id;
    }
    // During a run STOP stands where START did.
    auto* start = bench.programmer().ControlAs<QAbstractButton>(M::kStartButton);
    start->click();
    QApplication::processEvents();
    ASSERT_TRUE(bench.sheet().LastRun().started);
    EXPECT_TRUE(WhollyInView(bench.programmer().Control(M::kStopButton)));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bench.sheet().LastRun().ended; }, 30000));
    QApplication::processEvents();
    EXPECT_TRUE(WhollyInView(start));

    // The pages scroll only in the direction they do not fit.
    bench.ClickTab(kConfigPage);
    QApplication::processEvents();
    const auto* config = qobject_cast<QScrollArea*>(bench.config().parentWidget()->parentWidget());
    ASSERT_NE(config, nullptr);
    const bool tooNarrow = config->viewport()->width() < bench.config().minimumWidth();
    EXPECT_EQ(config->horizontalScrollBar()->isVisible(), tooNarrow);
    if (c.pageFits) {
        EXPECT_FALSE(config->verticalScrollBar()->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenFit,
    ::testing::Values(ScreenCase{"Desk1920x1080", {{1920, 1080}, 1.0}, true},
                      ScreenCase{"Laptop1366x768", {{1366, 768}, 1.0}, true},
                      ScreenCase{"Small1024x600", {{1024, 600}, 1.0}, false},
                      ScreenCase{"Scale1_5On1920x1080", {{1920, 1080}, 1.5}, true},
                      ScreenCase{"Scale2On1920x1080", {{1920, 1080}, 2.0}, false}),
    [](const ::testing::TestParamInfo<ScreenCase>& param) {
        return std::string(param.param.name);
    });

} // namespace
