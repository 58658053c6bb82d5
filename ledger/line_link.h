// The line database as the ledger's line thread speaks to it: the counters every bench of the
// line draws from, the line's copy of every bench's record, and the line's own accounting of
// its numbers. Every call is bounded by the deadline; while the database does not answer,
// hand-outs wait here (the event thread hears since when) and go out, in order, once it
// answers again. Everything here runs on the line thread.
#pragma once

#include "base/expected.h"
#include "ledger/production_counters.h"
#include "ledger/record_range.h"
#include "ledger/record_row.h"
#include "ledger/record_store.h"
#include "ledger/serial_accounting.h"
#include "ledger/serial_taken.h"
#include "topology/serial_overlap.h"
#include "topology/tcf_item.h"

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PgConnection;

// A number asked of the line for one attempt.
struct LineHandOut {
    QString attemptId;
    TcfItem node;          // the scheme and the counter the topology has for it
    RecordRow reservation; // the reserved row the line records with the number
};

class LineLink {
public:
    // Whether the line answers: nothing while it does; since when not, and why.
    using Tell = std::function<void(std::optional<QDateTime> silentSince, const QString& problem)>;

    // `connection` is shared with the event thread only so that it can interrupt a wait.
    LineLink(std::shared_ptr<PgConnection> connection, QString bench,
             std::chrono::milliseconds deadline, Tell tell);
    ~LineLink();
    LineLink(const LineLink&) = delete;
    LineLink& operator=(const LineLink&) = delete;

    // Takes the next number of the node's scheme (a number given back first) and records it
    // reserved, in one transaction. Waits while the line does not answer; a hand-out whose
    // answer was lost is asked again and finds its number by the attempt's id.
    void HandOut(LineHandOut request, std::function<void(SerialTaken)> done);
    // A hand-out that has not gone out is dropped: its `done` gets a number not stored.
    void Drop(const QString& attemptId);
    // The rows into the line's record (a number given back goes into the scheme's pool in
    // the same transaction): the rows and changes the line has now.
    void Forward(std::vector<RowToForward> rows,
                 std::function<void(Expected<std::vector<std::pair<QString, qint64>>>)> done);
    // Before START: the line answers, no scheme of `mine` overlaps another scheme of the line,
    // reserved rows of this host's ended processes are interrupted, numbers drawn without a
    // row are recorded as skipped.
    void CheckBeforeStart(std::vector<SchemeRange> mine, QString nowUtc,
                          std::function<void(Expected<void>)> done);
    // The end of a run: each node's counter as the line stands, written into `topologyFile`.
    void MirrorCounters(std::vector<TcfItem> nodes, QString topologyFile,
                        std::function<void(Expected<std::vector<TcfItem>>)> done);
    void CountRange(RecordRange range, std::function<void(Expected<OutcomeCounts>)> done);
    void Rows(RecordRange range, std::function<void(Expected<std::vector<RecordRow>>)> done);
    void Accounting(std::function<void(Expected<std::vector<SchemeAccount>>)> done);

    static constexpr std::chrono::milliseconds kRetryEvery{2000};

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};
