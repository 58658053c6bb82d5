// The accounting of a counter scheme's numbers: each number from the first the record knows
// up to the scheme's current counter is on a board, in quarantine, given back (its next
// attempt gets it), reserved by an attempt under way, or skipped with a reason. A number with
// none of these is unaccounted: the record lost track of it, which must never happen.
#pragma once

#include "ledger/record_row.h"
#include "ledger/record_store.h"

#include <QString>
#include <QStringList>

#include <vector>

struct SchemeAccount {
    QString scheme;     // the scheme's definition, such as "KZ|0001|9999|1|dec"
    QString firstValue; // the range accounted for: from here ...
    QString nextValue;  // ... up to (not including) the counter now ("DONE": to the end)
    int programmed = 0;
    int quarantined = 0;
    int givenBack = 0; // waiting for their next attempt
    int reserved = 0;  // an attempt under way
    int skipped = 0;   // rows saying so, and numbers in recorded gaps
    int unaccounted = 0;
    QStringList firstUnaccounted; // the first few, for the operator

    int Total() const {
        return programmed + quarantined + givenBack + reserved + skipped + unaccounted;
    }
};

// Accounts for the numbers of `scheme` from `firstValue` up to `nextValue` by the rows that
// hold them (the rows of that scheme, any order) and the recorded gaps of that scheme.
SchemeAccount AccountScheme(const QString& scheme, const QString& firstValue,
                            const QString& nextValue, const std::vector<RecordRow>& rows,
                            const std::vector<SerialGap>& gaps);
