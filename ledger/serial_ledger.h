// The serial ledger: the one owner of a serial number's life in a run, and of the production
// record's rows. It is the front door the sheet and the runner use: it opens the bench's
// record and, in line mode, the line database from the settings, checks the schemes before
// START, hands numbers out, settles them on the boards' final statuses, writes the counters
// back at the end of a run, and reads the record for exports and the record command.
//
// None of its I/O runs on the event thread: the record is written on a thread of its own and
// the line database is spoken to on another, each with a deadline. A preparation asks for a
// reservation and is called back once the number is handed out and its row is committed; the
// tree, the status lines and the other positions go on meanwhile.
//
// A number's life: handed out (stored durably and recorded as reserved before it may reach a
// board); programmed on a success; given back when the attempt ended before anything reached
// the board (the next attempt gets it); quarantined when writing may have begun and the board
// failed (it may hold the number: never reused); skipped when the board left or the run ended
// before its final status.
#pragma once

#include "base/expected.h"
#include "ledger/attempt_info.h"
#include "ledger/ledger_clock.h"
#include "ledger/ledger_settings.h"
#include "ledger/ledger_state.h"
#include "ledger/production_counters.h"
#include "ledger/record_range.h"
#include "ledger/record_row.h"
#include "ledger/record_writer.h"
#include "ledger/serial_accounting.h"
#include "ledger/serial_taken.h"
#include "topology/serial_overlap.h"
#include "topology/tcf_item.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CTCFData;
template <typename T> class ThreadOwned;
class LineLink;
class PgConnection;
struct BenchRecord;

// What a preparation gets back: the attempt's id, and for a counter scheme the number taken
// (its code says when none could be).
struct Reservation {
    QString attemptId;
    SerialTaken taken; // code SERIAL_OK for attempts without a counter number
    QString serial;    // what goes into the block
};

class SerialLedger : public QObject {
public:
    // What the ledger tells its owner, on the event thread.
    struct Listener {
        std::function<void(const LedgerState&)> stateChanged;
        std::function<void(const std::optional<ProductionCounters>&)> countersChanged;
        // A number could not be given back (its counter could not be stored): it is skipped.
        std::function<void(const QString& position, const QString& problem)> giveBackFailed;
        // Attempts a run that ended without settling them left reserved, marked now.
        std::function<void(int count)> interrupted;
    };

    SerialLedger(CTCFData& store, const LedgerClock& clock = LedgerClock::System());
    // Waits for the record's writes (up to the deadline) and ends the ledger's threads.
    ~SerialLedger() override;
    SerialLedger(const SerialLedger&) = delete;
    SerialLedger& operator=(const SerialLedger&) = delete;

    void SetListener(Listener listener) { listener_ = std::move(listener); }

    // Opens the stores `settings` name (again when they changed since). Never waits: what
    // goes wrong arrives as the ledger's state.
    void Open(const LedgerSettings& settings);
    bool IsOpen() const { return record_ != nullptr; }
    const LedgerSettings& Settings() const { return settings_; }
    bool LineMode() const { return settings_.LineMode(); }
    // Where the record is, for the operator: the file, or in line mode the line database.
    QString RecordName() const;
    // The line database for the operator: "user@host:port/database" (empty off the line).
    QString LineName() const { return lineName_; }
    const LedgerState& State() const { return state_; }
    // Whether a board may be prepared now: not while the record cannot be written.
    bool MayPrepare() const { return state_.recordPaused.isEmpty(); }

    // Before START: no two schemes of `schemes` (the topology's, with the nodes that count)
    // can give the same number; in line mode the line database answers and no scheme
    // overlaps another of the line. Attempts a killed run left reserved are marked, and
    // numbers handed out without a row are recorded as skipped. `done` gets the refusal.
    void CheckBeforeStart(const std::vector<SchemeRange>& schemes,
                          const std::vector<TcfItem>& schemeNodes, const QString& topologyFile,
                          std::function<void(Expected<void>)> done);

    // A run begins: its id, execution option and topology file go into every row.
    void BeginRun(const QString& execution, const QString& topologyFile);
    const RunInfo& Run() const { return run_; }

    // A board is to be prepared: records its attempt as reserved and, with `schemeNode`,
    // takes the next number of that node's counter scheme first. `ready` runs on the event
    // thread once the reservation is committed, or at once with the code of a number that
    // could not be taken (then nothing is recorded). Returns the attempt's id.
    using Ready = std::function<void(const Reservation&)>;
    [[nodiscard]] QString Reserve(const AttemptInfo& attempt, const TcfItem* schemeNode,
                                  const QString& otherSerial, Ready ready);
    // The block or image goes to the board now: a failure from here on quarantines.
    void Written(const QString& attemptId);
    // The attempt ended before anything reached the board (refused, swapped, gone, STOP):
    // its number goes back. A reservation still on its way is dropped, or given back when it
    // comes.
    void NotWritten(const QString& attemptId, const QString& reason,
                    const char* outcomeText = outcome::kNotPrepared);
    bool IsOpenAttempt(const QString& attemptId) const { return attempts_.count(attemptId) > 0; }
    // Whether the board at `devicePath` that `identity` names has an attempt of this run that
    // has not reported yet (its reservation under way, or its block given to the library).
    bool HasOpenAttempt(const QString& devicePath, const QString& identity) const;

    // A final status for the board at `devicePath`: success keeps its number; a failure
    // quarantines it, or gives it back when nothing reached the board. False when the board
    // has no written attempt (not prepared by this run, or reported before).
    [[nodiscard]] bool Settle(const QString& devicePath, int status, const QString& statusText);
    // The board left before its final status: its number is skipped.
    void Leave(const QString& devicePath);
    // The run ended: open attempts are skipped, the counters written back into
    // `topologyFile` (the file in use); `done` gets the write-back's problem.
    void EndRun(const QString& topologyFile, std::function<void(Expected<void>)> done);
    int OpenAttempts() const { return static_cast<int>(attempts_.size()); }

    // The production counters as last read (this run, today at this bench, the line's day);
    // nothing before the first reading. Refreshed after every settlement.
    const std::optional<ProductionCounters>& Counters() const { return counters_; }
    // Reads the counters again after everything given to the record so far; `then` runs once
    // they are shown.
    void RefreshCounters(std::function<void()> then = {});

    // The rows of `range`, from the line database in line mode.
    void ReadRows(const RecordRange& range,
                  std::function<void(Expected<std::vector<RecordRow>>)> done);
    // Every counter scheme's numbers, accounted for.
    void ReadAccounting(std::function<void(Expected<std::vector<SchemeAccount>>)> done);

    // Runs `then` on the event thread once everything given to the record so far is done
    // (numbers given back stand in the counters again).
    void AfterPending(std::function<void()> then);
    // Waits (running the event loop) until every write given to the record so far is
    // committed or `timeout` passed; false when writes still wait.
    [[nodiscard]] bool WaitForRecord(std::chrono::milliseconds timeout);

private:
    struct Attempt {
        QString id;
        QString board;                    // BoardKey of the device path
        RecordRow row;                    // as recorded now
        std::optional<TcfItem> node;      // the node of a counter scheme, as it was taken for
        std::optional<SerialTaken> taken; // the scheme's number
        enum class Stage { kWaiting, kReady, kWritten } stage = Stage::kWaiting;
        bool withdrawn = false; // ended while its reservation was on its way
        QString withdrawReason;
        QString withdrawOutcome;
        Ready ready;
    };

    // Marks what a run of this bench that ended without settling left reserved, and records
    // numbers of `schemeNodes` the topology file handed out without a row.
    void MarkLeftovers(const std::vector<TcfItem>& schemeNodes, const QString& topologyFile);
    RecordRow Reservation(const AttemptInfo& attempt, const QString& serial,
                          const QString& scheme) const;
    // A new attempt of `board` ends the one it had that never reported.
    void EndEarlierAttempt(const QString& board);
    // The number of a counter scheme for attempt `id`: taken from the line database, or from
    // the topology file (its reserved row then written on the record thread);
    // ReservationArrived follows.
    void HandOutOnLine(const QString& id, const TcfItem& node, const RecordRow& row);
    void TakeFromTopologyFile(const QString& id, const TcfItem& node, const RecordRow& row);
    void ReservationArrived(const QString& id, const SerialTaken& taken);
    void RowCommitted(const QString& id);
    // Writes the row in the record thread; `done` (event thread) once committed.
    void PutRow(const RecordRow& row, std::function<void()> done = {});
    // Settles `attempt` and forgets it.
    void Close(Attempt attempt, const QString& outcomeText, const QString& serialState,
               std::optional<int> status, const QString& statusText, const QString& reason);
    // A board that had its block and then left (or the run ended) before its final status:
    // its number is never used again.
    void SkipWritten(Attempt attempt, const char* reason);
    // Ends the attempt as skipped for `reason`: a number it never wrote goes back, one it may
    // have written is recorded as skipped.
    void Skip(const QString& attemptId, const char* reason);
    // Forgets `board` when its latest attempt is `attemptId`.
    void ForgetBoard(const QString& board, const QString& attemptId);
    // The run ended: every open attempt is skipped (given back when nothing was written).
    void SkipOpenAttempts();
    // A single bench's write-back, on the record thread: the counters of `nodes` into
    // `topologyFile`; `apply` (event thread) gets the nodes as written.
    void WriteBackCounters(const QString& topologyFile, std::vector<TcfItem> nodes,
                           std::function<void(Expected<std::vector<TcfItem>>)> apply);
    // The attempt ended before its number reached the board: back to its scheme.
    void GiveBack(Attempt attempt, const QString& outcomeText, const QString& reason);
    void FollowCounter(const QString& topology, const QString& scheme, const QString& current);
    // The record's counts of this run and of today are in: the counters follow, and whoever
    // waited for them is called.
    void CountersRead(const Expected<OutcomeCounts>& run, const Expected<OutcomeCounts>& day);
    // The line's count of today, once it answers.
    void CountLineDay(const QDate& today);
    void CountSettled(const RecordRow& row);
    void SetRecordState(const RecordState& state);
    void SetLineState(std::optional<QDateTime> since, const QString& problem);
    void SetRowsWaiting(int rows);
    void TellState();
    void ForwardRows();
    QString NowUtc() const;

    CTCFData& store_;
    const LedgerClock& clock_;
    Listener listener_;
    LedgerSettings settings_;
    QString lineName_;
    std::unique_ptr<ThreadOwned<BenchRecord>> record_;
    std::shared_ptr<PgConnection> lineConnection_; // to interrupt a wait at shut-down
    std::unique_ptr<ThreadOwned<LineLink>> line_;
    LedgerState state_;
    RunInfo run_;
    OutcomeCounts runCounts_; // this run's settlements, counted here: exact while rows wait
    std::map<QString, Attempt> attempts_; // by id
    std::map<QString, QString> byBoard_;  // board -> id of its latest attempt
    std::optional<ProductionCounters> counters_;
    bool countersAsked_ = false;
    std::vector<std::function<void()>> countersWaiting_; // for the reading under way
    std::vector<std::function<void()>> countersNext_;    // for the next reading
    int recordWritesOut_ = 0; // writes given to the record thread and not committed yet
    bool forwarding_ = false;
};
