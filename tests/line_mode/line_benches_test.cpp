// Benches of one line: runner processes on simulated benches of their own, sharing one line
// database. Through board swaps, failing boards, benches killed and started again and a
// database that goes away and comes back, no serial number ever reaches two boards, every
// attempt is recorded, and numbers given back go out again.
#include "ledger/production_record.h"
#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/line_db.h"
#include "tests/support/record_checks.h"
#include "tests/support/topology_file.h"

#include <gtest/gtest.h>

#include <QDir>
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

// One bench of the line: a folder with its own settings, data, temporary folder, simulated
// boards and copy of the line's topology.
class LineBench {
public:
    LineBench(int number, const QString& uri, int swapMs = 600, const QString& max = u"9999"_s)
        : home_(QDir::current().absoluteFilePath(u"bench-%1"_s.arg(number))), uri_(uri) {
        for (const QString& sub : {u"tmp"_s, u"config/Kelvane"_s, u"data"_s, u"sim-state"_s}) {
            QDir(home_).mkpath(sub);
        }
        QFile settings(home_.absoluteFilePath(u"config/Kelvane/Tessaro KDX.conf"_s));
        if (settings.open(QIODevice::WriteOnly)) {
            settings.write(u"[General]\nBenchName=bench-%1\n"_s.arg(number).toUtf8());
        }
        // Position 1 gets a new board every `swapMs`; every fifth one cannot be written.
        SimBenchJson bench(1, 100);
        SimBoard first;
        first.board = number * 1000;
        bench.AddSwapped(first, {.count = 200,
                                 .everyMs = swapMs,
                                 .leaveEarlyMs = swapMs / 4,
                                 .failing = [](int k) { return k % 5 == 4; }});
        QFile file(home_.absoluteFilePath(u"bench.json"_s));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bench.ToJson());
        }
        const QString cfg = home_.absoluteFilePath(u"fennel.cfg"_s);
        QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/examples/fennel.cfg"), cfg);
        TopologyNode hub = TopologyNode::Hub(u"1-1-1"_s, u"Socket"_s, 0, cfg, true, true);
        hub.Scheme(false, u"KZ"_s, u"0001"_s, max, u"0001"_s);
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

std::vector<RecordRow> LineRows(const QString& uri) {
    QString problem;
    const std::unique_ptr<ProductionRecord> record = ProductionRecord::OpenLine(uri, &problem);
    const QDate today = QDate::currentDate();
    std::optional<std::vector<RecordRow>> rows;
    if (record != nullptr) {
        rows = record->Rows(LocalDays(today.addDays(-1), today.addDays(1), QString()), &problem);
    }
    EXPECT_TRUE(rows.has_value()) << problem.toStdString();
    return rows.value_or(std::vector<RecordRow>{});
}

bool Finish(QProcess& process, int ms = 60000) {
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return true;
}

TEST(LineBenchesTest, FourBenchesThroughKillsAndFailuresPutNoNumberOnTwoBoards) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    std::vector<std::unique_ptr<LineBench>> benches;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int number = 1; number <= 4; ++number) {
        benches.push_back(std::make_unique<LineBench>(number, db.Uri()));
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
    std::vector<ProgrammingRecordLine> boards;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(Finish(*runs[i])) << "bench " << i + 1 << " did not end";
        EXPECT_EQ(runs[i]->exitStatus(), QProcess::NormalExit);
        const std::vector<ProgrammingRecordLine> record = benches[i]->BenchRecord();
        EXPECT_GE(AcceptedSerials(record).size(), 3) << "bench " << i + 1;
        boards.insert(boards.end(), record.begin(), record.end());
    }

    EXPECT_TRUE(RepeatedSerials(boards).isEmpty())
        << "on two boards: " << RepeatedSerials(boards).join(u' ').toStdString();
    const std::vector<RecordRow> rows = LineRows(db.Uri());
    EXPECT_TRUE(SerialsProgrammedTwice(rows).isEmpty());
    ExpectEveryBenchAttemptRecorded(boards, rows);

    // Every number given back went out again or waits in the pool; none is lost or doubled.
    LineConnection line(db.Uri());
    ASSERT_TRUE(line.Open()) << line.Error().toStdString();
    int givenBack = 0;
    for (const RecordRow& row : rows) {
        EXPECT_NE(row.outcome, QLatin1String(outcome::kReserved)) << row.serial.toStdString();
        if (row.serialState != QLatin1String(serialstate::kGivenBack)) {
            continue;
        }
        ++givenBack;
        const bool reused = std::any_of(rows.begin(), rows.end(), [&](const RecordRow& later) {
            return later.id > row.id && later.serial == row.serial;
        });
        const bool waiting =
            line.Value(
                    u"SELECT count(*) FROM serial_pool WHERE value = '%1'"_s.arg(row.serial.mid(2)))
                .toInt() == 1;
        EXPECT_TRUE(reused != waiting) << row.serial.toStdString();
    }
    EXPECT_GE(givenBack, 1);
}

TEST(LineBenchesTest, ADatabaseThatGoesAwayFailsPreparationsUntilItIsBack) {
    ThrowawayServer server(QDir::current().absoluteFilePath(u"private-db"_s));
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    LineBench bench(1, server.Uri(), 500);
    auto run = bench.Start({u"--automated"_s, u"--timeout"_s, u"9"_s});
    QString out;
    ASSERT_TRUE(ReadUntil(*run, out, [](const QString& text) {
        return text.contains(u"Current Serial Number"_s);
    })) << out.toStdString();

    ASSERT_TRUE(server.Halt()) << server.Error().toStdString();
    ASSERT_TRUE(ReadUntil(*run, out, [](const QString& text) {
        return text.contains(u"1-1-1 : Serial number not handed out: line database "_s);
    })) << out.toStdString();
    ASSERT_TRUE(server.Resume()) << server.Error().toStdString();
    const qsizetype resumedAt = out.size();
    ASSERT_TRUE(ReadUntil(*run, out, [&](const QString& text) {
        return text.indexOf(u"Current Serial Number"_s, resumedAt) >= 0;
    })) << out.toStdString();
    ASSERT_TRUE(Finish(*run));
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->exitCode(), 1); // the preparations that failed
    EXPECT_TRUE(RepeatedSerials(bench.BenchRecord()).isEmpty());
    EXPECT_TRUE(SerialsProgrammedTwice(LineRows(server.Uri())).isEmpty());
}

TEST(LineBenchesTest, StartIsRefusedWithoutTheDatabaseOrWithAnOverlappingScheme) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    // Another product of the line counts KZ0001..KZ0500.
    LineBench other(1, db.Uri(), 600, u"0500"_s);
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
