// bench_gui: the window on a simulated bench of 1,000 hubs, offscreen. One line per figure:
//   gui_startup_first_tree_paint   process start to the first painted tree
//   gui_execution_repaint_visible  one execution-drawing repaint of the tree as shown
//   gui_execution_repaint_queries  the library queries that repaint makes
//   gui_execution_repaint_query_time  the time those queries take alone
//   gui_execution_repaint_all      one execution-drawing paint of every item (all 1,000 hubs)
//   gui_event_latency_p99          event-loop latency while 2,000 status events a second arrive
//                                  and a run settles boards: the production record is on (opened
//                                  as the window opens it), START prepared every top hub (100)
//                                  and the manager programs them during the load, each final
//                                  status settling its board's row in the record; peer: the same
//                                  load with no run. The two take turns, twice.
//   gui_event_latency_*_unpainted  the same with the window hidden: the engine and the record
//                                  without the painting
//   gui_settlements_during_load    the boards settled while the latency was measured
//   gui_event_thread_busy          the event thread's CPU time over the load's time, same turns:
//                                  what the load costs it, whatever else the machine runs
//   gui_tree_paints_per_s          how often the tree was painted meanwhile
// Run it in a scratch folder (scripts/bench does): it writes its bench and topology files there.
#include "app/device_event.h"
#include "app/sheet.h"
#include "app/topology_tree_model.h"
#include "bench/support/figure_line.h"
#include "bench/support/samples.h"
#include "hub/device_data.h"
#include "hub/hub_abi.h"
#include "pages/programmer_page_model.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"
#include "ui/main_window.h"
#include "ui/operator_dialogs.h"
#include "ui/paint_throttle.h"
#include "ui/programmer_page.h"
#include "ui/velmora_tree.h"
#include "ui/velmora_tree_delegate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchsupport::Clock;
using benchsupport::Figure;
using benchsupport::Milliseconds;
using benchsupport::Percentile;

constexpr int kControllers = 4;
constexpr int kTopHubsPerController = 25;
constexpr int kChildHubsPerTopHub = 9; // 4 * 25 * (1 + 9) = 1,000 hubs
constexpr int kEventsPerSecond = 2000;
constexpr auto kLoadTime = std::chrono::seconds(3);   // at least; with a run, until it has ended
constexpr auto kLoadLimit = std::chrono::seconds(20); // a run not ended by then is a failure
constexpr int kTurns = 2;
constexpr int kProbeIntervalMs = 5;
constexpr int kRepaints = 20;

std::string DevicePath(int controller, int position) {
    char path[160];
    std::snprintf(path, sizeof path,
                  "\\\\\\\\?\\\\USB#VID_5A17&PID_7510#9&%02x%04x&0&1#{f18a0e88-c30c-11d0-8815-"
                  "00a0c906bed8}",
                  controller, position);
    return path;
}

// The bench file: four controllers, each with 25 hubs that have 9 hubs behind them.
QByteArray BenchJson(std::vector<std::string>& paths) {
    std::string json = "{\"programmingMs\": 20, \"controllers\": [";
    for (int c = 0; c < kControllers; ++c) {
        json += c == 0 ? "" : ",";
        json += "{\"description\": \"Bench Controller " + std::to_string(c) +
                "\", \"path\": \"\\\\\\\\?\\\\PCI#BENCH" + std::to_string(c) + "\", \"devices\": [";
        int position = 0;
        for (int top = 0; top < kTopHubsPerController; ++top) {
            const int parent = ++position;
            auto hub = [&](int pos, int par) {
                char uuid[33];
                std::snprintf(uuid, sizeof uuid, "4B454C5654455353%04X%012X", c, pos);
                const std::string path = DevicePath(c, pos);
                paths.push_back(path);
                json += (pos == 1 ? "" : ",");
                json += "{\"position\": " + std::to_string(pos) +
                        ", \"parent\": " + std::to_string(par) +
                        ", \"type\": \"hub\", \"description\": \"Kelvane Fennel USB Hub\", "
                        "\"instanceId\": \"USB\\\\VID_5A17&PID_7510\\\\" +
                        std::to_string(c) + "&" + std::to_string(pos) + "\", \"path\": \"" + path +
                        "\", \"uuid\": \"" + uuid + "\", \"storageMode\": 4}";
            };
            hub(parent, 0);
            for (int child = 0; child < kChildHubsPerTopHub; ++child) {
                hub(++position, parent);
            }
        }
        json += "]}";
    }
    json += "]}";
    return QByteArray::fromStdString(json);
}

// The device path as the library's status block carries it (JSON escapes undone).
std::u16string BlockPath(const std::string& jsonPath) {
    std::u16string path;
    for (std::size_t i = 0; i < jsonPath.size(); ++i) {
        if (jsonPath[i] == '\\' && i + 1 < jsonPath.size()) {
            ++i;
        }
        path.push_back(static_cast<char16_t>(jsonPath[i]));
    }
    return path;
}

void PumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A probe posted from another thread; its latency is the time until the UI thread handles it.
class ProbeEvent : public QEvent {
public:
    static QEvent::Type Type() {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    ProbeEvent() : QEvent(Type()), posted(Clock::now()) {}
    Clock::time_point posted;
};

class ProbeReceiver : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != ProbeEvent::Type()) {
            return QObject::event(e);
        }
        latencies.push_back(Milliseconds(Clock::now() - static_cast<ProbeEvent*>(e)->posted));
        return true;
    }
    std::vector<double> latencies;
};

// Two capital letters of its own for the scheme of hub `n`, so no two schemes overlap.
QString SchemePrefix(int n) {
    return QString(QChar(u'A' + n / 26)) + QChar(u'A' + n % 26);
}

// The topology of the bench: every hub; the top hubs program fennel.cfg with a serial scheme
// each and verify, the hubs behind them do nothing. Returns how many hubs have an operation.
int WriteBenchTopology(const QString& path) {
    using testsupport::TopologyNode;
    const QString cfg = testsupport::CopyExampleFile(QStringLiteral("fennel.cfg"));
    std::vector<TopologyNode> nodes;
    int operations = 0;
    for (int c = 0; c < kControllers; ++c) {
        const QString controller = QStringLiteral("1-%1").arg(c + 1);
        nodes.push_back(TopologyNode::Controller(controller));
        for (int top = 1; top <= kTopHubsPerController; ++top) {
            const QString topHub = controller + QStringLiteral("-%1").arg(top);
            TopologyNode hub =
                TopologyNode::Hub(topHub, QString(), kMemorySpiPartialCfg, cfg, true, true);
            hub.Scheme(false, SchemePrefix(operations++), QStringLiteral("0001"),
                       QStringLiteral("9999"), QStringLiteral("0001"));
            nodes.push_back(hub);
            for (int child = 1; child <= kChildHubsPerTopHub; ++child) {
                nodes.push_back(TopologyNode::Hub(topHub + QStringLiteral("-%1").arg(child)));
            }
        }
    }
    return testsupport::WriteTopologyFile(path, nodes) && !cfg.isEmpty() ? operations : 0;
}

int Settled(const CSheet& sheet) {
    return sheet.LastRun().hubSuccesses + sheet.LastRun().hubFailures;
}

// START as the operator presses it, once; true when the manager started, every hub with an
// operation prepared.
bool StartTheRun(MainWindow& window) {
    CSheet& sheet = window.Sheet();
    sheet.OnProgramoptionsProgramonce();
    window.ProgrammerPage().ControlAs<QAbstractButton>(ProgrammerPageModel::kStartButton)->click();
    PumpUntil([&] { return sheet.LastRun().startEnded; });
    if (!sheet.LastRun().started) {
        std::fprintf(stderr, "bench_gui: the run did not start\n");
        return false;
    }
    return true;
}

struct LoadResult {
    std::vector<double> latencies; // of the probes, ms
    int posted = 0;                // status events
    double seconds = 0;
    double busySeconds = 0; // the event thread's CPU time
    int treePaints = 0;

    void Add(LoadResult&& other) {
        latencies.insert(latencies.end(), other.latencies.begin(), other.latencies.end());
        posted += other.posted;
        seconds += other.seconds;
        busySeconds += other.busySeconds;
        treePaints += other.treePaints;
    }
    // The share of the time the event thread was working: what the load costs it, whatever
    // else the machine runs meanwhile.
    double Busy() const { return seconds > 0 ? busySeconds / seconds : 0; }
};

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Status events at kEventsPerSecond from a thread, as the library sends them (every other one
// a report, never a final status), and a probe every kProbeIntervalMs from another, while the
// event loop runs until `done` holds.
LoadResult RunStatusLoad(const std::vector<std::u16string>& blockPaths, const CVelmoraTree& tree,
                         const std::function<bool(Clock::duration elapsed)>& done) {
    ProbeReceiver probe;
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread library([&] {
        const auto period = std::chrono::microseconds(1000000 / kEventsPerSecond);
        Clock::time_point next = Clock::now();
        for (std::size_t i = 0; !stop.load(); ++i) {
            auto* block =
                static_cast<hubabi::StatusBlock*>(std::malloc(sizeof(hubabi::StatusBlock)));
            std::memset(block, 0, sizeof *block);
            const std::u16string& path = blockPaths[i % blockPaths.size()];
            std::copy_n(path.begin(), std::min(path.size(), hubabi::kStatusBlockPathUnits - 1),
                        block->devicePath);
            const bool report = i % 2 == 1;
            block->hubStatus =
                report ? hubabi::kStatusProgrammingAndVerifying : hubabi::kStatusProgramming;
            DeviceStatusNotifier(block,
                                 report ? hubabi::kEventStatusReport : hubabi::kEventStatusChanged);
            posted.fetch_add(1);
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    std::thread prober([&] {
        while (!stop.load()) {
            QCoreApplication::postEvent(&probe, new ProbeEvent());
            std::this_thread::sleep_for(std::chrono::milliseconds(kProbeIntervalMs));
        }
    });
    const Clock::time_point start = Clock::now();
    const double cpuAtStart = ThreadCpuSeconds();
    const int paintsAtStart = tree.PaintCount();
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (done(Clock::now() - start)) {
            loop.quit();
        }
    });
    watch.start(50);
    loop.exec();
    stop.store(true);
    library.join();
    prober.join();
    const double seconds = Milliseconds(Clock::now() - start) / 1000;
    const double busySeconds = ThreadCpuSeconds() - cpuAtStart;
    QCoreApplication::sendPostedEvents(&probe); // the probes still on their way
    return {std::move(probe.latencies), posted.load(), seconds, busySeconds,
            tree.PaintCount() - paintsAtStart};
}

// The status load with nothing else going on (the floor), then START and the same load while
// the run's boards are programmed and settled, until the run has ended; its boards must all be
// in the record afterwards.
struct Measured {
    LoadResult idle;
    LoadResult run;
    int settled = 0; // boards settled during the load
};

bool MeasureTurn(MainWindow& window, const std::vector<std::u16string>& blockPaths, int operations,
                 Measured& measured) {
    CSheet& sheet = window.Sheet();
    const CVelmoraTree& tree = window.Tree();
    measured.idle.Add(RunStatusLoad(blockPaths, tree,
                                    [](Clock::duration elapsed) { return elapsed >= kLoadTime; }));
    if (!StartTheRun(window)) {
        return false;
    }
    const int settledBefore = Settled(sheet);
    measured.run.Add(RunStatusLoad(blockPaths, tree, [&](Clock::duration elapsed) {
        return (elapsed >= kLoadTime && sheet.LastRun().ended) || elapsed >= kLoadLimit;
    }));
    measured.settled += Settled(sheet) - settledBefore;
    static_cast<void>(sheet.Ledger().WaitForRecord(std::chrono::seconds(10)));
    const std::optional<ProductionCounters>& counters = sheet.Counters();
    if (!sheet.LastRun().ended || !counters ||
        counters->run.passed + counters->run.failed != operations || Settled(sheet) != operations) {
        std::fprintf(stderr, "bench_gui: the record has %d of the run's %d boards\n",
                     counters ? counters->run.passed + counters->run.failed : 0, operations);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> paths;
    const QByteArray json = BenchJson(paths);
    const QString benchFile = QDir::current().absoluteFilePath(QStringLiteral("bench-1000.json"));
    {
        QFile file(benchFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(json) != json.size()) {
            std::fprintf(stderr, "bench_gui: cannot write %s\n", qUtf8Printable(benchFile));
            return 1;
        }
    }
    qputenv("TESSARO_SIM_BENCH", benchFile.toLocal8Bit());

    // Start-up: application, window, remembered topology (none), library, enumeration.
    const Clock::time_point start = Clock::now();
    QApplication app(argc, argv);
    OperatorDialogs::EnableTestHook();
    MainWindow window;
    window.OnInitDialog();
    window.show();
    CVelmoraTree& tree = window.Tree();
    PumpUntil([&] { return tree.PaintCount() > 0; });
    const double startup = Milliseconds(Clock::now() - start);
    CSheet& sheet = window.Sheet();
    const int hubs = static_cast<int>(paths.size());
    if (sheet.DeviceTable().size() != static_cast<std::size_t>(kControllers)) {
        std::fprintf(stderr, "bench_gui: the bench did not enumerate\n");
        return 1;
    }
    Figure("gui_startup_first_tree_paint_" + std::to_string(hubs) + "_hubs", startup, "ms")
        .Decimals(1)
        .Print();

    // Execution drawing of the tree as the window shows it.
    sheet.SetTopologySaved(true);
    sheet.RequestActivePage(kProgrammerPage);
    QApplication::processEvents();
    QThread::msleep(2 * PaintThrottle::kIntervalMs); // then the paint the page change asked for
    QApplication::processEvents();
    CVelmoraTreeDelegate& delegate = tree.Delegate();
    tree.viewport()->repaint();
    delegate.ResetQueryCount();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRepaints; ++i) {
        tree.viewport()->repaint();
    }
    const double repaint = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kRepaints;
    const std::uint64_t queries = delegate.QueryCount() / kRepaints;
    Figure("gui_execution_repaint_visible", repaint, "ms").Print();
    Figure("gui_execution_repaint_queries", static_cast<double>(queries)).Decimals(0).Print();

    // The same queries alone, for the rows the repaint drew.
    std::vector<CDeviceData*> visible;
    for (QModelIndex index = tree.indexAt(QPoint(1, 1)); index.isValid();
         index = tree.indexBelow(index)) {
        if (!tree.visualRect(index).intersects(tree.viewport()->rect())) {
            break;
        }
        if (TreeItem* item = tree.ItemAt(index); item != nullptr && item->Record() != nullptr) {
            visible.push_back(item->Record());
        }
    }
    timer.restart();
    int sink = 0;
    for (int i = 0; i < kRepaints; ++i) {
        for (CDeviceData* record : visible) {
            if (record->GetDeviceType() == hubabi::kDeviceTypeHub) {
                sink += record->GetHubStatus() + (record->IsSafeToRemove() ? 1 : 0);
            }
        }
    }
    const double queryTime = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kRepaints;
    Figure("gui_execution_repaint_query_time", queryTime + sink * 0.0, "ms").Print();

    // Every item painted once: a tree as tall as all its rows, rendered off the window.
    {
        CVelmoraTree all(sheet);
        all.expandAll();
        const int rows = static_cast<int>(sheet.GetTreeCtrl().AllItems().size());
        const int rowHeight = all.sizeHintForRow(0) > 0 ? all.sizeHintForRow(0) : 18;
        all.resize(tree.width(), rows * rowHeight + 8);
        QImage image(all.size(), QImage::Format_ARGB32_Premultiplied);
        all.render(&image); // lays out once
        all.Delegate().ResetQueryCount();
        timer.restart();
        all.render(&image);
        const double full = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        Figure("gui_execution_repaint_all_" + std::to_string(rows) + "_items", full, "ms")
            .Decimals(1)
            .Print();
        Figure("gui_execution_repaint_all_queries",
               static_cast<double>(all.Delegate().QueryCount()))
            .Decimals(0)
            .Print();
    }

    // The topology of a run of the top hubs. The production record is on, as the window
    // opened it; START will prepare the hubs (a serial number and a reserved row each).
    const QString topology = QDir::current().absoluteFilePath(QStringLiteral("bench-1000.tcf"));
    const int operations = WriteBenchTopology(topology);
    if (operations == 0 || !sheet.RequestActivePage(kConfigPage) ||
        sheet.LoadTopologyFile(topology) != CSheet::LoadResult::Loaded ||
        !sheet.RequestActivePage(kProgrammerPage)) {
        std::fprintf(stderr, "bench_gui: the topology of the run did not load\n");
        return 1;
    }
    if (!sheet.Ledger().IsOpen() || !sheet.Ledger().MayPrepare() || sheet.Ledger().LineMode()) {
        std::fprintf(stderr, "bench_gui: the production record is not open: %s\n",
                     qUtf8Printable(sheet.Ledger().State().recordPaused));
        return 1;
    }
    // Responsiveness while the library reports 2,000 status changes a second: first with
    // nothing else going on (the floor), then while the run's boards are programmed and settled.
    std::vector<std::u16string> blockPaths;
    blockPaths.reserve(paths.size());
    for (const std::string& path : paths) {
        blockPaths.push_back(BlockPath(path));
    }
    // Taking turns, so that all see the same machine: with the window shown the floor and a
    // run, then the same with the window hidden (nothing painted: the engine and the record).
    Measured shown;
    Measured hidden;
    for (int turn = 0; turn < kTurns; ++turn) {
        if (!window.isVisible()) {
            const int paints = tree.PaintCount();
            window.show();
            PumpUntil([&] { return tree.PaintCount() > paints; });
        }
        if (!MeasureTurn(window, blockPaths, operations, shown)) {
            return 1;
        }
        window.hide();
        QApplication::processEvents();
        if (!MeasureTurn(window, blockPaths, operations, hidden)) {
            return 1;
        }
    }
    QApplication::processEvents();
    const std::string rate = std::to_string(kEventsPerSecond);
    Figure("gui_event_latency_p99_" + rate + "_events_per_s", Percentile(shown.run.latencies, 0.99),
           "ms")
        .Peer(Percentile(shown.idle.latencies, 0.99))
        .Target("ours<=2ms")
        .Print();
    Figure("gui_event_latency_max_" + rate + "_events_per_s",
           benchsupport::Max(shown.run.latencies), "ms")
        .Peer(benchsupport::Max(shown.idle.latencies))
        .Print();
    Figure("gui_event_latency_p99_" + rate + "_events_per_s_unpainted",
           Percentile(hidden.run.latencies, 0.99), "ms")
        .Peer(Percentile(hidden.idle.latencies, 0.99))
        .Print();
    Figure("gui_event_latency_max_" + rate + "_events_per_s_unpainted",
           benchsupport::Max(hidden.run.latencies), "ms")
        .Peer(benchsupport::Max(hidden.idle.latencies))
        .Print();
    Figure("gui_status_events_posted", shown.run.posted + hidden.run.posted)
        .Peer(shown.idle.posted + hidden.idle.posted)
        .Decimals(0)
        .Print();
    Figure("gui_settlements_during_load", shown.settled + hidden.settled).Decimals(0).Print();
    Figure("gui_load_seconds", shown.run.seconds + hidden.run.seconds)
        .Peer(shown.idle.seconds + hidden.idle.seconds)
        .Decimals(1)
        .Print();
    Figure("gui_event_thread_busy", 100 * shown.run.Busy(), "%")
        .Peer(100 * shown.idle.Busy())
        .Decimals(1)
        .Print();
    Figure("gui_event_thread_busy_unpainted", 100 * hidden.run.Busy(), "%")
        .Peer(100 * hidden.idle.Busy())
        .Decimals(1)
        .Print();
    Figure("gui_tree_paints_per_s", shown.run.treePaints / shown.run.seconds)
        .Peer(shown.idle.treePaints / shown.idle.seconds)
        .Decimals(0)
        .Print();
    // Every event must have reached its hub: otherwise the load measured nothing.
    const QString status = window.ProgrammerPage().Model().Status().Text();
    if (!status.contains(QStringLiteral("Status of Fennel : Programming and Verifying"))) {
        std::fprintf(stderr, "bench_gui: the status events did not reach the hubs\n");
        return 1;
    }
    return 0;
}
