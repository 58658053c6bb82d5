// What a run writes into the production record: one row per attempt, with the board, its
// serial number and its final status, the same as the simulated bench saw them; the counters
// the operator sees; a record that cannot be written pauses the line.
#include "app/ledger_config.h"
#include "app/settings_store.h"
#include "tests/engine_runs/run_fixture.h"
#include "tests/support/record_checks.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Adds two helpers to the run fixture: building a five-hub bench, and reading the counters the
// window shown through W() received last.
class RecordRunTest : public EngineRunTest {
protected:
    // Five Fennel hubs, each with its own scheme prefix (none at 1-1-5, a UUID serial), boards
    // with the given faults.
    bool StartOnFiveHubs(const QStringList& faults, const QString& cfg) {
        SimBenchJson bench;
        std::vector<TopologyNode> nodes{TopologyNode::Controller(u"1-1"_s)};
        for (int position = 1; position <= 5; ++position) {
            SimBoard board;
            board.position = position;
            // QStringList::value gives "none" for any index past the list, so a shorter faults
            // list leaves the remaining positions fault-free.
            board.fault = faults.value(position - 1, u"none"_s);
            bench.Add(board);
            const QString topology = u"1-1-%1"_s.arg(position);
            const QString label = u"H%1"_s.arg(position);
            // Position 5 takes its serial from the board's UUID and has no scheme, which is why
            // the test expects an empty scheme and a 10-character serial there.
            if (position == 5) {
                TopologyNode uuid =
                    TopologyNode::Hub(topology, label, kMemorySpiPartialCfg, cfg, true, true);
                nodes.push_back(uuid.CopyUuid());
            } else {
                // Each scheme hub starts at 0001 with its own prefix K1 to K4, so position 2's
                // first number is K20001.
                nodes.push_back(SchemeHub(topology, label, cfg, u"0001"_s, u"K%1"_s.arg(position)));
            }
        }
        // The bench and topology are only handed to StartOn, and its result is returned so the
        // test can ASSERT on it.
        return StartOn(bench, nodes);
    }

    std::optional<ProductionCounters> LastCounters() {
        // Testing empty() first keeps back() off an empty vector; nullopt means no counters have
        // arrived yet.
        return W().counters.empty() ? std::nullopt : W().counters.back();
    }
};

TEST_F(RecordRunTest, OnceRunRecordsEveryAttemptAsTheBenchSawIt) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    // The faults follow the positions in order: 1-1-1 none, 1-1-2 program, 1-1-3 verify, 1-1-4
    // open, 1-1-5 none.
    ASSERT_TRUE(StartOnFiveHubs({u"none"_s, u"program"_s, u"verify"_s, u"open"_s, u"none"_s}, cfg));
    ASSERT_TRUE(S().ChooseOption(true));
    ASSERT_TRUE(S().RunToEnd());

    const std::vector<ProgrammingRecordLine> bench = ReadProgrammingRecord();
    const std::vector<RecordRow> rows = RecordRows();
    ASSERT_EQ(bench.size(), 5U);
    ASSERT_EQ(rows.size(), 5U);
    ExpectEveryBenchAttemptRecorded(bench, rows);

    // Hand-counted: 1-1-1 and 1-1-5 pass; 1-1-2 (write fails, 8) and 1-1-3 (verify fails, 8)
    // may hold their numbers: quarantined; 1-1-4 (cannot be opened, 1) got nothing and gives
    // its number back.
    const struct {
        const char* position;
        const char* serial;
        const char* outcome;
        const char* serialState;
        int status;
    } expected[] = {
        {"1-1-1", "K10001", outcome::kPassed, serialstate::kProgrammed, 7},
        {"1-1-2", "K20001", outcome::kFailed, serialstate::kQuarantined, 8},
        {"1-1-3", "K30001", outcome::kFailed, serialstate::kQuarantined, 8},
        {"1-1-4", "K40001", outcome::kFailed, serialstate::kGivenBack, 1},
        {"1-1-5", nullptr, outcome::kPassed, serialstate::kProgrammed, 7},
    };
    // Every row of this first run must carry the same runId, so the first row's id serves as the
    // reference.
    const QString runId = rows.front().runId;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.position);
        // Rows are looked up by position, so the test does not depend on the order RecordRows
        // returns them in.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const RecordRow& r) {
            return r.attempt.position == QLatin1String(e.position);
        });
        ASSERT_NE(row, rows.end());
        if (e.serial != nullptr) {
            EXPECT_EQ(row->serial, QLatin1String(e.serial));
            EXPECT_FALSE(row->scheme.isEmpty());
        } else {
            EXPECT_EQ(row->serial.size(), 10); // the UUID's last five bytes
            EXPECT_TRUE(row->scheme.isEmpty());
        }
        EXPECT_EQ(row->outcome, QLatin1String(e.outcome));
        EXPECT_EQ(row->serialState, QLatin1String(e.serialState));
        EXPECT_EQ(row->statusCode, e.status);
        EXPECT_EQ(row->attempt.uuid.size(), 32);
        EXPECT_EQ(row->attempt.partFamily, u"Fennel"_s);
        EXPECT_EQ(row->attempt.action, u"program+verify"_s);
        EXPECT_EQ(row->execution, u"once"_s);
        EXPECT_EQ(row->runId, runId);
        EXPECT_EQ(row->topologyFile, tcf);
        EXPECT_FALSE(row->settledUtc.isEmpty());
    }
    const std::optional<ProductionCounters> counters = LastCounters();
    ASSERT_TRUE(counters.has_value());
    // Two of five attempts passed, so Yield is 2 / 5 × 100 = 40.0.
    EXPECT_EQ(counters->run, (OutcomeCounts{2, 3, 3}));
    // After the first run of the day, today's counts are exactly this run's counts.
    EXPECT_EQ(counters->today, counters->run);
    EXPECT_DOUBLE_EQ(*counters->run.Yield(), 40.0);

    // A second run: only the number nothing reached goes to the next attempt; today adds up.
    ASSERT_TRUE(S().RunToEnd());
    const std::optional<ProductionCounters> second = LastCounters();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->run, (OutcomeCounts{2, 3, 3}));
    // Today's counts add the second run to the first: 2 + 2, 3 + 3, 3 + 3.
    EXPECT_EQ(second->today, (OutcomeCounts{4, 6, 6}));
    const std::vector<RecordRow> again = RecordRows();
    // Only rows whose runId differs from the first run's are kept, which leaves the serials of the
    // second run.
    const QStringList secondSerials = [&] {
        QStringList serials;
        for (const RecordRow& row : again) {
            if (row.runId != runId) {
                serials.push_back(row.serial);
            }
        }
        return serials;
    }();
    // K20001 and K30001 stay quarantined, so hubs 2 and 3 move on to 0002, while hub 4 gets K40001
    // again because that number was given back.
    EXPECT_TRUE(secondSerials.contains(u"K20002"_s));
    EXPECT_TRUE(secondSerials.contains(u"K30002"_s));
    EXPECT_TRUE(secondSerials.contains(u"K40001"_s));
    // filter matches by substring, so this picks hub 1's serials: one accepted number from each
    // run.
    EXPECT_EQ(AcceptedSerials(ReadProgrammingRecord()).filter(u"K1"_s),
              QStringList({u"K10001"_s, u"K10002"_s}));
    // This check covers the rows of both runs together.
    EXPECT_TRUE(SerialsProgrammedTwice(RecordRows()).isEmpty());
}

TEST_F(RecordRunTest, AutomatedRunWithSwapsRecordsEveryBoard) {
    SimBenchJson bench(1, 20);
    // The failing predicate makes every board whose k is divisible by three fail, so the run mixes
    // passes and failures.
    bench.AddSwapped(SimBoard(),
                     {.count = 8, .everyMs = 300, .leaveEarlyMs = 100, .failing = [](int k) {
                          return k % 3 == 0;
                      }});
    ASSERT_TRUE(StartOn(bench, {TopologyNode::Controller(u"1-1"_s),
                                SchemeHub(u"1-1-1"_s, u"H1"_s, CopyExampleFile(u"fennel.cfg"_s))}));
    ASSERT_TRUE(S().ChooseOption(false));
    ASSERT_TRUE(S().StartAndWait());
    // Boards are swapped while the line runs; STOP comes only after this pause, and the run then
    // has 30 s to end.
    PumpFor(2800);
    ASSERT_TRUE(Sheet().StopProgramming());
    ASSERT_TRUE(PumpUntil([&] { return Sheet().LastRun().ended; }, 30000));

    const std::vector<ProgrammingRecordLine> lines = ReadProgrammingRecord();
    const std::vector<RecordRow> rows = RecordRows();
    ASSERT_GE(lines.size(), 6U);
    ExpectEveryBenchAttemptRecorded(lines, rows);
    EXPECT_TRUE(SerialsProgrammedTwice(rows).isEmpty());
    EXPECT_TRUE(RepeatedSerials(lines).isEmpty());
    int passed = 0;
    int failed = 0;
    for (const ProgrammingRecordLine& line : lines) {
        (line.finalStatus == 7 ? passed : failed)++;
    }
    const std::optional<ProductionCounters> counters = LastCounters();
    ASSERT_TRUE(counters.has_value());
    EXPECT_EQ(counters->run.passed, passed);
    EXPECT_EQ(counters->run.failed, failed);
    for (const RecordRow& row : rows) {
        // Once the run has ended, no row may still be in the reserved outcome, whichever board
        // failed or left early.
        EXPECT_NE(row.outcome, QLatin1String(outcome::kReserved)) << row.serial.toStdString();
        EXPECT_EQ(row.execution, u"automated"_s);
    }
}

TEST_F(RecordRunTest, RecordThatCannotBeWrittenPausesTheLineUntilItCanBe) {
    // Sets the stored database timeout to 1, so writes to the locked record are given up on soon
    // rather than after a long wait.
    ASSERT_TRUE(settingsstore::WriteText(settingsstore::kDatabaseTimeoutKey, u"1"_s));
    ASSERT_TRUE(StartOnOneSchemeHub());
    ASSERT_TRUE(S().ChooseOption(true));
    // Another process holds the record for writing: nothing is prepared while it does.
    ASSERT_TRUE(PumpUntil([&] { return Sheet().Counters().has_value(); })) << "the record is open";
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
    db.setDatabaseName(ledgerconfig::RecordFile());
    ASSERT_TRUE(db.open());
    QSqlQuery hold(db);
    // A SQLite exclusive transaction keeps the tool's connection from writing to the file until it
    // ends.
    ASSERT_TRUE(hold.exec(u"BEGIN EXCLUSIVE"_s));
    // Clearing first means the message count below only sees what this START produced.
    W().Clear();
    ASSERT_TRUE(Sheet().StartProgramming());
    ASSERT_TRUE(PumpUntil(
        [&] { return !W().StatusTexts().filter(u"cannot be written"_s).isEmpty(); }, 30000));
    EXPECT_TRUE(ReadProgrammingRecord().empty());
    EXPECT_FALSE(Sheet().LastRun().started);
    ASSERT_EQ(W().messages.size(), 1U);
    EXPECT_TRUE(W().messages[0].text.contains(u"No new board is prepared"_s));
    // Once the record can be written again, the line goes on by itself.
    ASSERT_TRUE(hold.exec(u"ROLLBACK"_s));
    // Ending the transaction is not enough: finishing the query and closing the connection let go
    // of the file fully before the line is expected to go on.
    hold.finish();
    db.close();
    // No second START is needed; the paused run must finish by itself.
    ASSERT_TRUE(S().WaitForEnd());
    EXPECT_TRUE(W().StatusTexts().contains(u"The production record is written again"_s));
    EXPECT_EQ(AcceptedSerials(ReadProgrammingRecord()), QStringList({u"KDX0001"_s}));
    ExpectEveryBenchAttemptRecorded(ReadProgrammingRecord(), RecordRows());
}

} // namespace
} // namespace testsupport
