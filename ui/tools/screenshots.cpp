// tessaro-kdx-screenshots: renders the running window to PNG files, for the documentation.
// Run it like the program (scripts/screenshots prepares a scratch folder with the example
// topology remembered); it writes into the folder named as its argument:
//   config-page.png             the configuration page, a hub selected (configuration drawing)
//   execution-page.png          the execution page before a run (execution drawing), the
//                               counters of a fresh production record
//   execution-page-running.png  a run in progress (hubs being programmed and done) with the
//                               "Quit Tool?" box open over it: the run goes on under the box
//   execution-page-after-run.png the execution page after programming once
//   about-box.png               the About box
// Message boxes and file dialogs are answered by the test hook, so nothing waits for a user;
// the one box in the pictures is a real one, answered by the tool once it has its picture.
#include "app/sheet.h"
#include "app/topology_tree_model.h"
#include "hub/device_data.h"
#include "hub/hub_abi.h"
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

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaro-kdx-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));
    OperatorDialogs::EnableTestHook();

    MainWindow window;
    window.OnInitDialog();
    window.show();
    Pump(200);
    CSheet& sheet = window.Sheet();
    if (!sheet.IsTopologySaved()) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the remembered topology did not load\n");
        return 1;
    }

    bool ok = true;
    if (TreeItem* hub = FindItem(sheet, QStringLiteral("1-1-2"))) {
        sheet.SelectTreeItem(hub);
    }
    Pump(100);
    ok = Save(window, folder, "config-page.png") && ok;

    if (!sheet.RequestActivePage(kProgrammerPage)) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the execution page was refused\n");
        return 1;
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
    const bool ended = PumpUntil([&] { return sheet.LastRun().ended; }, 60000);
    Pump(300);
    if (!ended) {
        std::fprintf(stderr, "tessaro-kdx-screenshots: the run did not end within 60 s\n");
        ok = false;
    }
    ok = Save(window, folder, "execution-page-after-run.png") && ok;

    AboutDlg& about = window.AboutBox();
    about.OnInitDialog();
    about.show();
    Pump(100);
    ok = Save(about, folder, "about-box.png") && ok;
    about.hide();
    return ok ? 0 : 1;
}
