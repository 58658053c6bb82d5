// bench_ledger: the cost the serial ledger and the production record add per board, on the
// disk of the working folder.
//   ledger_board_p50/p99  one board: the number handed out (the topology file locked, read,
//                         written to a synced temporary file and renamed over it, the folder
//                         synced), its reserved row and its settled row in the SQLite record
//   peer                  a bare fsync of a small file in the same folder: the floor
#include "ledger/production_record.h"
#include "ledger/serial_ledger.h"
#include "ledger/topology_counter_store.h"
#include "topology/tcf_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 300;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// One bare fsync of a small file: the floor.
double BareFsync(const QByteArray& name) {
    const char line[64] = "SERCURRENT=000001\r\n";
    const Clock::time_point start = Clock::now();
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, line, sizeof line) != static_cast<ssize_t>(sizeof line) ||
        ::fsync(fd) != 0) {
        std::fprintf(stderr, "bench_ledger: cannot write %s\n", name.constData());
        std::exit(1);
    }
    ::close(fd);
    return Ms(Clock::now() - start);
}

QString WriteTopology(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QString();
    }
    file.write("[Header]\r\nCount=1\r\nVersion=2.0\r\n[1-1-1]\r\nUINAME=H1\r\nISHUB=1\r\nPTYPE=0\r\n"
               "MEMTYPE=3\r\nVERIFY=1\r\nDOPROGRAM=1\r\nBCFGFILE=\r\nSERTYPE=2\r\nSERALPHA=KZ\r\n"
               "SERSTART=000001\r\nSERMAX=999999\r\nSERINC=1\r\nSERCURRENT=000001\r\n"
               "SERHEXFMT=0\r\n");
    return path;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QDir here = QDir::current();
    const QString tcf = WriteTopology(here.absoluteFilePath(QStringLiteral("ledger.tcf")));
    CTCFData& store = CTCFData::Instance();
    if (tcf.isEmpty() || !store.LoadTopology(tcf) || store.Count() != 1) {
        std::fprintf(stderr, "bench_ledger: cannot prepare the topology\n");
        return 1;
    }
    QString problem;
    std::unique_ptr<ProductionRecord> record =
        ProductionRecord::OpenFile(here.absoluteFilePath(QStringLiteral("record.sqlite")), &problem);
    if (record == nullptr) {
        std::fprintf(stderr, "bench_ledger: %s\n", qPrintable(problem));
        return 1;
    }
    SerialLedger ledger(store);
    ledger.SetRecord(std::move(record), QStringLiteral("bench"));
    ledger.SetCounterStore(std::make_unique<TopologyCounterStore>(tcf));
    ledger.BeginRun(QStringLiteral("automated"), tcf);

    // Rounds take turns with the floor, so both see the same load on a shared machine.
    const QByteArray floorFile = QFile::encodeName(here.absoluteFilePath(QStringLiteral("floor")));
    std::vector<double> floor;
    std::vector<double> boards;
    AttemptInfo attempt;
    attempt.position = QStringLiteral("1-1-1");
    attempt.portName = QStringLiteral("H1");
    attempt.uuid = QStringLiteral("54455354000000000001000000000000");
    attempt.partFamily = QStringLiteral("Fennel");
    attempt.action = QStringLiteral("program+verify");
    for (int i = 0; i < kRounds; ++i) {
        floor.push_back(BareFsync(floorFile));
        attempt.devicePath = QStringLiteral("\\\\?\\USB#VID_5A17&PID_7510#B%1").arg(i);
        const Clock::time_point start = Clock::now();
        const SerialTaken taken = ledger.HandOut(attempt, store.Item(0));
        std::optional<GiveBackProblem> giveBack;
        const bool settled = ledger.Settle(attempt.devicePath, 7,
                                           QStringLiteral("Programmed and Verified Successfully"),
                                           &giveBack);
        boards.push_back(Ms(Clock::now() - start));
        if (taken.code != 0 || !settled) {
            std::fprintf(stderr, "bench_ledger: board %d: %s\n", i, qPrintable(taken.problem));
            return 1;
        }
    }
    const double floor50 = Percentile(floor, 0.5);
    const double floor99 = Percentile(floor, 0.99);
    const double ours50 = Percentile(boards, 0.5);
    const double ours99 = Percentile(boards, 0.99);
    std::printf("ledger_board_p50 ours=%.2fms peer=%.2fms ratio=%.2f\n", ours50, floor50,
                ours50 / floor50);
    std::printf("ledger_board_p99 ours=%.2fms peer=%.2fms ratio=%.2f target=ours<=5ms,ratio<=3\n",
                ours99, floor99, ours99 / floor99);
    return 0;
}
