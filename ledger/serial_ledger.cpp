/*
 * Follows every programming attempt on the event thread, from its serial reservation to its
 * settled row, while the bench's record and the line link work on their own threads and post their
 * answers back with PostTo. Reserve creates an attempt under a fresh id and maps its board to that
 * id. A counter number comes either from the topology file on the record thread, taken together
 * with its reserved row, or from the line. RowCommitted hands the attempt to `ready` once the
 * reserved row is in. Written, Settle, NotWritten, Skip and Leave then close it as programmed,
 * quarantined, skipped or given back, and EndRun skips whatever is still open and writes the
 * counters back. `recordWritesOut_` counts record jobs whose answer is still to come, and
 * WaitForRecord waits on it. Open must come first, and BeginRun before a run's reservations.
 */
#include "ledger/serial_ledger.h"

#include "hub/board_key.h"
#include "hub/hub_abi.h"
#include "hub/hub_status_text.h"
#include "ledger/ledger_thread.h"
#include "ledger/line_link.h"
#include "ledger/pg_connection.h"
#include "ledger/topology_counters.h"
#include "log/logger.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"
#include "topology/topology_counter_file.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>

// The bench's side of the ledger, on the record thread: the record, and the counters this
// process stored in the topology file (what the write-back at the end of a run must keep).
struct BenchRecord {
    // Open builds this from the factory it hands to the record thread's owner, together with a
    // `tell` that posts state changes back.
    BenchRecord(const QString& path, std::chrono::milliseconds deadline, RecordWriter::Tell tell)
        : writer(path, deadline, std::move(tell)) {}

    RecordWriter writer;
    // Filled after each take from, and each give-back to, the topology file on the record thread.
    // WriteBackCounters lets these values override the event thread's copies of the nodes.
    std::map<QString, QString> countersStored; // topology -> counter this process stored
};

namespace {

// The most rows read for one forwarding round; ForwardRows asks for the next batch once a batch is
// marked forwarded.
constexpr int kForwardBatch = 200;
constexpr const char* kNoRecordOpen = "no production record is open";

// Whether a failure may have come after writing began: then the board may hold the number.
// Only a board that could not be opened certainly got nothing.
bool WritingMayHaveBegun(int status) {
    return status != hubabi::kStatusFailureOpening;
}

// The scheme's accounting with the reserved row, in one transaction: numbers the topology
// file handed out since the record last saw the scheme become a gap.
Expected<void> RecordHandOut(RecordStore::Writer& writer, const RecordRow& row,
                             const SerialTaken& taken, const QString& nowUtc) {
    // A scheme the record does not know starts its progress at this hand-out, from taken.value to
    // taken.valueAfter, with no gap.
    Expected<std::optional<SchemeProgress>> known = writer.Scheme(row.scheme);
    if (!known) {
        return known.Error();
    }
    SchemeProgress progress{row.scheme, taken.value, taken.valueAfter};
    if (*known) {
        progress = **known;
        // E.g. with a recorded next of 0005 and 0007 handed out with valueAfter 0008, the gap
        // [0005, 0007) is recorded as not recorded and next becomes 0008. Here nextValue only
        // moves forward.
        if (IsCounterFurther(taken.value, progress.nextValue)) {
            const Expected<void> gap = writer.AddGap(
                {row.scheme, progress.nextValue, taken.value, std::nullopt, std::nullopt,
                 QString::fromLatin1(skipreason::kNotRecorded), nowUtc, row.bench});
            if (!gap) {
                return gap;
            }
        }
        if (IsCounterFurther(taken.valueAfter, progress.nextValue)) {
            progress.nextValue = taken.valueAfter;
        }
    }
    // Progress and row share one transaction, so a failed commit leaves neither, and the writer's
    // retry repeats both.
    if (Expected<void> put = writer.PutScheme(progress, nowUtc); !put) {
        return put;
    }
    return writer.Put(row);
}

// Numbers the topology file handed out that the record never saw (the tool ended between
// the two): recorded as a gap, so each of them is accounted for.
Expected<void> RecordFileGaps(RecordStore::Writer& writer, const std::vector<TcfItem>& nodes,
                              const QString& file, const QString& bench, const QString& nowUtc) {
    if (nodes.empty()) {
        return {};
    }
    // For each node, the file's stored counter is compared with the record's nextValue for that
    // node's scheme.
    TopologyCounterFile counters(file);
    if (!counters.IsOpen()) {
        return {}; // the next hand-out finds the gap
    }
    for (const TcfItem& node : nodes) {
        const std::optional<QString> current = counters.StoredCounter(node);
        const QString scheme = SerialSchemeKey(node);
        Expected<std::optional<SchemeProgress>> known = writer.Scheme(scheme);
        if (!known) {
            return known.Error();
        }
        // Passed over: a node the file holds no counter for, a scheme the record has never seen
        // (its first hand-out starts its progress), or a file that is not ahead of the record.
        if (!current || !*known || !IsCounterFurther(*current, (*known)->nextValue)) {
            continue;
        }
        // E.g. with a record next of 0010 and a file counter of 0013, 0010 to 0012 become a
        // not-recorded gap and the scheme's next becomes 0013, its first value kept.
        Expected<void> done =
            writer.AddGap({scheme, (*known)->nextValue, *current, std::nullopt, std::nullopt,
                           QString::fromLatin1(skipreason::kNotRecorded), nowUtc, bench});
        if (done) {
            done = writer.PutScheme({scheme, (*known)->firstValue, *current}, nowUtc);
        }
        if (!done) {
            return done;
        }
    }
    return {};
}

} // namespace

SerialLedger::SerialLedger(CTCFData& store, const LedgerClock& clock)
    : store_(store), clock_(clock) {}

SerialLedger::~SerialLedger() {
    // The record's writes go out before its thread ends; the line is not waited for beyond
    // what it is doing now.
    if (lineConnection_ != nullptr) {
        lineConnection_->Interrupt();
    }
    // The line goes before the record, the same order in which Open tears things down.
    line_.reset();
    record_.reset();
}

QString SerialLedger::NowUtc() const {
    // Every row and gap time is the ledger clock in UTC, in ISO 8601 with milliseconds.
    return clock_.Now().toUTC().toString(Qt::ISODateWithMs);
}

QString SerialLedger::RecordName() const {
    // The name the counters show: the line database in line mode, otherwise the record file's
    // path.
    if (LineMode()) {
        return QStringLiteral("line database %1").arg(lineName_);
    }
    return settings_.recordFile;
}

void SerialLedger::Open(const LedgerSettings& settings) {
    CLogger log("SerialLedger::Open");
    // Unchanged settings with a record already open keep everything as it is. Any other call tears
    // down line, connection and record, then starts over with a cleared state and no counters.
    if (record_ != nullptr && settings == settings_) {
        return;
    }
    if (lineConnection_ != nullptr) {
        lineConnection_->Interrupt();
    }
    line_.reset();
    lineConnection_.reset();
    record_.reset();
    settings_ = settings;
    state_ = LedgerState{};
    lineName_.clear();
    counters_.reset();
    // The record's state changes arrive on the record thread and are posted here to
    // SetRecordState.
    record_ = std::make_unique<ThreadOwned<BenchRecord>>(
        QStringLiteral("ledger-record"),
        [this, path = settings.recordFile, deadline = settings.deadline] {
            return std::make_unique<BenchRecord>(path, deadline, [this](const RecordState& s) {
                PostTo(this, [this, s] { SetRecordState(s); });
            });
        });
    log.Log(CLogger::kLevelMessage, "Production record %s, bench %s",
            qUtf8Printable(settings.recordFile), qUtf8Printable(settings.bench));
    // With no nodes, this only marks the bench's reserved rows of dead processes as interrupted;
    // file gaps are left for CheckBeforeStart.
    MarkLeftovers({}, QString());
    RefreshCounters();
    if (!settings.LineMode()) {
        TellState();
        return;
    }
    Expected<std::unique_ptr<PgConnection>> connection =
        PgConnection::Make(settings.lineConnection);
    if (!connection) {
        // Never a silent fall-back to the file's counters: START stays refused.
        lineName_ = QStringLiteral("(unusable connection string)");
        // The line counts as silent from now, with the parse error as its problem. line_ stays
        // null, so line-mode checks and reads fail with this text.
        SetLineState(clock_.Now(), connection.Error().text);
        return;
    }
    // Shared with the capture of the line thread's factory, while this object keeps it in order to
    // Interrupt it.
    lineConnection_ = std::shared_ptr<PgConnection>(std::move(*connection));
    lineName_ = lineConnection_->Describe();
    log.Log(CLogger::kLevelMessage, "Line mode, line database %s", qUtf8Printable(lineName_));
    line_ = std::make_unique<ThreadOwned<LineLink>>(
        QStringLiteral("ledger-line"),
        [this, pg = lineConnection_, bench = settings.bench, deadline = settings.deadline] {
            return std::make_unique<LineLink>(
                pg, bench, deadline, [this](std::optional<QDateTime> since, const QString& why) {
                    PostTo(this, [this, since, why] { SetLineState(since, why); });
                });
        });
    TellState();
}

void SerialLedger::SetRecordState(const RecordState& state) {
    // Once the record writes again in line mode, the rows held back meanwhile are forwarded.
    state_.recordPaused = state.paused;
    state_.recordWaiting = state.waiting;
    TellState();
    if (LineMode() && state.paused.isEmpty()) {
        ForwardRows();
    }
}

void SerialLedger::SetLineState(std::optional<QDateTime> since, const QString& problem) {
    // True only on the change from silent to answering, so a repeated report of an answering line
    // does not forward again.
    const bool back = state_.lineSilentSince && !since;
    state_.lineSilentSince = since;
    state_.lineProblem = problem;
    TellState();
    if (back) {
        ForwardRows(); // what waited for the line goes now
        RefreshCounters();
    }
}

void SerialLedger::SetRowsWaiting(int rows) {
    if (state_.rowsWaitingForLine != rows) {
        state_.rowsWaitingForLine = rows;
        TellState();
    }
}

void SerialLedger::TellState() {
    if (listener_.stateChanged) {
        listener_.stateChanged(state_);
    }
}

void SerialLedger::CheckBeforeStart(const std::vector<SchemeRange>& schemes,
                                    const std::vector<TcfItem>& schemeNodes,
                                    const QString& topologyFile,
                                    std::function<void(Expected<void>)> done) {
    CLogger log("SerialLedger::CheckBeforeStart");
    // Without a record nothing can be checked, so START is refused at once.
    if (record_ == nullptr) {
        done(Problem::Failed(QString::fromLatin1(kNoRecordOpen)));
        return;
    }
    // What a killed run left reserved, and numbers the file handed out without a row.
    MarkLeftovers(LineMode() ? std::vector<TcfItem>{} : schemeNodes, topologyFile);
    // In line mode no nodes are passed, so the file's counters are not compared. Outside line mode
    // the check passes without waiting for the leftovers write, which is queued on the record
    // thread ahead of every later record job.
    if (!LineMode()) {
        done({});
        return;
    }
    // Line mode without a link refuses START with the line's problem rather than using the file.
    if (line_ == nullptr) {
        done(Problem::Failed(
            QStringLiteral("Cannot use the line database: %1").arg(state_.lineProblem)));
        return;
    }
    // The time is taken here on the event thread, and the line's answer is posted back before
    // `done` runs.
    line_->Run([this, schemes, now = NowUtc(), done = std::move(done)](LineLink* link) {
        link->CheckBeforeStart(schemes, now, [this, done](Expected<void> checked) {
            PostTo(this, [done, checked] { done(checked); });
        });
    });
}

void SerialLedger::MarkLeftovers(const std::vector<TcfItem>& schemeNodes,
                                 const QString& topologyFile) {
    const QString now = NowUtc();
    // Counted before the job is queued and undone only in the answer posted after the commit, so a
    // write stuck behind a paused record stays counted.
    ++recordWritesOut_;
    record_->Run([this, bench = settings_.bench, now, nodes = schemeNodes,
                  file = topologyFile](BenchRecord* record) {
        // The count travels from the work to `done` through shared state. It is assigned rather
        // than added, because the writer runs the work again after a failed attempt.
        const auto marked = std::make_shared<int>(0);
        record->writer.Write(
            QStringLiteral("start"),
            [marked, bench, now, nodes, file](RecordStore::Writer& writer) -> Expected<void> {
                Expected<int> interrupted = writer.MarkInterrupted(bench, now);
                if (!interrupted) {
                    return interrupted.Error();
                }
                *marked = *interrupted;
                // The interrupted marks and the file gaps commit together or not at all.
                return RecordFileGaps(writer, nodes, file, bench, now);
            },
            [this, marked] {
                const int count = *marked;
                PostTo(this, [this, count] {
                    --recordWritesOut_;
                    // The listener hears only of a non-zero count.
                    if (count > 0 && listener_.interrupted) {
                        listener_.interrupted(count);
                    }
                });
            });
    });
}

void SerialLedger::BeginRun(const QString& execution, const QString& topologyFile) {
    // Every row of the run carries this id, which CountRun counts by; runCounts_ restarts at zero
    // for CountersRead.
    run_.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    run_.execution = execution;
    run_.topologyFile = topologyFile;
    runCounts_ = OutcomeCounts{};
    attempts_.clear();
    byBoard_.clear();
}

RecordRow SerialLedger::Reservation(const AttemptInfo& attempt, const QString& serial,
                                    const QString& scheme) const {
    RecordRow row;
    row.attemptId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.timeUtc = NowUtc();
    row.bench = settings_.bench;
    row.topologyFile = run_.topologyFile;
    row.attempt = attempt;
    row.serial = serial;
    row.scheme = scheme;
    // An attempt with neither a serial nor a scheme has no serial state. Any other starts as
    // reserved, and its outcome stays reserved until it is settled.
    row.serialState = serial.isEmpty() && scheme.isEmpty()
                          ? QString()
                          : QString::fromLatin1(serialstate::kReserved);
    row.outcome = QString::fromLatin1(outcome::kReserved);
    row.runId = run_.runId;
    row.execution = run_.execution;
    row.process = ThisProcess();
    // A line name on the row is what makes PutRow forward the row after its commit.
    row.line = LineMode() ? lineName_ : QString();
    return row;
}

QString SerialLedger::Reserve(const AttemptInfo& info, const TcfItem* schemeNode,
                              const QString& otherSerial, Ready ready) {
    CLogger log("SerialLedger::Reserve");
    Attempt attempt;
    attempt.board = BoardKey(info.devicePath);
    attempt.ready = std::move(ready);
    const QString scheme = schemeNode != nullptr ? SerialSchemeKey(*schemeNode) : QString();
    // A counter attempt's serial stays empty until its number arrives; any other serial goes in as
    // given.
    attempt.row = Reservation(info, schemeNode != nullptr ? QString() : otherSerial, scheme);
    attempt.id = attempt.row.attemptId;
    if (schemeNode != nullptr) {
        attempt.node = *schemeNode;
    }
    const QString id = attempt.id;
    // Closed before the new attempt takes the board's entry, because ending it looks the board up.
    EndEarlierAttempt(attempt.board);
    const RecordRow row = attempt.row;
    attempts_.emplace(id, std::move(attempt));
    byBoard_[BoardKey(info.devicePath)] = id;
    // Even the failure is posted, so `ready` never runs before Reserve has returned the id.
    if (record_ == nullptr) {
        QTimer::singleShot(0, this, [this, id] {
            ReservationArrived(id, SerialTaken::NotStored(QString::fromLatin1(kNoRecordOpen)));
        });
    } else if (schemeNode == nullptr) {
        // Without a counter number, the row is written as given and RowCommitted makes the attempt
        // ready.
        PutRow(row, [this, id] { RowCommitted(id); });
    } else if (LineMode()) {
        HandOutOnLine(id, *schemeNode, row);
    } else {
        TakeFromTopologyFile(id, *schemeNode, row);
    }
    return id;
}

void SerialLedger::EndEarlierAttempt(const QString& board) {
    // A board that never reported before it is prepared again: its earlier attempt is over.
    const auto earlier = byBoard_.find(board);
    if (earlier == byBoard_.end()) {
        return;
    }
    const QString earlierId = earlier->second;
    const auto it = attempts_.find(earlierId);
    if (it == attempts_.end()) {
        return;
    }
    // A written attempt may have left its serial on the board, so it closes as skipped. One not
    // yet written goes through NotWritten and is either given back or withdrawn.
    if (it->second.stage == Attempt::Stage::kWritten) {
        Attempt ended = std::move(it->second);
        attempts_.erase(it);
        SkipWritten(std::move(ended), skipreason::kBoardLeft);
    } else {
        NotWritten(earlierId, QString::fromLatin1(skipreason::kBoardLeft), outcome::kSkipped);
    }
}

void SerialLedger::HandOutOnLine(const QString& id, const TcfItem& node, const RecordRow& row) {
    // Without a link, the reservation fails with the line's problem, posted like a real answer.
    if (line_ == nullptr) {
        QTimer::singleShot(0, this, [this, id, problem = state_.lineProblem] {
            ReservationArrived(id, SerialTaken::NotStored(problem));
        });
        return;
    }
    // The line's answer is posted back as ReservationArrived.
    line_->Run([this, request = LineHandOut{id, node, row}](LineLink* link) {
        link->HandOut(request, [this, id = request.attemptId](SerialTaken taken) {
            PostTo(this, [this, id, taken] { ReservationArrived(id, taken); });
        });
    });
}

void SerialLedger::TakeFromTopologyFile(const QString& id, const TcfItem& node,
                                        const RecordRow& row) {
    // The number from the topology file, then its reserved row, in order on the record thread.
    ++recordWritesOut_;
    record_->Run(
        [this, id, row, node, file = run_.topologyFile, now = NowUtc()](BenchRecord* bench) {
            TcfItem counted = node;
            RecordStore* store = bench->writer.Store();
            // For each candidate the record is asked whether a row or gap already holds it, so a
            // held number is passed over.
            const SerialTaken taken = topologycounters::Take(
                file, counted,
                [store, scheme = row.scheme](const QString& serial, const QString& value) {
                    if (store == nullptr) {
                        return false;
                    }
                    const Expected<bool> held = store->SerialTaken(scheme, serial, value);
                    return held && *held;
                });
            // Stored even when no number came, so the end-of-run write-back uses the file's
            // counter as this take left it.
            bench->countersStored[node.topology] = counted.serialCurrent;
            // No number: nothing is written, and the attempt hears of the failure.
            if (!taken.Taken()) {
                PostTo(this, [this, id, taken] {
                    --recordWritesOut_;
                    ReservationArrived(id, taken);
                });
                return;
            }
            RecordRow reserved = row;
            reserved.serial = taken.serial;
            // Labelled with the board position while it waits; while the record is paused, the
            // attempt stays waiting.
            bench->writer.Write(
                row.attempt.position,
                [reserved, taken, now](RecordStore::Writer& writer) {
                    return RecordHandOut(writer, reserved, taken, now);
                },
                [this, id, taken] {
                    // ReservationArrived records the number on the attempt before RowCommitted
                    // makes it ready, both in one posted job.
                    PostTo(this, [this, id, taken] {
                        --recordWritesOut_;
                        ReservationArrived(id, taken);
                        RowCommitted(id);
                    });
                });
        });
}

void SerialLedger::ReservationArrived(const QString& id, const SerialTaken& taken) {
    CLogger log("SerialLedger::ReservationArrived");
    const auto it = attempts_.find(id);
    // An attempt that is already gone, for instance cleared by BeginRun, ignores its answer.
    if (it == attempts_.end()) {
        return;
    }
    Attempt& attempt = it->second;
    if (attempt.node) {
        // The node's counter follows the hand-out, also when the scheme reached its maximum, in
        // which case it takes the value as reported.
        if (taken.Taken() || taken.code == SERIAL_MAX_REACHED) {
            FollowCounter(attempt.node->topology, attempt.row.scheme,
                          taken.Taken() ? taken.valueAfter : taken.value);
        }
    }
    if (!taken.Taken()) {
        // No number: nothing was recorded and nothing goes to the board.
        Attempt failed = std::move(attempt);
        attempts_.erase(it);
        ForgetBoard(failed.board, id);
        // A withdrawn attempt's caller has already moved on, so it gets no answer.
        if (!failed.withdrawn && failed.ready) {
            failed.ready({id, taken, QString()});
        }
        return;
    }
    log.Log(CLogger::kLevelMessage, "%s : serial %s handed out, counter now %s",
            qUtf8Printable(attempt.row.attempt.position), qUtf8Printable(taken.serial),
            qUtf8Printable(taken.valueAfter));
    attempt.taken = taken;
    attempt.row.serial = taken.serial;
    attempt.row.serialIndex = taken.index;
    if (!LineMode()) {
        return; // the record thread wrote the row with the number; RowCommitted follows
    }
    if (attempt.withdrawn) {
        // It was given up while the number was on its way: straight back.
        Attempt ended = std::move(attempt);
        attempts_.erase(it);
        const QString outcomeText = ended.withdrawOutcome;
        const QString reason = ended.withdrawReason;
        GiveBack(std::move(ended), outcomeText, reason);
        return;
    }
    // In line mode the reserved row is written here, now with its serial and index.
    PutRow(attempt.row, [this, id] { RowCommitted(id); });
}

void SerialLedger::RowCommitted(const QString& id) {
    // Only an attempt still waiting is answered; a repeated commit notice, or one for an ended
    // attempt, is dropped.
    const auto it = attempts_.find(id);
    if (it == attempts_.end() || it->second.stage != Attempt::Stage::kWaiting) {
        return;
    }
    // It was withdrawn while its row was being written; with the row now in the record, the number
    // can go back.
    if (it->second.withdrawn) {
        Attempt attempt = std::move(it->second);
        attempts_.erase(it);
        const QString outcomeText = attempt.withdrawOutcome;
        const QString reason = attempt.withdrawReason;
        GiveBack(std::move(attempt), outcomeText, reason);
        return;
    }
    it->second.stage = Attempt::Stage::kReady;
    if (it->second.ready) {
        const Attempt& attempt = it->second;
        // Copied, because `ready` may end the attempt and so destroy the function it is running
        // from.
        const Ready ready = attempt.ready;
        // Without a counter number, an empty SerialTaken goes along with the row's serial.
        ready({id, attempt.taken.value_or(SerialTaken{}), attempt.row.serial});
    }
}

void SerialLedger::PutRow(const RecordRow& row, std::function<void()> done) {
    // Without a record nothing is written, and `done` does not run.
    if (record_ == nullptr) {
        return;
    }
    ++recordWritesOut_;
    record_->Run([this, row, done = std::move(done)](BenchRecord* bench) {
        bench->writer.Write(
            row.attempt.position, [row](RecordStore::Writer& writer) { return writer.Put(row); },
            [this, done, line = !row.line.isEmpty()] {
                PostTo(this, [this, done, line] {
                    --recordWritesOut_;
                    if (done) {
                        done();
                    }
                    if (line) {
                        ForwardRows();
                    }
                });
            });
    });
}

void SerialLedger::FollowCounter(const QString& topology, const QString& scheme,
                                 const QString& current) {
    // Only the in-memory topology node changes here. A node no longer loaded, or an empty value,
    // is left alone.
    const int index = store_.GetTcfItem(topology);
    if (index < 0 || current.isEmpty()) {
        return;
    }
    TcfItem& node = store_.Item(index);
    // Only a node that still counts that scheme (the topology may have been loaded again).
    if (HasSerialScheme(node.serialType) && SerialSchemeKey(node) == scheme) {
        node.serialCurrent = current;
    }
}

bool SerialLedger::HasOpenAttempt(const QString& devicePath, const QString& identity) const {
    // A withdrawn attempt, or one for another board identity at the same path, does not count as
    // open.
    const auto board = byBoard_.find(BoardKey(devicePath));
    if (board == byBoard_.end()) {
        return false;
    }
    const auto it = attempts_.find(board->second);
    return it != attempts_.end() && !it->second.withdrawn &&
           it->second.row.attempt.BoardIdentity() == identity;
}

void SerialLedger::Written(const QString& attemptId) {
    // Only an attempt marked written can be settled, or closed as skipped with its serial.
    if (const auto it = attempts_.find(attemptId); it != attempts_.end()) {
        it->second.stage = Attempt::Stage::kWritten;
    }
}

void SerialLedger::NotWritten(const QString& attemptId, const QString& reason,
                              const char* outcomeText) {
    const auto it = attempts_.find(attemptId);
    if (it == attempts_.end()) {
        return;
    }
    Attempt& attempt = it->second;
    if (attempt.stage == Attempt::Stage::kWaiting) {
        // Its reservation is on its way: it goes back once it comes (or is dropped before a
        // number is drawn for it).
        attempt.withdrawn = true;
        attempt.withdrawReason = reason;
        attempt.withdrawOutcome = QString::fromLatin1(outcomeText);
        // The board is free for a new attempt at once, even though this one still waits for its
        // reservation.
        ForgetBoard(attempt.board, attemptId);
        // In line mode, a request that has no number yet is dropped on the line, so no number need
        // be drawn for it.
        if (LineMode() && line_ != nullptr && !attempt.taken && attempt.node) {
            line_->Run([attemptId](LineLink* link) { link->Drop(attemptId); });
        }
        return;
    }
    // Ready, or not written: given back now.
    Attempt ended = std::move(attempt);
    attempts_.erase(it);
    ForgetBoard(ended.board, attemptId);
    GiveBack(std::move(ended), QString::fromLatin1(outcomeText), reason);
}

void SerialLedger::GiveBack(Attempt attempt, const QString& outcomeText, const QString& reason) {
    if (!attempt.taken) {
        // No counter number: a UUID's serial the board did not take, or nothing.
        const QString state =
            attempt.row.serial.isEmpty() ? QString() : QString::fromLatin1(serialstate::kNotUsed);
        // The board's status stays on the closing row.
        const std::optional<int> status = attempt.row.statusCode;
        const QString statusText = attempt.row.statusText;
        Close(std::move(attempt), outcomeText, state, status, statusText, reason);
        return;
    }
    if (LineMode()) {
        // The line puts it into the scheme's pool when it receives this row.
        const std::optional<int> status = attempt.row.statusCode;
        const QString statusText = attempt.row.statusText;
        Close(std::move(attempt), outcomeText, QString::fromLatin1(serialstate::kGivenBack), status,
              statusText, reason);
        return;
    }
    // In file mode the number goes back into the topology file on the record thread, and the row's
    // serial state follows the file's answer.
    RecordRow row = attempt.row;
    row.settledUtc = NowUtc();
    row.outcome = outcomeText;
    row.reason = reason;
    CountSettled(row);
    ++recordWritesOut_;
    record_->Run([this, row, node = *attempt.node, taken = *attempt.taken,
                  file = run_.topologyFile](BenchRecord* bench) mutable {
        TcfItem counted = node;
        const Expected<topologycounters::GiveBack> given =
            topologycounters::GiveBackNumber(file, counted, taken);
        // Kept for the write-back, whatever the give-back did to the counter.
        bench->countersStored[node.topology] = counted.serialCurrent;
        // Only an answer of kGivenBack makes the number given back; any other answer, or a
        // failure, records it as skipped.
        row.serialState = QString::fromLatin1(
            given && *given == topologycounters::GiveBack::kGivenBack ? serialstate::kGivenBack
                                                                      : serialstate::kSkipped);
        // A failed give-back is recorded with its own reason and reported to the listener after
        // the commit.
        if (!given) {
            row.reason = QString::fromLatin1(skipreason::kGiveBackFailed);
        }
        const QString problem = given ? QString() : given.Error().text;
        const QString current = counted.serialCurrent;
        bench->writer.Write(
            row.attempt.position, [row](RecordStore::Writer& writer) { return writer.Put(row); },
            [this, row, problem, current] {
                PostTo(this, [this, row, problem, current] {
                    --recordWritesOut_;
                    FollowCounter(row.attempt.position, row.scheme, current);
                    if (!problem.isEmpty() && listener_.giveBackFailed) {
                        listener_.giveBackFailed(row.attempt.position, problem);
                    }
                    // Read after the row is in, so the record's counts include it.
                    RefreshCounters();
                });
            });
    });
}

void SerialLedger::Close(Attempt attempt, const QString& outcomeText, const QString& serialState,
                         std::optional<int> status, const QString& statusText,
                         const QString& reason) {
    // Closing paths other than a file-mode give-back end here: the settled row is counted for this
    // run and written, then the counters are read again.
    RecordRow row = attempt.row;
    row.settledUtc = NowUtc();
    row.outcome = outcomeText;
    row.serialState = serialState;
    row.statusCode = status;
    row.statusText = statusText;
    row.reason = reason;
    CountSettled(row);
    PutRow(row, [this] { RefreshCounters(); });
}

void SerialLedger::CountSettled(const RecordRow& row) {
    // Only passed and failed outcomes are counted as such; skipped attempts add to neither.
    if (row.outcome == QLatin1String(outcome::kPassed)) {
        ++runCounts_.passed;
    } else if (row.outcome == QLatin1String(outcome::kFailed)) {
        ++runCounts_.failed;
    }
    // These are numbers used up: programmed, quarantined, skipped or interrupted. Given back and
    // not used do not count.
    const bool used = row.serialState == QLatin1String(serialstate::kProgrammed) ||
                      row.serialState == QLatin1String(serialstate::kQuarantined) ||
                      row.serialState == QLatin1String(serialstate::kSkipped) ||
                      row.serialState == QLatin1String(serialstate::kInterrupted);
    if (!row.scheme.isEmpty() && used) {
        ++runCounts_.serialsUsed;
    }
}

bool SerialLedger::Settle(const QString& devicePath, int status, const QString& statusText) {
    // Only an attempt marked written settles; otherwise the result is false and nothing changes.
    const auto board = byBoard_.find(BoardKey(devicePath));
    if (board == byBoard_.end()) {
        return false;
    }
    const auto it = attempts_.find(board->second);
    if (it == attempts_.end() || it->second.stage != Attempt::Stage::kWritten) {
        return false;
    }
    Attempt attempt = std::move(it->second);
    attempts_.erase(it);
    byBoard_.erase(board);
    const bool counterNumber = attempt.taken.has_value();
    if (IsSuccessStatus(status)) {
        // Success with neither a counter number nor a serial leaves the serial state empty.
        const QString state = counterNumber || !attempt.row.serial.isEmpty()
                                  ? QString::fromLatin1(serialstate::kProgrammed)
                                  : QString();
        Close(std::move(attempt), QString::fromLatin1(outcome::kPassed), state, status, statusText,
              QString());
        return true;
    }
    if (counterNumber && WritingMayHaveBegun(status)) {
        // The board may hold the number: it never goes onto another one.
        Close(std::move(attempt), QString::fromLatin1(outcome::kFailed),
              QString::fromLatin1(serialstate::kQuarantined), status, statusText, QString());
        return true;
    }
    // Nothing reached the board: the next attempt gets the number.
    RecordRow& row = attempt.row;
    // The status goes on the row before GiveBack, which closes with the row's status. Every
    // failure without a counter number also ends here. E.g. a failure to open the board while
    // holding number 0007 gives 0007 back for the next attempt.
    row.statusCode = status;
    row.statusText = statusText;
    GiveBack(std::move(attempt), QString::fromLatin1(outcome::kFailed), QString());
    return true;
}

void SerialLedger::Leave(const QString& devicePath) {
    const auto board = byBoard_.find(BoardKey(devicePath));
    if (board == byBoard_.end()) {
        return;
    }
    const QString id = board->second;
    // A board entry whose attempt is gone is simply removed.
    if (!attempts_.contains(id)) {
        byBoard_.erase(board);
        return;
    }
    Skip(id, skipreason::kBoardLeft);
}

void SerialLedger::Skip(const QString& attemptId, const char* reason) {
    const auto it = attempts_.find(attemptId);
    if (it == attempts_.end()) {
        return;
    }
    if (it->second.stage != Attempt::Stage::kWritten) {
        NotWritten(attemptId, QString::fromLatin1(reason), outcome::kSkipped);
        return;
    }
    Attempt attempt = std::move(it->second);
    attempts_.erase(it);
    ForgetBoard(attempt.board, attemptId);
    SkipWritten(std::move(attempt), reason);
}

void SerialLedger::ForgetBoard(const QString& board, const QString& attemptId) {
    // Erased only if the board still points at this attempt, so a newer attempt on the same board
    // keeps its entry.
    if (const auto it = byBoard_.find(board); it != byBoard_.end() && it->second == attemptId) {
        byBoard_.erase(it);
    }
}

void SerialLedger::SkipWritten(Attempt attempt, const char* reason) {
    // A counter number, or any other serial, is marked skipped; no board status is kept.
    const bool serial = attempt.taken || !attempt.row.serial.isEmpty();
    Close(std::move(attempt), QString::fromLatin1(outcome::kSkipped),
          serial ? QString::fromLatin1(serialstate::kSkipped) : QString(), std::nullopt, QString(),
          QString::fromLatin1(reason));
}

void SerialLedger::EndRun(const QString& topologyFile, std::function<void(Expected<void>)> done) {
    CLogger log("SerialLedger::EndRun");
    // Open attempts are closed first, so their rows and give-backs are queued before the counters
    // are written back.
    SkipOpenAttempts();
    std::vector<TcfItem> nodes;
    for (int i = 0; i < store_.Count(); ++i) {
        const TcfItem& node = store_.Item(i);
        // Only hub nodes that count a serial scheme have a counter to write back.
        if (node.isHub && HasSerialScheme(node.serialType)) {
            nodes.push_back(node);
        }
    }
    // After the write-back, each in-memory node takes the counter that went into the file.
    const auto apply = [this, done](Expected<std::vector<TcfItem>> written) {
        if (!written) {
            done(written.Error());
            return;
        }
        for (const TcfItem& node : *written) {
            FollowCounter(node.topology, SerialSchemeKey(node), node.serialCurrent);
        }
        done({});
    };
    if (LineMode()) {
        if (line_ == nullptr) {
            done(Problem::Failed(state_.lineProblem));
            return;
        }
        // In line mode the line keeps the counters and mirrors them into the file.
        line_->Run([this, nodes, file = topologyFile, apply](LineLink* link) {
            link->MirrorCounters(nodes, file, [this, apply](Expected<std::vector<TcfItem>> r) {
                PostTo(this, [apply, r] { apply(r); });
            });
        });
        return;
    }
    if (record_ == nullptr) {
        // Posted rather than called, so in this case `done` runs after EndRun returns.
        QTimer::singleShot(0, this,
                           [done] { done(Problem::Failed(QString::fromLatin1(kNoRecordOpen))); });
        return;
    }
    WriteBackCounters(topologyFile, std::move(nodes), apply);
}

void SerialLedger::SkipOpenAttempts() {
    // Ids are collected first, because Skip erases from attempts_ and would break a loop over it.
    std::vector<QString> open;
    for (const auto& [id, attempt] : attempts_) {
        open.push_back(id);
    }
    for (const QString& id : open) {
        Skip(id, skipreason::kRunEnded);
    }
    // Every board is free afterwards, including those whose attempt's reservation is still on its
    // way.
    byBoard_.clear();
}

void SerialLedger::WriteBackCounters(const QString& topologyFile, std::vector<TcfItem> nodes,
                                     std::function<void(Expected<std::vector<TcfItem>>)> apply) {
    // Queued behind every record job sent before, including the give-backs from SkipOpenAttempts,
    // so countersStored already holds their counters.
    ++recordWritesOut_;
    record_->Run([this, nodes = std::move(nodes), file = topologyFile,
                  apply = std::move(apply)](BenchRecord* bench) mutable {
        // The counters as this process last stored them: a number given back just now must
        // not be passed over by an older copy of the node.
        for (TcfItem& node : nodes) {
            if (const auto stored = bench->countersStored.find(node.topology);
                stored != bench->countersStored.end()) {
                node.serialCurrent = stored->second;
            }
        }
        // On failure no node comes back, so the event thread's counters stay as they were.
        Expected<void> written = topologycounters::WriteBack(file, nodes);
        Expected<std::vector<TcfItem>> result =
            written ? Expected<std::vector<TcfItem>>(nodes)
                    : Expected<std::vector<TcfItem>>(written.Error());
        PostTo(this, [this, apply, result] {
            --recordWritesOut_;
            apply(result);
        });
    });
}

void SerialLedger::RefreshCounters(std::function<void()> then) {
    if (record_ == nullptr) {
        // Without a record there is nothing to read, so the caller goes on at once.
        if (then) {
            then();
        }
        return;
    }
    // One reading at a time; one more once it is in, for whoever asked meanwhile.
    countersNext_.push_back(std::move(then));
    if (countersAsked_) {
        return;
    }
    countersAsked_ = true;
    // Callers that asked until now wait for this reading; later callers go into countersNext_ for
    // the next one.
    countersWaiting_.swap(countersNext_);
    countersNext_.clear();
    const QDate today = clock_.Now().date();
    // Today is the local day, counted for this bench only.
    const RecordRange bench = LocalDays(today, today, settings_.bench);
    record_->Run([this, runId = run_.runId, bench](BenchRecord* record) {
        RecordStore* store = record->writer.Store();
        Expected<OutcomeCounts> run = store != nullptr
                                          ? store->CountRun(runId)
                                          : Expected<OutcomeCounts>(Problem::Failed(QString()));
        Expected<OutcomeCounts> day = store != nullptr
                                          ? store->CountRange(bench)
                                          : Expected<OutcomeCounts>(Problem::Failed(QString()));
        PostTo(this, [this, run, day] { CountersRead(run, day); });
    });
    // The line's day is read only while the line answers, and its result lands in counters_
    // separately.
    if (LineMode() && line_ != nullptr && !state_.lineSilentSince) {
        CountLineDay(today);
    }
}

void SerialLedger::CountersRead(const Expected<OutcomeCounts>& run,
                                const Expected<OutcomeCounts>& day) {
    // From here on, the next reading may be asked for.
    countersAsked_ = false;
    if (!day) {
        counters_.reset(); // no record to count in
    } else {
        // Starts from the last counters, which keeps the line's day from the previous reading.
        ProductionCounters counters = counters_.value_or(ProductionCounters{});
        counters.recordName = RecordName();
        // This run as counted here (exact also while rows wait for the record), today as the
        // record has it plus what of this run it does not have yet.
        const OutcomeCounts recorded = run ? *run : OutcomeCounts{};
        counters.run = runCounts_;
        counters.today = *day;
        // E.g. with 12 passed here, 10 of them in the record, and 40 passed in the record's day,
        // today shows 42. A failed run count adds the whole run.
        counters.today.passed += std::max(0, runCounts_.passed - recorded.passed);
        counters.today.failed += std::max(0, runCounts_.failed - recorded.failed);
        counters.today.serialsUsed += std::max(0, runCounts_.serialsUsed - recorded.serialsUsed);
        counters_ = counters;
    }
    if (listener_.countersChanged) {
        listener_.countersChanged(counters_);
    }
    // Moved out first, because a waiter may ask again, which starts the next reading with a list
    // of its own.
    std::vector<std::function<void()>> waiting;
    waiting.swap(countersWaiting_);
    for (const auto& waiter : waiting) {
        if (waiter) {
            waiter();
        }
    }
    // Callers that asked during this reading get one more. The new reading takes an empty
    // callback, and theirs are added to its waiting list.
    if (!countersNext_.empty() && !countersAsked_) {
        std::vector<std::function<void()>> next;
        next.swap(countersNext_);
        RefreshCounters();
        countersWaiting_.insert(countersWaiting_.end(), next.begin(), next.end());
    }
}

void SerialLedger::CountLineDay(const QDate& today) {
    // The line's whole day, with no bench named. A failed count leaves the last figure standing.
    line_->Run([this, line = LocalDays(today, today, QString())](LineLink* link) {
        link->CountRange(line, [this](Expected<OutcomeCounts> counts) {
            if (!counts) {
                return;
            }
            PostTo(this, [this, counts] {
                // Dropped while there are no record counters to attach it to.
                if (!counters_) {
                    return;
                }
                counters_->lineToday = *counts;
                if (listener_.countersChanged) {
                    listener_.countersChanged(counters_);
                }
            });
        });
    });
}

void SerialLedger::ForwardRows() {
    // One forwarding chain runs at a time, and none while the line is silent or the record is
    // closed; SetLineState, SetRecordState and PutRow start it again.
    if (!LineMode() || line_ == nullptr || record_ == nullptr || forwarding_ ||
        state_.lineSilentSince) {
        return;
    }
    forwarding_ = true;
    record_->Run([this, lineName = lineName_](BenchRecord* bench) {
        RecordStore* store = bench->writer.Store();
        // The record thread reads at most one batch, plus the number of rows still waiting.
        Expected<std::vector<RowToForward>> rows =
            store != nullptr ? store->RowsToForward(lineName, kForwardBatch)
                             : Expected<std::vector<RowToForward>>(Problem::Failed(QString()));
        // A closed store counts as nothing waiting.
        Expected<int> waiting = store != nullptr ? store->RowsWaiting(lineName) : Expected<int>(0);
        PostTo(this, [this, rows, waiting] {
            if (waiting) {
                SetRowsWaiting(*waiting);
            }
            // With nothing to send, or no link, the chain ends until something starts it again.
            if (!rows || rows->empty() || line_ == nullptr) {
                forwarding_ = false;
                return;
            }
            line_->Run([this, batch = *rows](LineLink* link) {
                link->Forward(batch,
                              [this](Expected<std::vector<std::pair<QString, qint64>>> sent) {
                                  PostTo(this, [this, sent] {
                                      if (!sent || record_ == nullptr) {
                                          forwarding_ = false; // tried again when the line answers
                                          return;
                                      }
                                      const auto forwarded = *sent;
                                      // The rows the line took are marked at the versions it
                                      // confirmed; a row that changes later is due again.
                                      record_->Run([this, forwarded](BenchRecord* record) {
                                          record->writer.Write(
                                              QStringLiteral("line"),
                                              [forwarded](RecordStore::Writer& writer) {
                                                  return writer.MarkForwarded(forwarded);
                                              },
                                              [this] {
                                                  PostTo(this, [this] {
                                                      forwarding_ = false;
                                                      ForwardRows(); // the next batch, if any
                                                  });
                                              });
                                      });
                                  });
                              });
            });
        });
    });
}

void SerialLedger::ReadRows(const RecordRange& range,
                            std::function<void(Expected<std::vector<RecordRow>>)> done) {
    // Line mode reads the line's rows, not the bench's record.
    if (LineMode()) {
        if (line_ == nullptr) {
            done(Problem::Failed(state_.lineProblem));
            return;
        }
        line_->Run([this, range, done](LineLink* link) {
            link->Rows(range, [this, done](Expected<std::vector<RecordRow>> rows) {
                PostTo(this, [done, rows] { done(rows); });
            });
        });
        return;
    }
    if (record_ == nullptr) {
        done(Problem::Failed(QString::fromLatin1(kNoRecordOpen)));
        return;
    }
    record_->Run([this, range, done](BenchRecord* bench) {
        RecordStore* store = bench->writer.Store();
        // A record that cannot be opened answers with its path as the problem.
        Expected<std::vector<RecordRow>> rows =
            store != nullptr
                ? store->Rows(range)
                : Expected<std::vector<RecordRow>>(Problem::Failed(bench->writer.Describe()));
        PostTo(this, [done, rows] { done(rows); });
    });
}

void SerialLedger::ReadAccounting(std::function<void(Expected<std::vector<SchemeAccount>>)> done) {
    if (LineMode()) {
        if (line_ == nullptr) {
            done(Problem::Failed(state_.lineProblem));
            return;
        }
        line_->Run([this, done](LineLink* link) {
            link->Accounting([this, done](Expected<std::vector<SchemeAccount>> accounts) {
                PostTo(this, [done, accounts] { done(accounts); });
            });
        });
        return;
    }
    if (record_ == nullptr) {
        done(Problem::Failed(QString::fromLatin1(kNoRecordOpen)));
        return;
    }
    record_->Run([this, done](BenchRecord* bench) {
        RecordStore* store = bench->writer.Store();
        // Starts as an empty list; the first read error replaces it and stops the walk.
        Expected<std::vector<SchemeAccount>> result(std::vector<SchemeAccount>{});
        if (store == nullptr) {
            result =
                Problem::Failed(QStringLiteral("cannot open %1").arg(bench->writer.Describe()));
        } else {
            Expected<std::vector<SchemeProgress>> schemes = store->Schemes();
            Expected<std::vector<SerialGap>> gaps = store->Gaps();
            if (!schemes || !gaps) {
                result = !schemes ? schemes.Error() : gaps.Error();
            }
            // With unreadable schemes the walk has nothing to go over, and the error stays.
            for (const SchemeProgress& scheme :
                 schemes ? *schemes : std::vector<SchemeProgress>{}) {
                Expected<std::vector<RecordRow>> rows = store->SchemeRows(scheme.scheme);
                // Unreadable gaps end the walk at its first scheme, with the gaps' error.
                if (!rows || !gaps) {
                    result = !rows ? rows.Error() : gaps.Error();
                    break;
                }
                result->push_back(AccountScheme(scheme.scheme, scheme.firstValue, scheme.nextValue,
                                                *rows, *gaps));
            }
        }
        PostTo(this, [done, result] { done(result); });
    });
}

void SerialLedger::AfterPending(std::function<void()> then) {
    if (record_ == nullptr) {
        // Without a record nothing is pending, so `then` runs at once.
        then();
        return;
    }
    // The record thread runs its jobs in order, and a job that gave a number back has posted
    // its answer before this one posts.
    record_->Run([this, then](BenchRecord*) { PostTo(this, then); });
}

bool SerialLedger::WaitForRecord(std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // Runs the event loop in 5 ms slices, so posted answers are handled while waiting, until the
    // condition holds or the shared deadline passes.
    const auto wait = [&deadline](const std::function<bool()>& done) {
        while (!done() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    };
    // Writes that wait for a paused record are not waited for: they may wait for ever.
    if (!wait([this] { return recordWritesOut_ == 0 || !state_.recordPaused.isEmpty(); }) ||
        recordWritesOut_ > 0) {
        // Any write still out, whether paused or too slow for the deadline, fails the wait.
        return false;
    }
    if (LineMode()) {
        // Rows of this run reach the line before the tool goes, unless the line does not
        // answer: then they wait in the bench's record for the next start.
        ForwardRows();
        // Whether the rows went does not change the result.
        wait([this] {
            return state_.lineSilentSince.has_value() ||
                   (!forwarding_ && state_.rowsWaitingForLine == 0);
        });
    }
    // The counters are read once more; the result is true only if that reading comes back before
    // the deadline.
    RefreshCounters();
    return wait([this] { return !countersAsked_; });
}
