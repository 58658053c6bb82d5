// What the operator must know about the ledger's stores now.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct LedgerState {
    QString recordPaused;      // why the record cannot be written; empty while it can
    QStringList recordWaiting; // the positions whose rows wait for it
    std::optional<QDateTime> lineSilentSince; // the line database has not answered since
    QString lineProblem;                      // why, in the tool's words
    int rowsWaitingForLine = 0; // rows of this bench the line database does not have yet

    bool operator==(const LedgerState&) const = default;
};
