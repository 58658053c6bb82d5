// "Today" on the counters follows the ledger's clock: a board passed a minute before midnight
// counts for this run but no longer for the new day.
#include "ledger/ledger_clock.h"
#include "ledger/serial_ledger.h"
#include "tests/support/sim_bench.h"
#include "topology/tcf_data.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Status code given to Settle together with the success text; the test treats it as a passed
// board.
constexpr int kProgrammedAndVerified = 7;

// Lets the test move the ledger's "now" by assigning the field; Now() returns it unchanged.
class SettableClock : public LedgerClock {
public:
    QDateTime Now() const override { return now; }
    QDateTime now;
};

// One board without a serial scheme through the ledger: reserved, written, passed.
bool PassBoard(SerialLedger& ledger, const QString& path) {
    AttemptInfo board;
    board.position = u"1-1-1"_s;
    board.devicePath = path;
    board.uuid = QString(32, u'a');
    board.partFamily = u"Fennel"_s;
    board.action = u"program"_s;
    QString ready;
    // Reservation completes asynchronously; the callback stores the attempt id it was given.
    const QString id = ledger.Reserve(board, nullptr, QString(),
                                      [&ready](const Reservation& r) { ready = r.attemptId; });
    // Pumps events until the callback has run; fails if it never ran or reported an id other than
    // the one Reserve returned.
    if (!PumpUntil([&] { return !ready.isEmpty(); }) || ready != id) {
        return false;
    }
    // Steps in order: reserve, mark written, then settle by device path. The result is Settle's
    // return value.
    ledger.Written(id);
    return ledger.Settle(path, kProgrammedAndVerified, u"Programmed and Verified Successfully"_s);
}

// RefreshCounters is asynchronous; Counters() is read only after its callback has fired.
std::optional<ProductionCounters> CountersNow(SerialLedger& ledger) {
    bool read = false;
    ledger.RefreshCounters([&read] { read = true; });
    EXPECT_TRUE(PumpUntil([&read] { return read; }));
    return ledger.Counters();
}

TEST(RecordMidnightTest, TodayStartsAtMidnightWhileTheRunGoesOn) {
    EnsureCoreApplication();
    SettableClock clock;
    // Thirty seconds before midnight.
    clock.now = QDateTime(QDate(2026, 12, 13), QTime(23, 59, 30));
    SerialLedger ledger(CTCFData::Instance(), clock);
    LedgerSettings settings;
    settings.recordFile = QDir::current().absoluteFilePath(u"record.sqlite"_s);
    settings.bench = u"bench"_s;
    ledger.Open(settings);
    // Counts under "run" belong to the run begun here, independent of the clock.
    ledger.BeginRun(u"automated"_s, QString());

    ASSERT_TRUE(PassBoard(ledger, u"board-1"_s));
    std::optional<ProductionCounters> counters = CountersNow(ledger);
    ASSERT_TRUE(counters.has_value());
    EXPECT_EQ(counters->run.passed, 1);
    EXPECT_EQ(counters->today.passed, 1);

    // One minute later, past midnight: the run still counts board-1, but "today" drops to 0.
    clock.now = QDateTime(QDate(2026, 12, 14), QTime(0, 0, 30));
    counters = CountersNow(ledger);
    ASSERT_TRUE(counters.has_value());
    EXPECT_EQ(counters->run.passed, 1);
    EXPECT_EQ(counters->today.passed, 0);

    // A board passed after midnight counts for both the run (2) and the new day (1).
    ASSERT_TRUE(PassBoard(ledger, u"board-2"_s));
    counters = CountersNow(ledger);
    ASSERT_TRUE(counters.has_value());
    EXPECT_EQ(counters->run.passed, 2);
    EXPECT_EQ(counters->today.passed, 1);
    // Waits for the ledger to finish writing the record before the test ends.
    EXPECT_TRUE(ledger.WaitForRecord(std::chrono::seconds(10)));
}

} // namespace
} // namespace testsupport
