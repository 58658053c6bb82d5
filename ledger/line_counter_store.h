// The serial counters of a production line, in its PostgreSQL database: one counter per
// scheme definition (prefix, start, maximum, increment, mode) that every bench and position
// with that definition draws from. The counter is a row holding the value the line started
// from and a sequence counting the numbers handed out since; the n-th number is the base
// advanced n increments by the engine's own rule, the one the topology file's counter steps
// with. A hand-out takes the oldest number given back for the scheme if there is one (one
// another bench is taking is skipped), else the sequence's next index, and records the number
// as reserved by this bench, committed before the number goes anywhere. No bench waits for
// another's commit: concurrent benches share the database's disk flushes. A failed board's
// number goes back to the scheme's pool, line-wide.
#pragma once

#include "ledger/counter_store.h"
#include "ledger/sql_connection.h"
#include "topology/serial_overlap.h"

#include <QSet>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class LineCounterStore : public CounterStore {
public:
    // `topologyFile` gets the line's counters at the end of a run, so a bench that leaves the
    // line goes on from there.
    LineCounterStore(std::unique_ptr<SqlConnection> connection, QString bench,
                     QString topologyFile);

    SerialTaken Take(TcfItem& node, const RecordRow& reservation) override;
    GiveBackResult GiveBack(TcfItem& node, const SerialTaken& taken, QString* problem) override;
    bool WriteBack(QString* problem) override;
    QString Describe() const override;

    // The topology file in use, which gets the line's counters at the end of a run.
    void SetTopologyFile(const QString& file) { topologyFile_ = file; }
    // Whether the database answers now; false with the reason.
    bool Reachable(QString* problem);
    // Every scheme the line counts, with its key as the position; nothing with the reason.
    std::optional<std::vector<SchemeRange>> LineSchemes(QString* problem);

private:
    // The advisory lock benches take while they start a scheme's counter.
    static constexpr qint64 kCounterLockKey = 0x7E55A21;

    SerialTaken NotStored(const QString& problem) const;
    // The scheme's counter row and sequence, made by the first bench that uses the scheme.
    bool EnsureCounter(QSqlDatabase& db, const TcfItem& node, const QString& scheme,
                       QString* problem);
    // The sequence that counts the numbers handed out from the scheme's base.
    static QString SequenceOf(const QString& scheme);
    // The statement `text`, prepared once per session of the connection: a hand-out then costs
    // its round trips only, not a prepare and a deallocate each.
    QSqlQuery& Prepared(QSqlDatabase& db, const QString& text, bool* ok);

    std::unique_ptr<SqlConnection> connection_;
    QString bench_;
    QString topologyFile_;
    QSet<QString> known_; // schemes whose counter row exists
    // Declared after the connection, so they go before it does.
    quint64 preparedSession_ = 0;
    std::unordered_map<QString, QSqlQuery> prepared_;
};
