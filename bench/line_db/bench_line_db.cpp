// Line mode on a throwaway PostgreSQL server on loopback (scripts/pg-throwaway, default
// durability), with 1 and with 8 benches at once (a thread and a connection each):
//   line_floor_nextval_*  the floor, a bare SELECT nextval('s') round trip through Qt SQL's
//                         QPSQL driver
//   line_floor_commit_*   a second floor: a bare one-row INSERT committed on its own, what any
//                         durable write costs this server (its WAL flush)
//   line_handout_*        a serial number handed out by the line's counter store: a given-back
//                         number looked for and the scheme's next index taken in one statement,
//                         then the number recorded as reserved and committed; every bench on
//                         the same scheme
// Latencies p50/p99 and the operations per second the line gets, each the median of rounds.
#include "ledger/line_counter_store.h"
#include "tests/support/line_db_server.h"
#include "topology/serial_scheme.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

namespace {

using testsupport::LineConnection;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 300;
constexpr int kSingleRoundTrips = 5000;
constexpr int kConnections = 8;
constexpr int kRoundTripsPerConnection = 1500;
// Each figure is the median of this many rounds, so that one round disturbed by other work on
// the machine does not become the figure.
constexpr int kRounds = 7;
// A hand-out commits a transaction (a WAL flush): fewer of them.
constexpr int kHandOutWarmUp = 50;
constexpr int kHandOuts = 400;
constexpr int kHandOutRounds = 3;

// `count` round trips of the prepared `query`; each one's microseconds are
// appended to `latencies` when it is given.
bool RoundTrips(QSqlQuery& query, int count, std::vector<double>* latencies) {
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (!query.exec() || !query.next()) {
            std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(query.lastError().text()));
            return false;
        }
        query.value(0);
        if (latencies != nullptr) {
            latencies->push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    return true;
}

bool PrepareNextval(QSqlQuery& query) {
    query.setForwardOnly(true);
    return query.prepare(QStringLiteral("SELECT nextval('s')"));
}

bool PrepareCommit(QSqlQuery& query) {
    query.setForwardOnly(true);
    return query.prepare(QStringLiteral("INSERT INTO c DEFAULT VALUES RETURNING id"));
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * values.size()));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

struct Figures {
    double p50 = 0;
    double p99 = 0;
    double perSecond = 0;
};

// Every connection warms up, then all start at once; the wall time runs from that start to
// the last one's end.
// What one bench does `count` times; each time's microseconds are appended to `latencies`
// when it is given.
using Work = bool (*)(const QString& uri, int warmUp, int count, std::latch& ready,
                      std::vector<double>& latencies);

bool StatementWork(bool (*prepare)(QSqlQuery&), const QString& uri, int warmUp, int count,
                   std::latch& ready, std::vector<double>& latencies) {
    LineConnection connection(uri);
    const bool opened = connection.Open();
    if (!opened) {
        std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(connection.Error()));
    }
    QSqlQuery query(connection.Database());
    const bool warm = opened && prepare(query) && RoundTrips(query, warmUp, nullptr);
    ready.arrive_and_wait();
    return warm && RoundTrips(query, count, &latencies);
}

bool NextvalWork(const QString& uri, int warmUp, int count, std::latch& ready,
                 std::vector<double>& latencies) {
    return StatementWork(PrepareNextval, uri, warmUp, count, ready, latencies);
}

bool CommitWork(const QString& uri, int warmUp, int count, std::latch& ready,
                std::vector<double>& latencies) {
    return StatementWork(PrepareCommit, uri, warmUp, count, ready, latencies);
}

bool HandOutWork(const QString& uri, int warmUp, int count, std::latch& ready,
                 std::vector<double>& latencies) {
    QString problem;
    std::unique_ptr<SqlConnection> connection = SqlConnection::ForLine(uri, &problem);
    bool ok = connection != nullptr;
    LineCounterStore store(std::move(connection), QStringLiteral("bench"), QString());
    TcfItem node;
    node.topology = QStringLiteral("1-1-1");
    node.isHub = true;
    node.serialType = kSerialSchemeDec;
    node.serialAlpha = QStringLiteral("KZ");
    node.serialStart = QStringLiteral("0000001");
    node.serialMax = QStringLiteral("9999999");
    node.serialCurrent = node.serialStart;
    // Every number is recorded as reserved in the same statement, as a bench does.
    RecordRow reservation;
    reservation.bench = QStringLiteral("bench");
    reservation.attempt.position = node.topology;
    reservation.scheme =
        SerialSchemeKey(node.serialAlpha, node.serialStart, node.serialMax, 1, false);
    reservation.serialState = QString::fromLatin1(serialstate::kReserved);
    reservation.outcome = QString::fromLatin1(outcome::kReserved);
    const auto takes = [&](int n, std::vector<double>* times) {
        for (int i = 0; ok && i < n; ++i) {
            const Clock::time_point start = Clock::now();
            const SerialTaken taken = store.Take(node, reservation);
            if (taken.code != SERIAL_OK) {
                std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(taken.problem));
                ok = false;
            }
            if (times != nullptr) {
                times->push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        }
    };
    takes(warmUp, nullptr);
    ready.arrive_and_wait();
    takes(count, &latencies);
    return ok;
}

bool Measure(const QString& uri, Work work, int connections, int warmUp, int roundTrips,
             Figures& figures) {
    std::vector<std::vector<double>> latencies(connections);
    std::vector<char> ok(connections, 0);
    std::latch ready(connections + 1);
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        latencies[c].reserve(roundTrips);
        threads.emplace_back(
            [&, c] { ok[c] = work(uri, warmUp, roundTrips, ready, latencies[c]); });
    }
    ready.arrive_and_wait();
    const Clock::time_point start = Clock::now();
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (std::count(ok.begin(), ok.end(), 0) != 0) {
        return false;
    }
    std::vector<double> all;
    for (const auto& list : latencies) {
        all.insert(all.end(), list.begin(), list.end());
    }
    figures = {Percentile(all, 0.50), Percentile(all, 0.99),
               static_cast<double>(all.size()) / seconds};
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool MeasureRounds(const QString& uri, Work work, int connections, int warmUp, int roundTrips,
                   int rounds, Figures& figures) {
    std::vector<double> p50;
    std::vector<double> p99;
    std::vector<double> perSecond;
    for (int round = 0; round < rounds; ++round) {
        Figures one;
        if (!Measure(uri, work, connections, warmUp, roundTrips, one)) {
            return false;
        }
        p50.push_back(one.p50);
        p99.push_back(one.p99);
        perSecond.push_back(one.perSecond);
    }
    figures = {Median(p50), Median(p99), Median(perSecond)};
    return true;
}

void PrintFloor(const char* name, int connections, const Figures& figures) {
    std::printf("line_floor_%s_%dconn_p50 ours=%.1fus\n", name, connections, figures.p50);
    std::printf("line_floor_%s_%dconn_p99 ours=%.1fus\n", name, connections, figures.p99);
    std::printf("line_floor_%s_%dconn_throughput ours=%.0f/s\n", name, connections,
                figures.perSecond);
}

void PrintHandOut(int benches, const Figures& ours, const Figures& floor, const Figures& commit) {
    std::printf("line_handout_%dbench_p50 ours=%.1fus peer=%.1fus ratio=%.2f\n", benches, ours.p50,
                floor.p50, ours.p50 / floor.p50);
    std::printf("line_handout_%dbench_p99 ours=%.1fus peer=%.1fus ratio=%.2f%s\n", benches,
                ours.p99, floor.p99, ours.p99 / floor.p99, benches > 1 ? " target=ratio<=3" : "");
    std::printf("line_handout_%dbench_throughput ours=%.0f/s%s\n", benches, ours.perSecond,
                benches > 1 ? " target=ours>=1000/s" : "");
    // Beside the durable floor: a hand-out's own cost on top of the WAL flush it cannot skip.
    std::printf("line_handout_%dbench_p99_vs_commit ours=%.1fus peer=%.1fus ratio=%.2f\n", benches,
                ours.p99, commit.p99, ours.p99 / commit.p99);
}

} // namespace

int main() {
    const testsupport::ThrowawayServer server(
        QDir::current().absoluteFilePath(QStringLiteral("pg")), false);
    if (!server.Started()) {
        std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(server.Error()));
        return 1;
    }
    {
        LineConnection setup(server.Uri());
        if (!setup.Open() || !setup.Exec(QStringLiteral("CREATE SEQUENCE s")) ||
            !setup.Exec(QStringLiteral("CREATE TABLE c (id BIGSERIAL PRIMARY KEY)"))) {
            std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(setup.Error()));
            return 1;
        }
    }

    Figures single;
    Figures line;
    Figures commitSingle;
    Figures commitLine;
    Figures handOutSingle;
    Figures handOutLine;
    if (!MeasureRounds(server.Uri(), NextvalWork, 1, kWarmUp, kSingleRoundTrips, kRounds, single) ||
        !MeasureRounds(server.Uri(), NextvalWork, kConnections, kWarmUp, kRoundTripsPerConnection,
                       kRounds, line) ||
        !MeasureRounds(server.Uri(), CommitWork, 1, kHandOutWarmUp, kHandOuts, kHandOutRounds,
                       commitSingle) ||
        !MeasureRounds(server.Uri(), CommitWork, kConnections, kHandOutWarmUp, kHandOuts,
                       kHandOutRounds, commitLine) ||
        !MeasureRounds(server.Uri(), HandOutWork, 1, kHandOutWarmUp, kHandOuts, kHandOutRounds,
                       handOutSingle) ||
        !MeasureRounds(server.Uri(), HandOutWork, kConnections, kHandOutWarmUp, kHandOuts,
                       kHandOutRounds, handOutLine)) {
        return 1;
    }
    PrintFloor("nextval", 1, single);
    PrintFloor("nextval", kConnections, line);
    PrintFloor("commit", 1, commitSingle);
    PrintFloor("commit", kConnections, commitLine);
    PrintHandOut(1, handOutSingle, single, commitSingle);
    PrintHandOut(kConnections, handOutLine, line, commitLine);
    return 0;
}
