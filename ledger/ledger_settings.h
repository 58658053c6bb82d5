// What the ledger is opened with: where the bench's record is, what the bench is called, the
// line database (empty: line mode is off) and how long any database may take to answer. The
// application reads them from its settings, the environment and the command line.
#pragma once

#include <QString>

#include <chrono>

struct LedgerSettings {
    static constexpr std::chrono::milliseconds kDefaultDeadline{10000};

    QString recordFile;
    QString bench;
    QString lineConnection;
    std::chrono::milliseconds deadline = kDefaultDeadline;

    bool LineMode() const { return !lineConnection.isEmpty(); }
    bool operator==(const LedgerSettings&) const = default;
};
