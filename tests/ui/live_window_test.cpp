// The real window during an automated run with boards swapped in one socket, while a real
// "Quit Tool?" box is open over it: the box's event loop keeps the tree's colours and
// markers, the status lines and the preparation of arriving boards going, and Enter answers
// No, so the line keeps running.
#include "pages/programmer_page_model.h"
#include "tests/support/bench_builder.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"
#include "ui/velmora_tree_delegate.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <set>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace testsupport;

// One socket at 1-1-1 whose board is swapped every 600 ms, programmed in 150 ms.
QString UseSwappingSocket() {
    SimBenchJson bench(1, 150);
    bench.AddSwapped(SimBoard(),
                     {.count = 20, .everyMs = 600, .leaveEarlyMs = 150, .arriveEarlyMs = 100});
    if (UseBench(bench.ToJson()).isEmpty()) {
        return QString();
    }
    const QString tcf = QDir::current().absoluteFilePath(u"socket.tcf"_s);
    TopologyNode hub = TopologyNode::Hub(u"1-1-1"_s, u"Socket"_s, kMemorySpiPartialCfg,
                                         CopyExampleFile(u"fennel.cfg"_s), true, true);
    hub.Scheme(false, u"KDX"_s, u"0001"_s, u"9999"_s, u"0001"_s);
    return WriteTopologyFile(tcf, {TopologyNode::Controller(u"1-1"_s), hub}) ? tcf : QString();
}

// What the window showed while the box was open, sampled from inside its event loop.
struct SeenUnderTheBox {
    bool defaultIsNo = false;
    QString caption;
    std::set<QRgb> colours; // of the socket's hub
    std::set<QString> markers;
    qsizetype statusAtOpen = -1; // characters in the status box when it opened
    QString statusAtClose;
};

TEST(LiveWindow, AnOpenQuitBoxKeepsTheRunningLineLive) {
    const QString tcf = UseSwappingSocket();
    ASSERT_FALSE(tcf.isEmpty());
    uitest::WindowBench bench;
    OperatorDialogs::SetNextFile(tcf);
    bench.window->CommandAction(MainWindow::kTopologyLoad)->trigger();
    bench.ClickTab(kProgrammerPage);
    QTest::mouseClick(
        bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kRadioAutomated),
        Qt::LeftButton);
    QTest::mouseClick(
        bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kStartButton),
        Qt::LeftButton);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bench.sheet().GetProgrammerStatus(); }, 30000));
    const auto& status = bench.programmer().Model().Status();
    ASSERT_TRUE(
        PumpUntil([&] { return status.Text().contains(u"Status of Socket : Programmed"_s); }));

    SeenUnderTheBox seen;
    const QString prepared = u" : Device Prepared for operation"_s;
    QElapsedTimer open;
    QTimer sampler;
    sampler.setInterval(10);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        if (seen.statusAtOpen < 0) {
            open.start();
            seen.statusAtOpen = status.Text().size();
            seen.caption = box->windowTitle();
            seen.defaultIsNo = box->defaultButton() != nullptr &&
                               box->defaultButton() == box->button(QMessageBox::No);
        }
        const QModelIndex socket = bench.Index(u"1-1-1"_s);
        if (socket.isValid()) {
            const TreeItemLook look = bench.tree().Delegate().LookOf(socket);
            seen.colours.insert(qRgb(look.color.r, look.color.g, look.color.b));
            seen.markers.insert(look.marker);
        }
        const QString sinceOpen = status.Text().mid(seen.statusAtOpen);
        const bool wholeSwap =
            sinceOpen.contains(prepared) &&
            sinceOpen.section(prepared, 1).contains(u"Status of Socket : Programmed"_s);
        if ((wholeSwap && seen.colours.size() >= 2) || open.elapsed() > 8000) {
            seen.statusAtClose = sinceOpen;
            QTest::keyClick(box, Qt::Key_Return); // the operator presses Enter
        }
    });
    sampler.start();
    OperatorDialogs::DisableTestHook();
    const bool closed = bench.window->close(); // the real box, answered by the sampler
    OperatorDialogs::EnableTestHook();
    sampler.stop();

    EXPECT_FALSE(closed);
    EXPECT_TRUE(bench.window->isVisible());
    EXPECT_TRUE(bench.sheet().GetProgrammerStatus()) << "Enter answered No";
    EXPECT_EQ(seen.caption, u"Quit Tool?"_s);
    EXPECT_TRUE(seen.defaultIsNo);
    // While the box was open: a board left and the next arrived, was prepared and programmed;
    // the socket's hub changed colour (orange while written, green when done) and marker.
    EXPECT_TRUE(seen.statusAtClose.contains(u"Device Removed"_s))
        << seen.statusAtClose.toStdString();
    EXPECT_TRUE(seen.statusAtClose.contains(prepared));
    EXPECT_TRUE(seen.colours.count(qRgb(255, 140, 0)) + seen.colours.count(qRgb(0, 77, 153)) > 0);
    EXPECT_EQ(seen.colours.count(qRgb(0, 224, 0)), 1U);
    EXPECT_EQ(seen.markers.count(QString::fromLatin1(treecolors::kMarkerRemovable)), 1U);
}

} // namespace
