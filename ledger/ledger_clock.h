// The ledger's clock: rows are stamped and "today" is worked out with it, so tests can move
// it across midnight.
#pragma once

#include <QDateTime>

class LedgerClock {
public:
    virtual ~LedgerClock() = default;
    virtual QDateTime Now() const { return QDateTime::currentDateTime(); }

    // The clock of the real world.
    static const LedgerClock& System() {
        static const LedgerClock clock;
        return clock;
    }
};
