// bench_line_db: line mode's hand-out on a throwaway PostgreSQL server on loopback
// (scripts/pg-throwaway, durable: a commit returns once its WAL is flushed), with 1 and with 8
// benches at once. Each bench is a thread with a LineLink and a connection of its own, as the
// ledger's line thread has them; every bench draws from the same scheme.
//   line_handout_*   a number handed out: a given-back number looked for, else the scheme's
//                    next index drawn, then recorded as reserved and committed
//   line_commit_*    the floor: a single-row INSERT committed on its own, on as many
//                    connections at once; what any durable write costs this server
//   line_nextval_*   a bare SELECT nextval round trip: a statement without a commit
// Latencies p50/p99 and operations per second, each the median of rounds; in every round the
// measurements take turns, so each sees the same load on a shared machine.
#include "bench/support/figure_line.h"
#include "bench/support/samples.h"
#include "ledger/line_link.h"
#include "ledger/pg_connection.h"
#include "ledger/record_row.h"
#include "tests/support/line_db_server.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchsupport::Clock;
using benchsupport::Figure;

constexpr int kBenches = 8;
constexpr int kRounds = 3;
constexpr std::chrono::seconds kDeadline{10};

struct Load {
    int connections = 1;
    int warmUp = 0;
    int count = 0; // timed operations per connection
};
constexpr Load kDurableAlone{1, 50, 400};
constexpr Load kDurableTogether{kBenches, 50, 400};
constexpr Load kNextvalAlone{1, 300, 3000};
constexpr Load kNextvalTogether{kBenches, 300, 1500};

// What one bench does, on its own thread: Begin connects and gets ready, Once is one timed
// operation. Made, used and destroyed on that thread.
class Work {
public:
    virtual ~Work() = default;
    virtual bool Begin() = 0;
    virtual bool Once() = 0;
    const QString& Error() const { return error_; }

protected:
    bool Fail(const QString& problem) {
        error_ = problem;
        return false;
    }

private:
    QString error_;
};
using MakeWork = std::function<std::unique_ptr<Work>()>;

// One statement, again and again (prepared once on the connection).
class StatementWork : public Work {
public:
    StatementWork(QString uri, PgStatement statement)
        : uri_(std::move(uri)), statement_(std::move(statement)) {}

    bool Begin() override {
        Expected<std::unique_ptr<PgConnection>> made = PgConnection::Make(uri_);
        if (!made) {
            return Fail(made.Error().text);
        }
        connection_ = std::move(*made);
        const Expected<void> connected = connection_->Connect(QDeadlineTimer(kDeadline));
        return connected ? true : Fail(connected.Error().text);
    }
    bool Once() override {
        const Expected<PgResult> result = connection_->Exec(statement_, QDeadlineTimer(kDeadline));
        return result ? true : Fail(result.Error().text);
    }

private:
    QString uri_;
    PgStatement statement_;
    std::unique_ptr<PgConnection> connection_;
};

// The node every bench draws its numbers for.
TcfItem SchemeNode() {
    TcfItem node;
    node.topology = QStringLiteral("1-1-1");
    node.isHub = true;
    node.programRequired = true;
    node.serialType = kSerialSchemeDec;
    node.serialAlpha = QStringLiteral("KZ");
    node.serialStart = QStringLiteral("0000001");
    node.serialMax = QStringLiteral("9999999");
    node.serialIncrement = 1;
    node.serialCurrent = node.serialStart;
    return node;
}

// A bench's hand-outs through a line link of its own.
class HandOutWork : public Work {
public:
    HandOutWork(QString uri, QString bench) : uri_(std::move(uri)), bench_(std::move(bench)) {}

    bool Begin() override {
        Expected<std::unique_ptr<PgConnection>> made = PgConnection::Make(uri_);
        if (!made) {
            return Fail(made.Error().text);
        }
        link_ = std::make_unique<LineLink>(std::shared_ptr<PgConnection>(std::move(*made)), bench_,
                                           kDeadline, nullptr);
        return true;
    }
    bool Once() override {
        LineHandOut request;
        request.attemptId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        request.node = node_;
        RecordRow& row = request.reservation;
        row.attemptId = request.attemptId;
        row.bench = bench_;
        row.attempt.position = node_.topology;
        row.scheme = SerialSchemeKey(node_);
        row.serialState = QString::fromLatin1(serialstate::kReserved);
        row.outcome = QString::fromLatin1(outcome::kReserved);
        // A line that answers answers at once: `done` runs before HandOut returns.
        std::optional<SerialTaken> taken;
        link_->HandOut(request, [&taken](SerialTaken t) { taken = std::move(t); });
        if (!taken) {
            return Fail(QStringLiteral("the line did not answer"));
        }
        return taken->Taken() ? true : Fail(taken->problem);
    }

private:
    QString uri_;
    QString bench_;
    TcfItem node_ = SchemeNode();
    std::unique_ptr<LineLink> link_;
};

struct Figures {
    double p50 = 0;
    double p99 = 0;
    double perSecond = 0;
};

// Every connection gets ready and warms up, then all start at once; the wall time runs from
// that start to the last one's end.
bool Measure(const MakeWork& make, const Load& load, Figures& figures) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(load.connections));
    std::vector<QString> errors(static_cast<std::size_t>(load.connections));
    std::latch ready(load.connections + 1);
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < latencies.size(); ++c) {
        threads.emplace_back([&, c] {
            std::unique_ptr<Work> work = make();
            bool ok = work->Begin();
            for (int i = 0; ok && i < load.warmUp; ++i) {
                ok = work->Once();
            }
            ready.arrive_and_wait();
            latencies[c].reserve(static_cast<std::size_t>(load.count));
            for (int i = 0; ok && i < load.count; ++i) {
                const Clock::time_point start = Clock::now();
                ok = work->Once();
                latencies[c].push_back(benchsupport::Microseconds(Clock::now() - start));
            }
            if (!ok) {
                errors[c] = work->Error().isEmpty() ? QStringLiteral("failed") : work->Error();
            }
        });
    }
    ready.arrive_and_wait();
    const Clock::time_point start = Clock::now();
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const QString& error : errors) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(error));
            return false;
        }
    }
    std::vector<double> all;
    for (const auto& list : latencies) {
        all.insert(all.end(), list.begin(), list.end());
    }
    const benchsupport::Spread spread = benchsupport::SpreadOf(all);
    figures = {spread.p50, spread.p99, static_cast<double>(all.size()) / seconds};
    return true;
}

// The figures of several rounds of one measurement; their medians are what is printed.
struct Rounds {
    std::vector<double> p50;
    std::vector<double> p99;
    std::vector<double> perSecond;

    bool Add(const MakeWork& make, const Load& load) {
        Figures one;
        if (!Measure(make, load, one)) {
            return false;
        }
        p50.push_back(one.p50);
        p99.push_back(one.p99);
        perSecond.push_back(one.perSecond);
        return true;
    }
    Figures Median() const {
        return {benchsupport::Median(p50), benchsupport::Median(p99),
                benchsupport::Median(perSecond)};
    }
};

void PrintFloor(const std::string& name, const Figures& floor) {
    Figure(name + "_p50", floor.p50, "us").Decimals(1).Print();
    Figure(name + "_p99", floor.p99, "us").Decimals(1).Print();
    Figure(name + "_throughput", floor.perSecond, "/s").Decimals(0).Print();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const testsupport::ThrowawayServer server(
        QDir::current().absoluteFilePath(QStringLiteral("pg")), false);
    if (!server.Started()) {
        std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(server.Error()));
        return 1;
    }
    const QString uri = server.Uri();
    {
        testsupport::LineConnection setup(uri);
        if (!setup.Open() || !setup.Exec(QStringLiteral("CREATE SEQUENCE s")) ||
            !setup.Exec(QStringLiteral("CREATE TABLE c (id BIGSERIAL PRIMARY KEY)"))) {
            std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(setup.Error()));
            return 1;
        }
        // The line's tables and the scheme's counter are made once, by one bench, before the
        // benches start together.
        HandOutWork first(uri, QStringLiteral("bench-0"));
        if (!first.Begin() || !first.Once()) {
            std::fprintf(stderr, "bench_line_db: %s\n", qPrintable(first.Error()));
            return 1;
        }
    }

    const MakeWork commit = [&uri] {
        return std::make_unique<StatementWork>(
            uri, PgStatement{QStringLiteral("INSERT INTO c DEFAULT VALUES RETURNING id"),
                             {},
                             QByteArrayLiteral("commit_floor")});
    };
    const MakeWork nextval = [&uri] {
        return std::make_unique<StatementWork>(uri,
                                               PgStatement{QStringLiteral("SELECT nextval('s')"),
                                                           {},
                                                           QByteArrayLiteral("nextval_floor")});
    };
    int benchNumber = 0;
    const MakeWork handOut = [&uri, &benchNumber] {
        return std::make_unique<HandOutWork>(uri, QStringLiteral("bench-%1").arg(++benchNumber));
    };

    Rounds nextvalAlone;
    Rounds nextvalTogether;
    Rounds commitAlone;
    Rounds commitTogether;
    Rounds handOutAlone;
    Rounds handOutTogether;
    for (int round = 0; round < kRounds; ++round) {
        if (!nextvalAlone.Add(nextval, kNextvalAlone) ||
            !nextvalTogether.Add(nextval, kNextvalTogether) ||
            !commitAlone.Add(commit, kDurableAlone) || !handOutAlone.Add(handOut, kDurableAlone) ||
            !commitTogether.Add(commit, kDurableTogether) ||
            !handOutTogether.Add(handOut, kDurableTogether)) {
            return 1;
        }
    }

    PrintFloor("line_nextval_1conn", nextvalAlone.Median());
    PrintFloor("line_nextval_8conn", nextvalTogether.Median());
    PrintFloor("line_commit_1conn", commitAlone.Median());
    PrintFloor("line_commit_8conn", commitTogether.Median());
    const Figures alone = handOutAlone.Median();
    const Figures floorAlone = commitAlone.Median();
    Figure("line_handout_1bench_p50", alone.p50, "us").Peer(floorAlone.p50).Decimals(1).Print();
    Figure("line_handout_1bench_p99", alone.p99, "us").Peer(floorAlone.p99).Decimals(1).Print();
    const Figures together = handOutTogether.Median();
    const Figures floorTogether = commitTogether.Median();
    Figure("line_handout_8bench_p50", together.p50, "us")
        .Peer(floorTogether.p50)
        .Decimals(1)
        .Print();
    Figure("line_handout_8bench_p99", together.p99, "us")
        .Peer(floorTogether.p99)
        .Decimals(1)
        .Target("ratio<=1.5")
        .Print();
    Figure("line_handout_8bench_throughput", together.perSecond, "/s")
        .Peer(floorTogether.perSecond)
        .Decimals(0)
        .Target("ours>=1000/s")
        .Print();
    return 0;
}
