// bench_arrival: a board's arrival until its "Device Prepared for operation" line, on a
// simulated bench of 50 hubs in an automated run, with line mode off (the topology file's
// counters and the bench's record) and on (a durable throwaway PostgreSQL server), side by side:
//   arrival_prepared_file_p50/p99  line mode off
//   arrival_prepared_line_p50/p99  line mode on; peer: line mode off
// An arrival is timed from the moment the library calls the tool back with it (on the
// library's thread) until the window is given the line: the event's way to the event thread,
// the enumeration, the serial number and its reserved row, and the block's way to the library.
//
// Each run is a process of its own (the program runs itself with --run), in a folder of its
// own with its own settings, record and hub memories; the modes take turns.
#include "app/device_event.h"
#include "bench/support/figure_line.h"
#include "bench/support/samples.h"
#include "hub/hub_abi.h"
#include "hub/hub_library.h"
#include "hub/utf16_text.h"
#include "tests/support/bench_builder.h"
#include "tests/support/line_db_server.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

using benchsupport::Clock;
using testsupport::SimBoard;

constexpr int kControllers = 5;
constexpr int kSocketsPerController = 10; // 50 hubs
constexpr int kSockets = kControllers * kSocketsPerController;
constexpr int kProgrammingMs = 10;
constexpr int kFirstArrivalMs = 1500; // after START's boards are programmed
constexpr int kArrivalEveryMs = 50;
constexpr int kArrivalsPerRun = 100;
constexpr int kTurns = 2;
constexpr int kRunTimeoutMs = 90000;
constexpr const char* kPrepared = " : Device Prepared for operation";

// The board in socket `socket` (0-based) after `swaps` swaps. Each socket is a port of its
// controller's root hub, numbered so its topology string stays while its board is out.
SimBoard SocketBoard(int socket, int swaps) {
    SimBoard board =
        SimBoard::Fennel(socket / kSocketsPerController, socket % kSocketsPerController + 1);
    board.board = swaps;
    board.extra.insert(QStringLiteral("port"), board.position);
    return board;
}

QString SocketTopology(int socket) {
    return QStringLiteral("1-%1-%2")
        .arg(socket / kSocketsPerController + 1)
        .arg(socket % kSocketsPerController + 1);
}

// Every socket holds a board at START; then one board after another is swapped, socket by
// socket, one arrival every kArrivalEveryMs.
QByteArray BenchJson() {
    testsupport::SimBenchJson bench(kControllers, kProgrammingMs);
    for (int socket = 0; socket < kSockets; ++socket) {
        bench.Add(SocketBoard(socket, 0));
    }
    for (int k = 0; k < kArrivalsPerRun; ++k) {
        const int socket = k % kSockets;
        const int swaps = k / kSockets + 1;
        const int at = kFirstArrivalMs + k * kArrivalEveryMs;
        bench.RemoveAt(at - kArrivalEveryMs / 2, SocketBoard(socket, swaps - 1));
        bench.ArriveAt(at, SocketBoard(socket, swaps));
    }
    return bench.ToJson();
}

// Every socket programs fennel.cfg with a serial scheme of its own and verifies.
bool WriteTopology(const QString& path) {
    using testsupport::TopologyNode;
    const QString cfg = testsupport::CopyExampleFile(QStringLiteral("fennel.cfg"));
    std::vector<TopologyNode> nodes;
    for (int c = 1; c <= kControllers; ++c) {
        nodes.push_back(TopologyNode::Controller(QStringLiteral("1-%1").arg(c)));
    }
    for (int socket = 0; socket < kSockets; ++socket) {
        TopologyNode hub = TopologyNode::Hub(SocketTopology(socket), QString(),
                                             kMemorySpiPartialCfg, cfg, true, true);
        hub.Scheme(false, QString(QChar(u'A' + socket / 26)) + QChar(u'A' + socket % 26),
                   QStringLiteral("00001"), QStringLiteral("99999"), QStringLiteral("00001"));
        nodes.push_back(hub);
    }
    return !cfg.isEmpty() && testsupport::WriteTopologyFile(path, nodes);
}

// When each board arrived, by its device path as the tool keys boards; filled on the
// library's thread.
std::mutex arrivalsLock;
std::map<QString, Clock::time_point> arrivals;

bool TimedNotifier(void* data, int32_t eventCode) {
    if (eventCode == hubabi::kEventArrived && data != nullptr) {
        const Clock::time_point now = Clock::now();
        const QString board = BoardKey(FromUtf16(static_cast<const char16_t*>(data)));
        const std::lock_guard<std::mutex> lock(arrivalsLock);
        arrivals.emplace(board, now);
    }
    return DeviceStatusNotifier(data, eventCode);
}

// A window that notes when each board's "prepared" line came, by its device path.
class PreparedWindow : public testsupport::RecordingWindow {
public:
    void AppendStatus(int page, const QString& line) override {
        RecordingWindow::AppendStatus(page, line);
        if (line.endsWith(QLatin1String(kPrepared))) {
            prepared.emplace(BoardKey(line.chopped(static_cast<qsizetype>(qstrlen(kPrepared)))),
                             Clock::now());
        }
    }
    std::map<QString, Clock::time_point> prepared;
};

// One run in the working folder (the caller's environment names the line database or not):
// START, the arrivals, STOP. Writes each arrival's time to its line, in ms, to `samples`.
int Run(const QString& samples) {
    if (testsupport::UseBench(BenchJson()).isEmpty()) {
        std::fprintf(stderr, "bench_arrival: cannot write the bench file\n");
        return 1;
    }
    const QString tcf = QDir::current().absoluteFilePath(QStringLiteral("sockets.tcf"));
    testsupport::BasicSheetFixture<PreparedWindow> session;
    if (!WriteTopology(tcf) || !session.Start() || !session.Load(tcf) ||
        !session.ChooseOption(false)) {
        std::fprintf(stderr, "bench_arrival: the bench did not start\n");
        return 1;
    }
    hublibrary::Entries().RegisterNotificationCallback(&TimedNotifier);
    if (!session.StartAndWait()) {
        std::fprintf(stderr, "bench_arrival: START failed: %s\n",
                     qUtf8Printable(session.LinesSince(0).join(u'\n')));
        return 1;
    }
    const std::size_t atStart = session.window.prepared.size();
    const bool all = testsupport::PumpUntil(
        [&] { return session.window.prepared.size() >= atStart + kArrivalsPerRun; }, kRunTimeoutMs);
    const bool stopped = session.StopAndWait();
    if (!all || !stopped) {
        std::fprintf(stderr, "bench_arrival: %zu of %d arrivals prepared%s\n",
                     session.window.prepared.size() - atStart, kArrivalsPerRun,
                     stopped ? "" : ", and STOP did not end the run");
        return 1;
    }
    QFile out(samples);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 1;
    }
    QTextStream stream(&out);
    const std::lock_guard<std::mutex> lock(arrivalsLock);
    int timed = 0;
    for (const auto& [board, arrived] : arrivals) {
        if (const auto it = session.window.prepared.find(board);
            it != session.window.prepared.end()) {
            stream << benchsupport::Milliseconds(it->second - arrived) << '\n';
            ++timed;
        }
    }
    stream.flush();
    if (timed != kArrivalsPerRun) {
        std::fprintf(stderr, "bench_arrival: %d of %d arrivals timed\n", timed, kArrivalsPerRun);
        return 1;
    }
    return 0;
}

// Runs this program with --run in a folder of its own below `root`; its samples, or nothing
// when it failed (it said why on stderr).
std::optional<std::vector<double>> RunApart(const QDir& root, const QString& name,
                                            const QString& lineUri) {
    const QDir home(root.absoluteFilePath(name));
    for (const QString& sub : {QStringLiteral("tmp"), QStringLiteral("config"),
                               QStringLiteral("data"), QStringLiteral("sim-state")}) {
        home.mkpath(sub);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), home.absoluteFilePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.absoluteFilePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.absoluteFilePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TESSARO_SIM_STATE"),
               home.absoluteFilePath(QStringLiteral("sim-state")));
    env.remove(QStringLiteral("TESSARO_SIM_BENCH"));
    if (lineUri.isEmpty()) {
        env.remove(QStringLiteral("TESSARO_LINE_DB"));
    } else {
        env.insert(QStringLiteral("TESSARO_LINE_DB"), lineUri);
    }
    const QString samples = home.absoluteFilePath(QStringLiteral("arrival-ms.txt"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.absolutePath());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(home.absoluteFilePath(QStringLiteral("stdout.txt")));
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), samples});
    if (!process.waitForFinished(kRunTimeoutMs + 30000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        std::fprintf(stderr, "bench_arrival: the run %s failed\n", qUtf8Printable(name));
        return std::nullopt;
    }
    QFile file(samples);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    std::vector<double> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            values.push_back(line.toDouble());
        }
    }
    return values;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && qstrcmp(argv[1], "--run") == 0) {
        QCoreApplication app(argc, argv);
        return Run(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const QDir here = QDir::current();
    const testsupport::ThrowawayServer server(here.absoluteFilePath(QStringLiteral("pg")), false);
    if (!server.Started()) {
        std::fprintf(stderr, "bench_arrival: %s\n", qPrintable(server.Error()));
        return 1;
    }
    std::vector<double> file;
    std::vector<double> line;
    for (int turn = 1; turn <= kTurns; ++turn) {
        const auto off = RunApart(here, QStringLiteral("file-%1").arg(turn), QString());
        const auto on = RunApart(here, QStringLiteral("line-%1").arg(turn), server.Uri());
        if (!off || !on) {
            return 1;
        }
        file.insert(file.end(), off->begin(), off->end());
        line.insert(line.end(), on->begin(), on->end());
    }
    const benchsupport::Spread fileSpread = benchsupport::SpreadOf(file);
    const benchsupport::Spread lineSpread = benchsupport::SpreadOf(line);
    using benchsupport::Figure;
    Figure("arrival_prepared_file_p50", fileSpread.p50, "ms").Print();
    Figure("arrival_prepared_file_p99", fileSpread.p99, "ms").Print();
    Figure("arrival_prepared_line_p50", lineSpread.p50, "ms").Peer(fileSpread.p50).Print();
    Figure("arrival_prepared_line_p99", lineSpread.p99, "ms").Peer(fileSpread.p99).Print();
    return 0;
}
