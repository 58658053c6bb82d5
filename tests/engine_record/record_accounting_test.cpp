// Every number of a counter scheme accounted for: numbers the topology file handed out without
// a row (the tool ended in between, or the counter was moved by hand) are recorded as a
// skipped gap and never handed out again, a counter moved back never hands out a number the
// record has on a board, and `record --check` finds a number the record lost track of.
#include "tests/engine_runs/run_fixture.h"

#include "app/ledger_config.h"
#include "tests/support/cli_process.h"
#include "tests/support/record_checks.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

class RecordAccountingTest : public EngineRunTest {
protected:
    // The topology file's counter moved to `current`, as a tool killed after handing numbers
    // out, or a hand edit, leaves it.
    bool MoveCounter(const QString& current) {
        TopologyNode hub = SchemeHub(u"1-1-1"_s, u"H1"_s, cfg, current);
        return WriteTopologyFile(tcf, {TopologyNode::Controller(u"1-1"_s), hub});
    }
    QStringList SerialsHandedOut() { return S().LinesWith(u"Current Serial Number"_s); }

    QString cfg;
};

TEST_F(RecordAccountingTest, NumbersWithoutARowAreSkippedAndNeverHandedOutAgain) {
    SimBenchJson bench;
    bench.Add(SimBoard{});
    cfg = CopyExampleFile(u"fennel.cfg"_s);
    ASSERT_TRUE(
        StartOn(bench, {TopologyNode::Controller(u"1-1"_s), SchemeHub(u"1-1-1"_s, u"H1"_s, cfg)}));
    ASSERT_TRUE(S().ChooseOption(true));
    ASSERT_TRUE(S().RunToEnd());

    // KDX0002..KDX0004 left the file without rows; then the counter is moved back onto them.
    ASSERT_TRUE(MoveCounter(u"0005"_s));
    ASSERT_TRUE(S().RunToEnd());
    ASSERT_TRUE(MoveCounter(u"0003"_s));
    ASSERT_TRUE(S().RunToEnd());
    EXPECT_EQ(SerialsHandedOut(), QStringList({u"1-1-1 : Current Serial Number : KDX0001"_s,
                                               u"1-1-1 : Current Serial Number : KDX0005"_s,
                                               u"1-1-1 : Current Serial Number : KDX0006"_s}));
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"0007"_s);
    ASSERT_TRUE(Sheet().Ledger().WaitForRecord(std::chrono::seconds(10)));

    const CliResult check = RunCli({u"record"_s, u"--check"_s});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_TRUE(check.OutLines().contains(
        u"Serial numbers KDX|0001|9999|1|dec from 0001 to 0007: 3 programmed, 0 quarantined, "
        "0 given back, 0 reserved, 3 skipped, 0 unaccounted"_s))
        << check.out.toStdString();

    // A row lost by hand is found.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"loser"_s);
        db.setDatabaseName(ledgerconfig::RecordFile());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(u"DELETE FROM attempts WHERE serial = 'KDX0005'"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"loser"_s);
    const CliResult lost = RunCli({u"record"_s, u"--check"_s});
    ASSERT_TRUE(lost.finished);
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_TRUE(lost.err.contains(u"unaccounted in KDX|0001|9999|1|dec: KDX0005"_s))
        << lost.err.toStdString();
}

} // namespace
} // namespace testsupport
