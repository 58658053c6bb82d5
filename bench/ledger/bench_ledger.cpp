// bench_ledger: what the serial ledger costs one board, through the door the sheet uses, on
// the disk of the working folder. Rounds take turns with the floor, so both see the same load
// on a shared machine.
//   ledger_reserve_p50/p99  Reserve until Ready on the event thread: the number taken from the
//                           topology file (locked, written to a synced temporary file and
//                           renamed over it, the folder synced) and its reserved row committed
//                           in the SQLite record
//   ledger_board_p50/p99    the board's whole round: reserve, ready, written, settled as
//                           programmed, and its settled row committed
//   peer                    a bare fsync of a small file in the same folder: the floor
// Between rounds the counters the settlement refreshes are read, outside the timing.
#include "bench/support/figure_line.h"
#include "bench/support/samples.h"
#include "hub/hub_abi.h"
#include "ledger/serial_ledger.h"
#include "topology/tcf_data.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using benchsupport::Clock;
using benchsupport::Milliseconds;

constexpr int kWarmUp = 10;
constexpr int kRounds = 300;
constexpr std::chrono::milliseconds kPatience{30000};

// One bare fsync of a small file: the floor.
bool BareFsync(const QByteArray& name, double& ms) {
    const char line[64] = "SERCURRENT=000001\r\n";
    const Clock::time_point start = Clock::now();
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written =
        fd >= 0 && ::write(fd, line, sizeof line) == ssize_t{sizeof line} && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    ms = Milliseconds(Clock::now() - start);
    return written;
}

bool WriteTopology(const QString& path) {
    QFile file(path);
    const QByteArray text =
        "[Header]\r\nCount=1\r\nVersion=2.0\r\n[1-1-1]\r\nUINAME=H1\r\nISHUB=1\r\nPTYPE=0\r\n"
        "MEMTYPE=0\r\nVERIFY=1\r\nDOPROGRAM=1\r\nBCFGFILE=\r\nSERTYPE=2\r\nSERALPHA=KZ\r\n"
        "SERSTART=000001\r\nSERMAX=999999\r\nSERINC=1\r\nSERCURRENT=000001\r\nSERHEXFMT=0\r\n";
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Handles the events the ledger's threads post until `done` holds; false after kPatience.
bool RunUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(kPatience);
    QTimer heartbeat; // wakes the wait below now and then, so the deadline is looked at
    heartbeat.start(100);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::eventDispatcher()->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Round {
    double reserve = 0; // Reserve to Ready
    double board = 0;   // Reserve to the settled row committed
};

// One board through the ledger; false (said on stderr) when something did not come.
bool OneBoard(SerialLedger& ledger, const TcfItem& node, int number, Round& round) {
    AttemptInfo attempt;
    attempt.position = node.topology;
    attempt.portName = node.uiLabel;
    attempt.devicePath = QStringLiteral("\\\\?\\USB#VID_5A17&PID_7510#B%1").arg(number);
    attempt.uuid = QStringLiteral("54455354%1").arg(number, 24, 10, QLatin1Char('0'));
    attempt.partFamily = QStringLiteral("Fennel");
    attempt.action = QStringLiteral("program+verify");

    std::optional<Reservation> ready;
    Clock::time_point readyAt;
    bool committed = false;
    const Clock::time_point start = Clock::now();
    const QString id = ledger.Reserve(attempt, &node, QString(), [&](const Reservation& r) {
        readyAt = Clock::now();
        ready = r;
    });
    if (!RunUntil([&] { return ready.has_value(); }) || !ready->taken.Taken()) {
        std::fprintf(stderr, "bench_ledger: board %d got no number: %s\n", number,
                     ready ? qPrintable(ready->taken.problem) : "no answer");
        return false;
    }
    ledger.Written(id);
    if (!ledger.Settle(attempt.devicePath, hubabi::kStatusProgrammedAndVerified,
                       QStringLiteral("Programmed and Verified Successfully"))) {
        std::fprintf(stderr, "bench_ledger: board %d was not settled\n", number);
        return false;
    }
    ledger.AfterPending([&committed] { committed = true; });
    if (!RunUntil([&] { return committed; })) {
        std::fprintf(stderr, "bench_ledger: board %d: the settled row was not written\n", number);
        return false;
    }
    const Clock::time_point end = Clock::now();
    round = {Milliseconds(readyAt - start), Milliseconds(end - start)};
    // The counters the settlement refreshes are read before the next round.
    bool counted = false;
    ledger.RefreshCounters([&counted] { counted = true; });
    return RunUntil([&] { return counted; });
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QDir here = QDir::current();
    const QString tcf = here.absoluteFilePath(QStringLiteral("ledger.tcf"));
    CTCFData store;
    if (!WriteTopology(tcf) || !store.LoadTopology(tcf) || store.Count() != 1) {
        std::fprintf(stderr, "bench_ledger: cannot prepare the topology\n");
        return 1;
    }
    SerialLedger ledger(store);
    LedgerSettings settings;
    settings.recordFile = here.absoluteFilePath(QStringLiteral("record.sqlite"));
    settings.bench = QStringLiteral("bench");
    ledger.Open(settings);
    if (!ledger.WaitForRecord(kPatience) || !ledger.MayPrepare()) {
        std::fprintf(stderr, "bench_ledger: the record did not open: %s\n",
                     qPrintable(ledger.State().recordPaused));
        return 1;
    }
    ledger.BeginRun(QStringLiteral("automated"), tcf);

    const QByteArray floorFile = QFile::encodeName(here.absoluteFilePath(QStringLiteral("floor")));
    std::vector<double> floor;
    std::vector<double> reserves;
    std::vector<double> boards;
    for (int i = 0; i < kWarmUp + kRounds; ++i) {
        double fsyncMs = 0;
        Round round;
        if (!BareFsync(floorFile, fsyncMs)) {
            std::fprintf(stderr, "bench_ledger: cannot write %s\n", floorFile.constData());
            return 1;
        }
        if (!OneBoard(ledger, store.Item(0), i, round)) {
            return 1;
        }
        if (i >= kWarmUp) {
            floor.push_back(fsyncMs);
            reserves.push_back(round.reserve);
            boards.push_back(round.board);
        }
    }
    // Every settled row went through: the record was never paused.
    const std::optional<ProductionCounters>& counters = ledger.Counters();
    if (!ledger.State().recordPaused.isEmpty() || !counters ||
        counters->run.passed != kWarmUp + kRounds) {
        std::fprintf(stderr, "bench_ledger: the record does not have every board (%s)\n",
                     qPrintable(ledger.State().recordPaused));
        return 1;
    }

    const benchsupport::Spread bare = benchsupport::SpreadOf(floor);
    const benchsupport::Spread reserve = benchsupport::SpreadOf(reserves);
    const benchsupport::Spread board = benchsupport::SpreadOf(boards);
    using benchsupport::Figure;
    Figure("ledger_reserve_p50", reserve.p50, "ms").Peer(bare.p50).Print();
    Figure("ledger_reserve_p99", reserve.p99, "ms").Peer(bare.p99).Print();
    Figure("ledger_board_p50", board.p50, "ms").Peer(bare.p50).Print();
    Figure("ledger_board_p99", board.p99, "ms").Peer(bare.p99).Target("ours<=5ms,ratio<=3").Print();
    return 0;
}
