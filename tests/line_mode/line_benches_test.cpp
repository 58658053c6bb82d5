// Benches of one line: runner processes on simulated benches of their own, sharing one line
// database. Through board swaps, failing boards, benches killed and started again, and a line
// database that stops answering, freezes or crashes, no serial number ever reaches two boards,
// every attempt is recorded with the board that holds its number, and every number is
// accounted for.
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/line_db.h"
#include "tests/support/record_checks.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <csignal>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

constexpr int kExitNotStarted = 2;

struct BenchSetup {
    int swapMs = 600;
    QString max = u"9999"_s;
    const char* fault = "program";              // what the failing boards do
    std::function<bool(int)> failing = nullptr; // which boards fail
    int deadlineSeconds = 0;                    // the database deadline; 0: the default
};

// One bench of the line: a folder with its own settings, data, temporary folder, simulated
// boards and copy of the line's topology. Position 1 gets a new board every swapMs.
class LineBench {
public:
    LineBench(int number, const QString& uri, const BenchSetup& setup = {})
        : home_(QDir::current().absoluteFilePath(u"bench-%1"_s.arg(number))), uri_(uri) {
        for (const QString& sub : {u"tmp"_s, u"config/Kelvane"_s, u"data"_s, u"sim-state"_s}) {
            QDir(home_).mkpath(sub);
        }
        QFile settings(home_.absoluteFilePath(u"config/Kelvane/Tessaro KDX.conf"_s));
        if (settings.open(QIODevice::WriteOnly)) {
            QString text = u"[General]\nBenchName=bench-%1\n"_s.arg(number);
            if (setup.deadlineSeconds > 0) {
                text += u"DatabaseTimeoutSeconds=%1\n"_s.arg(setup.deadlineSeconds);
            }
            settings.write(text.toUtf8());
        }
        SimBenchJson bench(1, 100);
        SimBoard first;
        first.board = number * 1000;
        bench.AddSwapped(first, {.count = 200,
                                 .everyMs = setup.swapMs,
                                 .leaveEarlyMs = setup.swapMs / 4,
                                 .failing = setup.failing,
                                 .fault = setup.fault});
        QFile file(home_.absoluteFilePath(u"bench.json"_s));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bench.ToJson());
        }
        const QString cfg = home_.absoluteFilePath(u"fennel.cfg"_s);
        QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/examples/fennel.cfg"), cfg);
        TopologyNode hub = TopologyNode::Hub(u"1-1-1"_s, u"Socket"_s, 0, cfg, true, true);
        hub.Scheme(false, u"KZ"_s, u"0001"_s, setup.max, u"0001"_s);
        WriteTopologyFile(Topology(), {TopologyNode::Controller(u"1-1"_s), hub});
    }

    QString Topology() const { return home_.absoluteFilePath(u"line.tcf"_s); }

    std::unique_ptr<QProcess> Start(const QStringList& extra) const {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(home_.absolutePath());
        process->setProcessEnvironment(CliEnvironment({
            {u"TMPDIR"_s, home_.absoluteFilePath(u"tmp"_s)},
            {u"XDG_CONFIG_HOME"_s, home_.absoluteFilePath(u"config"_s)},
            {u"XDG_DATA_HOME"_s, home_.absoluteFilePath(u"data"_s)},
            {u"TESSARO_SIM_STATE"_s, home_.absoluteFilePath(u"sim-state"_s)},
            {u"TESSARO_SIM_BENCH"_s, home_.absoluteFilePath(u"bench.json"_s)},
            {u"TESSARO_LINE_DB"_s, uri_},
        }));
        process->start(CliProgram(), QStringList{u"program"_s, Topology()} + extra);
        process->waitForStarted(10000);
        return process;
    }

    std::vector<ProgrammingRecordLine> BenchRecord() const {
        qputenv("TESSARO_SIM_STATE", home_.absoluteFilePath(u"sim-state"_s).toLocal8Bit());
        return ReadProgrammingRecord();
    }

private:
    QDir home_;
    QString uri_;
};

bool Finish(QProcess& process, int ms = 90000) {
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return true;
}

// What every timeline must end with, once the benches' rows have reached the line: no number
// on two boards, a quarantined number on its own board only, every attempt of every bench in
// the line's record with the board, serial and result the bench saw, no attempt left open,
// and every number of the scheme accounted for.
void ExpectLineWhole(const std::vector<const LineBench*>& benches, const QString& uri) {
    std::vector<ProgrammingRecordLine> boards;
    for (const LineBench* bench : benches) {
        const std::vector<ProgrammingRecordLine> record = bench->BenchRecord();
        boards.insert(boards.end(), record.begin(), record.end());
    }
    EXPECT_TRUE(RepeatedSerials(boards).isEmpty())
        << "on two boards: " << RepeatedSerials(boards).join(u' ').toStdString();
    const std::vector<RecordRow> rows = LineRows(uri);
    EXPECT_TRUE(SerialsProgrammedTwice(rows).isEmpty());
    ExpectEveryBenchAttemptRecorded(boards, rows);
    const QStringList accepted = AcceptedSerials(boards);
    for (const RecordRow& row : rows) {
        EXPECT_NE(row.outcome, QLatin1String(outcome::kReserved)) << row.serial.toStdString();
        if (row.serialState != QLatin1String(serialstate::kQuarantined)) {
            continue;
        }
        // The failed board may hold it; no board took it since.
        EXPECT_FALSE(accepted.contains(row.serial))
            << row.serial.toStdString() << " is quarantined";
    }
    const std::vector<SchemeAccount> accounts = LineAccounting(uri);
    EXPECT_FALSE(accounts.empty());
    for (const SchemeAccount& account : accounts) {
        EXPECT_EQ(account.unaccounted, 0) << account.scheme.toStdString() << ": "
                                          << account.firstUnaccounted.join(u' ').toStdString();
    }
}

TEST(LineBenchesTest, FourBenchesThroughKillsAndFailuresPutNoNumberOnTwoBoards) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    std::vector<std::unique_ptr<LineBench>> benches;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int number = 1; number <= 4; ++number) {
        // Every fifth board fails: on benches 1 and 3 before anything reaches it (its number
        // goes back), on 2 and 4 while it is written (its number is quarantined).
        BenchSetup setup;
        setup.fault = number % 2 == 1 ? "open" : "program";
        setup.failing = [](int k) { return k % 5 == 4; };
        benches.push_back(std::make_unique<LineBench>(number, db.Uri(), setup));
        runs.push_back(benches.back()->Start({u"--automated"_s, u"--timeout"_s, u"6"_s}));
    }
    // Benches 3 and 4 are killed without warning in the middle of their work, and started
    // again on the same topology and boards.
    QRandomGenerator random(20261212);
    for (int number = 3; number <= 4; ++number) {
        QProcess& run = *runs[static_cast<std::size_t>(number - 1)];
        QString out;
        ASSERT_TRUE(ReadUntil(run, out, [&](const QString& text) {
            return text.count(u"Current Serial Number"_s) >= 2 + number;
        })) << out.toStdString();
        QThread::msleep(random.bounded(300));
        ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
        ASSERT_TRUE(Finish(run));
        runs[static_cast<std::size_t>(number - 1)] =
            benches[static_cast<std::size_t>(number - 1)]->Start(
                {u"--automated"_s, u"--timeout"_s, u"3"_s});
    }
    std::vector<const LineBench*> all;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(Finish(*runs[i])) << "bench " << i + 1 << " did not end";
        EXPECT_EQ(runs[i]->exitStatus(), QProcess::NormalExit);
        EXPECT_GE(AcceptedSerials(benches[i]->BenchRecord()).size(), 3) << "bench " << i + 1;
        all.push_back(benches[i].get());
    }
    ExpectLineWhole(all, db.Uri());

    // Every number given back went out again or waits in the pool.
    const std::vector<RecordRow> rows = LineRows(db.Uri());
    LineConnection line(db.Uri());
    ASSERT_TRUE(line.Open()) << line.Error().toStdString();
    int givenBack = 0;
    for (const RecordRow& row : rows) {
        if (row.serialState != QLatin1String(serialstate::kGivenBack)) {
            continue;
        }
        ++givenBack;
        const bool reused = std::any_of(rows.begin(), rows.end(), [&](const RecordRow& later) {
            return later.id > row.id && later.serial == row.serial;
        });
        const bool waiting =
            line.Value(u"SELECT count(*) FROM serial_pool WHERE serial = '%1'"_s.arg(row.serial))
                .toInt() == 1;
        EXPECT_TRUE(reused != waiting) << row.serial.toStdString();
    }
    EXPECT_GE(givenBack, 1);
}

// The line database stops (an outage), freezes (a process stopped, or a network that drops
// everything) or crashes; each bench goes on with what does not need it and tells the
// operator, and once the database is back the line is whole again.
enum class Fault { kOutage, kFreeze, kCrash };

struct FaultCase {
    const char* name;
    Fault fault;
    int deadlineSeconds;
    int arrivalsWhileGone; // boards that arrive while the database is gone
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class LineFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LineFaultTest, TheBenchStaysLiveAndTheLineIsWholeAfterwards) {
    const FaultCase& c = GetParam();
    ThrowawayServer server(QDir::current().absoluteFilePath(u"private-db"_s));
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    BenchSetup setup;
    setup.swapMs = 400;
    setup.deadlineSeconds = c.deadlineSeconds;
    LineBench bench(1, server.Uri(), setup);
    constexpr int kRunSeconds = 8;
    QElapsedTimer started;
    started.start();
    auto run = bench.Start({u"--automated"_s, u"--timeout"_s, QString::number(kRunSeconds)});
    QString out;
    ASSERT_TRUE(ReadUntil(*run, out, [](const QString& text) {
        return text.count(u"Current Serial Number"_s) >= 2;
    })) << out.toStdString();

    switch (c.fault) {
    case Fault::kOutage:
        ASSERT_TRUE(server.Halt()) << server.Error().toStdString();
        break;
    case Fault::kFreeze:
        ASSERT_TRUE(server.Freeze()) << server.Error().toStdString();
        break;
    case Fault::kCrash:
        ASSERT_TRUE(server.Crash()) << server.Error().toStdString();
        break;
    }
    // The bench says so once, and goes on showing the boards that come and go meanwhile.
    const qsizetype faultAt = out.size();
    ASSERT_TRUE(ReadUntil(*run, out, [&](const QString& text) {
        return text.indexOf(u"line database not answering since "_s, faultAt) >= 0;
    })) << out.toStdString();
    const qsizetype silentAt = out.size();
    ASSERT_TRUE(ReadUntil(*run, out, [&](const QString& text) {
        return text.mid(silentAt).count(u"Device Arrived"_s) >= c.arrivalsWhileGone;
    })) << out.toStdString();

    if (c.fault == Fault::kFreeze) {
        // The run ends on its timeout while the database is still frozen: within the
        // deadline after STOP, never waiting for the database.
        ASSERT_TRUE(Finish(*run, (kRunSeconds + 2 * c.deadlineSeconds + 30) * 1000));
        EXPECT_LT(started.elapsed(), (kRunSeconds + 2 * c.deadlineSeconds + 20) * 1000);
        ASSERT_TRUE(server.Thaw()) << server.Error().toStdString();
    } else {
        ASSERT_TRUE(server.Resume()) << server.Error().toStdString();
        ASSERT_TRUE(ReadUntil(*run, out, [&](const QString& text) {
            return text.indexOf(u"line database answering again"_s, silentAt) >= 0;
        })) << out.toStdString();
        const qsizetype backAt = out.size();
        // The board waiting meanwhile is prepared without anyone doing anything.
        ASSERT_TRUE(ReadUntil(*run, out, [&](const QString& text) {
            return text.indexOf(u"Current Serial Number"_s, backAt) >= 0;
        })) << out.toStdString();
        ASSERT_TRUE(Finish(*run));
    }
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(out.count(u"line database not answering since "_s), 1) << out.toStdString();

    // Started once more: rows that waited in the bench's record reach the line, and numbers
    // the database drew without a row are recorded as skipped.
    auto again = bench.Start({u"--automated"_s, u"--timeout"_s, u"2"_s});
    ASSERT_TRUE(Finish(*again));
    EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
    ExpectLineWhole({&bench}, server.Uri());
}

const FaultCase kFaultCases[] = {
    {"outage", Fault::kOutage, 2, 4},
    {"freeze", Fault::kFreeze, 2, 2},
    {"crash", Fault::kCrash, 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Faults, LineFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LineBenchesTest, StartIsRefusedWithoutTheDatabaseOrWithAnOverlappingScheme) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    // Another product of the line counts KZ0001..KZ0500.
    BenchSetup small;
    small.max = u"0500"_s;
    LineBench other(1, db.Uri(), small);
    auto first = other.Start({});
    ASSERT_TRUE(Finish(*first));
    ASSERT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();

    const struct {
        const char* name;
        QString uri;
        QString message;
    } cases[] = {
        {"unreachable", u"postgresql://tessaro@127.0.0.1:1/nowhere?connect_timeout=2"_s,
         u"Cannot reach the line database tessaro@127.0.0.1:1/nowhere: "_s},
        {"overlapping", db.Uri(),
         u"The serial scheme of 1-1-1 overlaps the scheme KZ|0001|0500|1|dec of the line "_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineBench bench(2, c.uri); // KZ0001..KZ9999
        auto run = bench.Start({});
        ASSERT_TRUE(Finish(*run));
        EXPECT_EQ(run->exitCode(), kExitNotStarted);
        const QString err = QString::fromUtf8(run->readAllStandardError());
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_TRUE(bench.BenchRecord().empty());
    }
}

} // namespace
} // namespace testsupport
