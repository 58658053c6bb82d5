// The serial counters of a production line, in its PostgreSQL database: one counter per
// scheme definition (prefix, start, maximum, increment, mode) that every bench and position
// with that definition draws from. A hand-out is one short transaction: the oldest number
// given back for the scheme if there is one (rows locked by another bench are skipped), else
// the counter row locked and advanced with the engine's own advance rule. A failed board's
// number goes back to the scheme's pool, line-wide.
#pragma once

#include "ledger/counter_store.h"
#include "ledger/sql_connection.h"
#include "topology/serial_overlap.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class LineCounterStore : public CounterStore {
public:
    // `topologyFile` gets the line's counters at the end of a run, so a bench that leaves the
    // line goes on from there.
    LineCounterStore(std::unique_ptr<SqlConnection> connection, QString bench,
                     QString topologyFile);

    SerialTaken Take(TcfItem& node) override;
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
    SerialTaken NotStored(const QString& problem) const;

    std::unique_ptr<SqlConnection> connection_;
    QString bench_;
    QString topologyFile_;
    QSet<QString> known_; // schemes whose counter row exists
};
