// The real main window on the simulated bench, for tests on the offscreen platform. Message
// boxes and file dialogs go to the dialog wrapper's test hook, so nothing modal ever runs.
#pragma once

#include "app/sheet.h"
#include "hub/device_data.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "topology/tcf_data.h"
#include "ui/config_page.h"
#include "ui/execution_tab.h"
#include "ui/main_window.h"
#include "ui/operator_dialogs.h"
#include "ui/programmer_page.h"
#include "ui/sheet_tabs.h"
#include "ui/status_box.h"
#include "ui/velmora_tree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>

namespace uitest {

// The screen of the offscreen platform: its size in device pixels and Qt's scale factor (the
// window sees size / scale). Tests run on a desk screen unless they ask for another.
struct TestScreen {
    QSize pixels{1920, 1080};
    double scale = 1.0;
};

// The QApplication of the test process (made before any widget), on `screen`. Each test runs
// in a process of its own, so a test may choose its screen before anything made the
// application.
inline QApplication& EnsureApplication(const TestScreen& screen = {}) {
    if (QApplication::instance() == nullptr) {
        const QString config = QDir::current().absoluteFilePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
                                      "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                      "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                           .arg(screen.pixels.width())
                           .arg(screen.pixels.height())
                           .toUtf8());
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        }
        if (screen.scale != 1.0) {
            qputenv("QT_SCALE_FACTOR", QByteArray::number(screen.scale));
        }
        static int argc = 1;
        static char name[] = "tessaro-ui-test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    return *qApp;
}

// The default bench with `programmingMs` per hub, so a run can be looked at while it goes on.
inline QString UseBenchWithProgrammingTime(int programmingMs) {
    QFile file(QStringLiteral(TESSARO_SOURCE_DIR "/examples/benches/default.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QByteArray json = file.readAll();
    const QByteArray slow = QByteArray("\"programmingMs\": ") + QByteArray::number(programmingMs);
    json.replace(QByteArray("\"programmingMs\": 20"), slow);
    return testsupport::UseBench(json);
}

class WindowBench {
public:
    explicit WindowBench(const TestScreen& screen = {}) {
        EnsureApplication(screen);
        OperatorDialogs::EnableTestHook();
        OperatorDialogs::ResetTestHook();
        window = std::make_unique<MainWindow>();
        window->OnInitDialog();
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    ~WindowBench() {
        CSheet& s = sheet();
        if (s.GetProgrammerStatus()) {
            static_cast<void>(s.StopProgramming()); // the wait below tells
            testsupport::PumpUntil([&s] { return s.LastRun().ended; }, 20000);
        }
    }
    WindowBench(const WindowBench&) = delete;
    WindowBench& operator=(const WindowBench&) = delete;

    CSheet& sheet() const { return window->Sheet(); }
    CVelmoraTree& tree() const { return window->Tree(); }
    CConfigPage& config() const { return window->ConfigPage(); }
    CProgrammerPage& programmer() const { return window->ProgrammerPage(); }

    TreeItem* Item(const QString& topology) const { return testsupport::ItemAt(sheet(), topology); }
    QModelIndex Index(const QString& topology) const {
        return sheet().GetTreeCtrl().IndexOf(Item(topology));
    }
    // Loads a scratch copy of the example topology through Topology > Load.
    QString LoadExample() const {
        const QString path = testsupport::CopyExampleTopology();
        OperatorDialogs::SetNextFile(path);
        window->CommandAction(MainWindow::kTopologyLoad)->trigger();
        return path;
    }
    // Clicks the tab of `page` as the operator does.
    void ClickTab(int page) const {
        QTabBar* bar = window->Tabs().tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    }

    // The pages alone take the room a larger window gives (View > Board View off).
    void WithoutBoardView() const { window->BoardViewAction()->setChecked(false); }

    // Draws the tree's text without antialiasing, so its colours can be read pixel by pixel.
    void PlainTreeText() const {
        QFont font = tree().font();
        font.setStyleStrategy(QFont::NoAntialias);
        tree().setFont(font);
    }
    // Whether the tree, painted now, shows a pixel of `color` in the row of `index`.
    bool RowShowsColor(const QModelIndex& index, const QColor& color) const {
        const QImage image = tree().viewport()->grab().toImage();
        const QRect rect = tree().visualRect(index).intersected(image.rect());
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (image.pixel(x, y) == color.rgb()) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace uitest
