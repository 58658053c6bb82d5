// The production record: every attempt of a hub, which board got which serial number and
// with what result. Kept in a database through Qt SQL: the bench's own SQLite file, or a
// line's PostgreSQL database. Every change is one short transaction of its own.
#pragma once

#include "ledger/production_counters.h"
#include "ledger/record_row.h"
#include "ledger/sql_connection.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Which rows: from (inclusive) to (exclusive) in UTC, of one bench or of all.
struct RecordRange {
    QDateTime fromUtc;
    QDateTime toUtc;
    QString bench; // empty: every bench
};

// Whole local days from `first` to `last` (inclusive) of `bench` (empty: every bench).
RecordRange LocalDays(const QDate& first, const QDate& last, const QString& bench);

class ProductionRecord {
public:
    ~ProductionRecord();
    ProductionRecord(const ProductionRecord&) = delete;
    ProductionRecord& operator=(const ProductionRecord&) = delete;

    // The bench's SQLite file (created with its folder when missing).
    static std::unique_ptr<ProductionRecord> OpenFile(const QString& path, QString* problem);
    // The line's PostgreSQL database. Only a connection string that cannot be used fails
    // here; a database that cannot be reached yet fails each use until it can.
    static std::unique_ptr<ProductionRecord> OpenLine(const QString& connectionString,
                                                      QString* problem);

    // The record's place, for the operator: a file path or a database.
    QString Describe() const;
    bool IsLine() const;
    // Whether the database answers now (and has the record's tables); false with the reason.
    bool Reachable(QString* problem);

    // Writes a reserved row; its id, or nothing with the reason.
    std::optional<qint64> Reserve(const RecordRow& row, QString* problem);
    // Settles a row: outcome, serial state, final status (if any).
    bool Settle(qint64 id, const QString& outcome, const QString& serialState,
                std::optional<int> statusCode, const QString& statusText, QString* problem);
    // Rows of `bench` still reserved by a tool process that is gone: marked interrupted.
    // Returns how many, or nothing with the reason.
    std::optional<int> MarkInterrupted(const QString& bench, QString* problem);

    std::optional<OutcomeCounts> CountRun(const QString& runId, QString* problem);
    std::optional<OutcomeCounts> CountRange(const RecordRange& range, QString* problem);
    std::optional<std::vector<RecordRow>> Rows(const RecordRange& range, QString* problem);

    // This process as the record names it: host/boot/pid.
    static QString ThisProcess();
    // Now, as the record writes times.
    static QString NowUtc();

private:
    explicit ProductionRecord(std::unique_ptr<SqlConnection> connection);
    // The open database with the record's tables; false with the reason.
    bool Ready(QSqlDatabase& db, QString* problem);

    std::unique_ptr<SqlConnection> connection_;
};
