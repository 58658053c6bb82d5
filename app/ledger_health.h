// What the operator must be told about the serial ledger's stores while the tool runs: a
// production record that cannot be written, a line database that does not answer, and record
// rows still on their way to it. The engine fills it; the window shows it.
#pragma once

#include <QString>
#include <QTime>

#include <optional>

// What the operator must know about the serial ledger's stores right now.
struct LedgerHealth {
    QString recordPaused;                 // non-empty: why the record cannot be written; no new
                                          // board is prepared until it can
    std::optional<QTime> lineSilentSince; // the line database has not answered since
    int rowsWaitingForLine = 0;           // record rows not yet sent to the line database
    bool operator==(const LedgerHealth&) const = default;
};
