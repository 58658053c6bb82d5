// Floor figures for line mode: the bare round trip of SELECT nextval('s') through Qt SQL's
// QPSQL driver to a throwaway PostgreSQL server on loopback (scripts/pg-throwaway, default
// durability), with 1 and with 8 connections at once (a thread and a connection each), and
// the round trips per second the line gets (each the median of several rounds). A hand-out is
// measured against these.
#include "tests/support/line_db_server.h"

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

// `count` round trips of the prepared nextval `query`; each one's microseconds are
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
bool Measure(const QString& uri, int connections, int roundTrips, Figures& figures) {
    std::vector<std::vector<double>> latencies(connections);
    std::vector<char> ok(connections, 0);
    std::latch ready(connections + 1);
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            LineConnection connection(uri);
            const bool opened = connection.Open();
            if (!opened) {
                std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(connection.Error()));
            }
            QSqlQuery query(connection.Database());
            const bool warm =
                opened && PrepareNextval(query) && RoundTrips(query, kWarmUp, nullptr);
            latencies[c].reserve(roundTrips);
            ready.arrive_and_wait();
            ok[c] = warm && RoundTrips(query, roundTrips, &latencies[c]);
        });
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

bool MeasureRounds(const QString& uri, int connections, int roundTrips, Figures& figures) {
    std::vector<double> p50;
    std::vector<double> p99;
    std::vector<double> perSecond;
    for (int round = 0; round < kRounds; ++round) {
        Figures one;
        if (!Measure(uri, connections, roundTrips, one)) {
            return false;
        }
        p50.push_back(one.p50);
        p99.push_back(one.p99);
        perSecond.push_back(one.perSecond);
    }
    figures = {Median(p50), Median(p99), Median(perSecond)};
    return true;
}

void Print(int connections, const Figures& figures) {
    std::printf("line_floor_nextval_%dconn_p50 ours=%.1fus\n", connections, figures.p50);
    std::printf("line_floor_nextval_%dconn_p99 ours=%.1fus\n", connections, figures.p99);
    std::printf("line_floor_nextval_%dconn_throughput ours=%.0f/s\n", connections,
                figures.perSecond);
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
        if (!setup.Open() || !setup.Exec(QStringLiteral("CREATE SEQUENCE s"))) {
            std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(setup.Error()));
            return 1;
        }
    }

    Figures single;
    Figures line;
    if (!MeasureRounds(server.Uri(), 1, kSingleRoundTrips, single) ||
        !MeasureRounds(server.Uri(), kConnections, kRoundTripsPerConnection, line)) {
        return 1;
    }
    Print(1, single);
    Print(kConnections, line);
    return 0;
}
