// tessaro-kdx-screenshots: renders the running window to PNG files, for the documentation.
// Run it like the program (scripts/screenshots prepares a scratch folder with a topology
// remembered); it writes into the folder named as its first argument. The second argument
// names the scene (the bench and the topology the script prepared for it):
//   pages (default), the example topology on the default bench slowed down:
//     config-page.png             the configuration page, a hub selected (configuration drawing)
//     execution-page.png          the execution page before a run (execution drawing), the
//                                 counters of a fresh production record
//     execution-page-running.png  a run in progress (hubs being programmed and done) with the
//                                 "Quit Tool?" box open over it: the run goes on under the box
//     execution-page-after-run.png the execution page after programming once
//     about-box.png               the About box
//   shift, the shift bench with its topology, an automated run:
//     board-view-shift.png        the board view beside the page in the middle of the shift,
//                                 a failed board and one that cannot be opened raising alarms
//   line, the example topology in line mode (the script starts the line database):
//     line-mode.png               the execution page after a run, counted for the line
//   small, the example topology on a 1024 x 600 screen:
//     small-screen.png            the window filling the screen during a run, the page
//                                 scrolling and START/STOP with the execution option in view
// Message boxes and file dialogs are answered by the test hook, so nothing waits for a user;
// the one box in the pictures is a real one, answered by the tool once it has its picture.
#include "app/sheet.h"
#include "app/topology_tree_model.h"
#include "hub/device_data.h"
#include "hub/hub_abi.h"
#include "pages/board_view_model.h"
#include "ui/about_dlg.h"
#include "ui/main_window.h"
#include "ui/operator_dialogs.h"
#include "ui/programmer_page.h"
#include "ui/velmora_tree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

void Pump(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

bool Save(QWidget& widget, const QDir& folder, const char* name) {
    widget.repaint();
    const QString path = folder.absoluteFilePath(QString::fromLatin1(name));
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: cannot write %s\n", qUtf8Printable(path));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(path));
    return true;
}

// The hub item whose internal port name is `topology`, or null.
TreeItem* FindItem(CSheet& sheet, const QString& topology) {
    for (TreeItem* item : sheet.GetTreeCtrl().AllItems()) {
        if (item->Record() != nullptr && item->Record()->GetInternalPortName() == topology) {
            return item;
        }
    }
    return nullptr;
}

// Whether the tree shows a hub being programmed and, at the same time, two that are done.
bool RunShowsBusyAndDoneHubs(CSheet& sheet) {
    int busy = 0;
    int done = 0;
    for (TreeItem* item : sheet.GetTreeCtrl().AllItems()) {
        CDeviceData* record = item->Record();
        if (record == nullptr || record->GetDeviceType() != hubabi::kDeviceTypeHub) {
            continue;
        }
        const int status = record->GetHubStatus();
        busy += status == hubabi::kStatusProgramming || status == hubabi::kStatusVerifying ||
                        status == hubabi::kStatusProgrammingAndVerifying
                    ? 1
                    : 0;
        done += status == hubabi::kStatusProgrammedAndVerified ||
                        status == hubabi::kStatusProgrammed || status == hubabi::kStatusVerified
                    ? 1
                    : 0;
    }
    return busy > 0 && done >= 2;
}

// The window with `box` over its middle, the box with a plain title bar (the offscreen
// platform draws no window frames).
bool SaveWithBox(QWidget& window, QMessageBox& box, const QDir& folder, const char* name) {
    window.repaint();
    box.repaint();
    QPixmap shot = window.grab();
    const QPixmap content = box.grab();
    const int titleHeight = box.fontMetrics().height() + 8;
    const QRect frame((shot.width() - content.width()) / 2 - 1,
                      (shot.height() - content.height() - titleHeight) / 2 - 1, content.width() + 2,
                      content.height() + titleHeight + 2);
    QPainter painter(&shot);
    painter.fillRect(frame, box.palette().color(QPalette::Highlight));
    painter.setPen(box.palette().color(QPalette::HighlightedText));
    painter.drawText(QRect(frame.left(), frame.top(), frame.width(), titleHeight + 1),
                     Qt::AlignCenter, box.windowTitle());
    painter.drawPixmap(frame.left() + 1, frame.top() + 1 + titleHeight, content);
    painter.end();
    const QString path = folder.absoluteFilePath(QString::fromLatin1(name));
    if (!shot.save(path)) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: cannot write %s\n", qUtf8Printable(path));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(path));
    return true;
}

bool WaitForTheEnd(CSheet& sheet) {
    const bool ended = PumpUntil([&] { return sheet.LastRun().ended; }, 60000);
    Pump(300);
    if (!ended) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the run did not end within 60 s\n");
    }
    return ended;
}

// The example topology on the default bench: both pages, a run under "Quit Tool?", the About
// box.
bool PagesScene(MainWindow& window, const QDir& folder) {
    CSheet& sheet = window.Sheet();
    bool ok = true;
    if (TreeItem* hub = FindItem(sheet, QStringLiteral("1-1-2"))) {
        sheet.SelectTreeItem(hub);
    }
    Pump(100);
    ok = Save(window, folder, "config-page.png") && ok;

    if (!sheet.RequestActivePage(kProgrammerPage)) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the execution page was refused\n");
        return false;
    }
    if (TreeItem* hub = FindItem(sheet, QStringLiteral("1-2-3"))) {
        sheet.SelectTreeItem(hub);
    }
    Pump(100);
    ok = Save(window, folder, "execution-page.png") && ok;

    auto* start = window.ProgrammerPage().ControlAs<QAbstractButton>(1025);
    start->click();
    // Ask to close while the run goes on; the picture is taken from inside the box's event
    // loop once hubs are being programmed and others are done, then the box is answered with
    // its default button (No).
    bool pictured = false;
    QTimer camera;
    camera.setInterval(20);
    QObject::connect(&camera, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !RunShowsBusyAndDoneHubs(sheet)) {
            return;
        }
        camera.stop();
        pictured = SaveWithBox(window, *box, folder, "execution-page-running.png");
        box->defaultButton()->click();
    });
    camera.start();
    OperatorDialogs::DisableTestHook();
    const bool closed = window.close();
    OperatorDialogs::EnableTestHook();
    camera.stop();
    if (closed || !pictured) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: no picture of the running line\n");
        ok = false;
    }
    ok = WaitForTheEnd(sheet) && ok;
    ok = Save(window, folder, "execution-page-after-run.png") && ok;

    AboutDlg& about = window.AboutBox();
    about.OnInitDialog();
    about.show();
    Pump(100);
    ok = Save(about, folder, "about-box.png") && ok;
    about.hide();
    return ok;
}

// The shift bench in an automated run, pictured when the sockets show a pass, a failed
// verification and a board that cannot be opened.
bool ShiftScene(MainWindow& window, const QDir& folder) {
    CSheet& sheet = window.Sheet();
    window.resize(1600, 900);
    sheet.OnProgramoptionsAutomatedprogram();
    window.ShowExecutionOption(sheet.IsExecuteOnce());
    Pump(200);
    window.ProgrammerPage().ControlAs<QAbstractButton>(1025)->click();
    const BoardViewModel& boards = sheet.Boards();
    const auto word = [&](const char* position) {
        const BoardTile* tile = boards.Tile(QString::fromLatin1(position));
        return tile != nullptr ? LookOfTile(*tile).word : QString();
    };
    const bool shown = PumpUntil(
        [&] {
            return word("1-1-1-1") == QLatin1String("passed") &&
                   word("1-1-2-1") == QLatin1String("failed") &&
                   word("1-1-3-1") == QLatin1String("device detect error");
        },
        30000);
    Pump(300);
    bool ok = shown && Save(window, folder, "board-view-shift.png");
    if (!shown) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the shift never showed its failures\n");
    }
    window.ProgrammerPage().ControlAs<QAbstractButton>(1023)->click();
    return WaitForTheEnd(sheet) && ok;
}

// The example topology run once in line mode.
bool LineScene(MainWindow& window, const QDir& folder) {
    CSheet& sheet = window.Sheet();
    window.resize(1600, 900);
    if (!sheet.RequestActivePage(kProgrammerPage)) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the execution page was refused\n");
        return false;
    }
    window.ProgrammerPage().ControlAs<QAbstractButton>(1025)->click();
    bool ok = WaitForTheEnd(sheet);
    Pump(300);
    return Save(window, folder, "line-mode.png") && ok;
}

// A 1024 x 600 screen: the window fills it, the page scrolls, START/STOP and the execution
// option stay in view; pictured during a run.
bool SmallScene(MainWindow& window, const QDir& folder) {
    CSheet& sheet = window.Sheet();
    if (!sheet.RequestActivePage(kProgrammerPage)) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the execution page was refused\n");
        return false;
    }
    window.ProgrammerPage().ControlAs<QAbstractButton>(1025)->click();
    const bool busy = PumpUntil([&] { return RunShowsBusyAndDoneHubs(sheet); }, 30000);
    bool ok = busy && Save(window, folder, "small-screen.png");
    return WaitForTheEnd(sheet) && ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
                     "usage: tessaro-kdx-screenshots OUTPUT_FOLDER [pages|shift|line|small]\n");
        return 2;
    }
    const QString scene = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("pages");
    QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));
    OperatorDialogs::EnableTestHook();

    MainWindow window;
    window.OnInitDialog();
    window.show();
    Pump(200);
    if (!window.Sheet().IsTopologySaved()) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the remembered topology did not load\n");
        return 1;
    }
    bool ok = false;
    if (scene == QLatin1String("pages")) {
        ok = PagesScene(window, folder);
    } else if (scene == QLatin1String("shift")) {
        ok = ShiftScene(window, folder);
    } else if (scene == QLatin1String("line")) {
        ok = LineScene(window, folder);
    } else if (scene == QLatin1String("small")) {
        ok = SmallScene(window, folder);
    } else {
        std::fprintf(stderr, "tessaro-kdx-screenshots: no scene %s\n", qUtf8Printable(scene));
        return 2;
    }
    return ok ? 0 : 1;
}
