// A board swapped at a position while the tool waits for its serial number, and the bench
// tells of the swap only later: the number was drawn for the board seen at the position, so
// right before anything is written the tool checks that this board is still there. The board
// it finds instead gets nothing of the earlier board's, but a number of its own, and every row
// of the record names the board that holds its number.
#include "run_fixture.h"

#include "app/ledger_config.h"
#include "app/settings_store.h"
#include "tests/support/record_checks.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

class BoardSwapRaceTest : public EngineRunTest {};

TEST_F(BoardSwapRaceTest, TheBoardFoundAtTheMomentOfWritingGetsANumberOfItsOwn) {
    ASSERT_TRUE(settingsstore::WriteText(settingsstore::kDatabaseTimeoutKey, u"1"_s));
    // One socket: board A, then B, then C. C replaces B while the tool waits for B's number;
    // the bench tells of that swap three seconds late. B and C are seen by the same path.
    const QString socket = u"\\\\?\\USB#VID_5A17&PID_7510#socket1#{f18a0e88}"_s;
    SimBoard a;
    SimBoard b;
    b.board = 1;
    b.path = socket;
    SimBoard c;
    c.board = 2;
    c.path = socket;
    SimBenchJson bench(1, 50);
    bench.Add(a).RemoveAt(700, a).ArriveAt(700, b).RemoveAt(1400, b, 3000).ArriveAt(1400, c, 3000);
    ASSERT_TRUE(StartOn(bench, {TopologyNode::Controller(u"1-1"_s),
                                SchemeHub(u"1-1-1"_s, u"H1"_s, CopyExampleFile(u"fennel.cfg"_s))}));
    ASSERT_TRUE(S().ChooseOption(false));
    ASSERT_TRUE(PumpUntil([&] { return Sheet().Counters().has_value(); })) << "the record is open";
    ASSERT_TRUE(S().StartAndWait());

    // Another process holds the record while B arrives: B's number waits for its row.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
    db.setDatabaseName(ledgerconfig::RecordFile());
    ASSERT_TRUE(db.open());
    QSqlQuery hold(db);
    ASSERT_TRUE(hold.exec(u"BEGIN EXCLUSIVE"_s));
    ASSERT_TRUE(PumpUntil([&] { return !Sheet().Ledger().MayPrepare(); }, 20000));
    // C is at the position now, though nothing has said so yet.
    ASSERT_TRUE(PumpUntil(
        [&] {
            CDeviceData* record = S().Record(u"1-1-1"_s);
            return record != nullptr && record->GetUUIDText() == c.Uuid();
        },
        20000));
    ASSERT_TRUE(hold.exec(u"ROLLBACK"_s));
    hold.finish();
    db.close();

    const QString success = u"Status of H1 : Programmed and Verified Successfully"_s;
    ASSERT_TRUE(PumpUntil([&] { return S().LinesWith(success).size() >= 2; }, 20000))
        << S().LinesSince(0).join(u'\n').toStdString();
    EXPECT_EQ(S().LinesWith(u"another board is at the position now"_s).size(), 1);
    ASSERT_TRUE(S().StopAndWait());

    const std::vector<ProgrammingRecordLine> lines = ReadProgrammingRecord();
    const std::vector<RecordRow> rows = RecordRows();
    EXPECT_TRUE(RepeatedSerials(lines).isEmpty());
    ExpectEveryBenchAttemptRecorded(lines, rows);
    // B never got its block; the number drawn for it went back and went to C. Every number a
    // board holds is recorded against that board.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [&](const ProgrammingRecordLine& l) { return l.uuid == b.Uuid(); }));
    for (const ProgrammingRecordLine& line : lines) {
        if (!AcceptedSerial(line)) {
            continue;
        }
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const RecordRow& r) {
            return r.serial == line.serial &&
                   r.serialState == QLatin1String(serialstate::kProgrammed);
        });
        ASSERT_NE(row, rows.end()) << line.serial.toStdString();
        EXPECT_EQ(row->attempt.uuid, line.uuid) << line.serial.toStdString();
    }
    const auto bRow = std::find_if(rows.begin(), rows.end(),
                                   [&](const RecordRow& r) { return r.attempt.uuid == b.Uuid(); });
    ASSERT_NE(bRow, rows.end());
    EXPECT_EQ(bRow->serialState, QLatin1String(serialstate::kGivenBack));
    EXPECT_EQ(bRow->reason, u"another board is at the position now"_s);
}

} // namespace
} // namespace testsupport
