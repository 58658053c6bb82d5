// The bench's production record in its SQLite file, as the ledger's record thread uses it.
// Every write is one transaction, checked through its commit; reads see committed rows.
// Another copy of the tool on the same file is waited for up to the deadline, never longer.
#pragma once

#include "base/expected.h"
#include "ledger/production_counters.h"
#include "ledger/record_range.h"
#include "ledger/record_row.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A counter scheme the bench counts in its topology file, as the record knows it.
struct SchemeProgress {
    QString scheme;
    QString firstValue; // the first number the record saw
    QString nextValue;  // the counter after the last number it recorded
};

// Numbers handed out without a row of their own: from `firstValue` up to, not including,
// `endValue` (on a line: the indexes from `firstIndex` up to, not including, `endIndex`).
struct SerialGap {
    QString scheme;
    QString firstValue;
    QString endValue;
    std::optional<qint64> firstIndex;
    std::optional<qint64> endIndex;
    QString reason;
    QString timeUtc;
    QString bench;
};

// A row as the line gets it, with the change it is at.
struct RowToForward {
    RecordRow row;
    qint64 version = 0;
};

class RecordStore {
public:
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // The file at `path` (made with its folder when missing) with the record's tables.
    static Expected<std::unique_ptr<RecordStore>> Open(const QString& path,
                                                       std::chrono::milliseconds deadline);

    QString Describe() const { return path_; }

    // What a write may do inside its transaction.
    class Writer {
    public:
        explicit Writer(QSqlDatabase& db) : db_(db) {}
        // A new row, or the row of the same attempt brought up to date (its reserved time and a
        // known serial number are kept).
        Expected<void> Put(const RecordRow& row);
        Expected<std::optional<SchemeProgress>> Scheme(const QString& scheme);
        Expected<void> PutScheme(const SchemeProgress& progress, const QString& nowUtc);
        Expected<void> AddGap(const SerialGap& gap);
        // Reserved rows of `bench` whose tool process is gone become interrupted: how many.
        Expected<int> MarkInterrupted(const QString& bench, const QString& nowUtc);
        // The line has these rows at these changes.
        Expected<void> MarkForwarded(const std::vector<std::pair<QString, qint64>>& rows);

    private:
        QSqlDatabase& db_;
    };
    // Runs `work` in one transaction and commits it; nothing of it stays when it or the commit
    // fails.
    Expected<void> Write(const std::function<Expected<void>(Writer&)>& work);

    // Whether a board may hold `serial` (counter value `value`) of `scheme` by the record: a
    // row that did not give it back, or a gap of numbers handed out without rows.
    Expected<bool> SerialTaken(const QString& scheme, const QString& serial, const QString& value);
    Expected<OutcomeCounts> CountRun(const QString& runId);
    Expected<OutcomeCounts> CountRange(const RecordRange& range);
    Expected<std::vector<RecordRow>> Rows(const RecordRange& range);
    // Every row of one scheme, oldest first (for the accounting of its numbers).
    Expected<std::vector<RecordRow>> SchemeRows(const QString& scheme);
    Expected<std::vector<SchemeProgress>> Schemes();
    Expected<std::vector<SerialGap>> Gaps();
    // Rows of `line` the line does not have as they are now, oldest first.
    Expected<std::vector<RowToForward>> RowsToForward(const QString& line, int limit);
    Expected<int> RowsWaiting(const QString& line);

private:
    RecordStore(QString path, QString connection);
    Expected<void> Prepare(std::chrono::milliseconds deadline);

    QString path_;
    QString connection_; // the Qt SQL connection's name
};

// This process as the record names it: host/boot/pid.
QString ThisProcess();
