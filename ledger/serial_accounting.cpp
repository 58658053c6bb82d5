/*
 * Walks one scheme's counter values a step at a time, from the first recorded value up to the
 * current counter, and puts each number into one bucket of the account. The scheme key gives the
 * prefix, maximum, step and mode. The rows of that scheme give each compacted serial its strongest
 * standing. A number no row speaks for counts as skipped when a gap of the scheme covers it, and
 * as unaccounted otherwise.
 */
#include "ledger/serial_accounting.h"

#include "topology/serial_scheme.h"

#include <QHash>

namespace {

// Only this many unaccounted serials are listed; `unaccounted` still counts all of them.
constexpr int kUnaccountedShown = 10;

// A serial without blanks: a prefix is stored as typed, the scheme's key has it trimmed.
QString Compact(QString serial) {
    serial.remove(u' ');
    return serial;
}

// What a number's rows say about it, strongest first: a board that may hold it decides.
enum class Standing { kNone, kGivenBack, kReserved, kSkipped, kQuarantined, kProgrammed };

// An interrupted row ranks with quarantine. Any state not named here gives kNone, which accounts
// for nothing.
Standing StandingOf(const QString& serialState) {
    if (serialState == QLatin1String(serialstate::kProgrammed)) {
        return Standing::kProgrammed;
    }
    if (serialState == QLatin1String(serialstate::kQuarantined) ||
        serialState == QLatin1String(serialstate::kInterrupted)) {
        return Standing::kQuarantined;
    }
    if (serialState == QLatin1String(serialstate::kSkipped)) {
        return Standing::kSkipped;
    }
    if (serialState == QLatin1String(serialstate::kReserved)) {
        return Standing::kReserved;
    }
    if (serialState == QLatin1String(serialstate::kGivenBack)) {
        return Standing::kGivenBack;
    }
    return Standing::kNone;
}

// Whether `value` lies in [first, end) of one scheme's order.
bool InGap(const QString& value, const SerialGap& gap) {
    // `IsSerialValueAbove(a, b)` reads as a lying beyond b. The value must be at or past the first
    // and, unless the gap runs to the done marker, short of its end. E.g. a gap from 0005 to 0007
    // covers 0005 and 0006.
    return !IsSerialValueAbove(gap.firstValue, value) &&
           (gap.endValue == QLatin1String(kSerialDone) || IsSerialValueAbove(gap.endValue, value));
}

} // namespace

SchemeAccount AccountScheme(const QString& scheme, const QString& firstValue,
                            const QString& nextValue, const std::vector<RecordRow>& rows,
                            const std::vector<SerialGap>& gaps) {
    SchemeAccount account;
    account.scheme = scheme;
    account.firstValue = firstValue;
    account.nextValue = nextValue;
    // prefix|start|max|increment|mode
    const QStringList parts = scheme.split(u'|');
    // A key without exactly five fields gives an account with every count at zero.
    if (parts.size() != 5) {
        return account;
    }
    const QString prefix = parts[0];
    const QString max = parts[2];
    const int increment = parts[3].toInt();
    const bool hex = parts[4] == QLatin1String("hex");
    // A zero or negative step could never move past the first value, so nothing is walked.
    if (increment <= 0) {
        return account;
    }
    QHash<QString, Standing> standing;
    for (const RecordRow& row : rows) {
        if (row.scheme != scheme || row.serial.isEmpty()) {
            continue;
        }
        // operator[] starts a new serial at kNone, and the max keeps the strongest standing. E.g.
        // a given-back row and a later programmed row of the same serial give kProgrammed.
        Standing& known = standing[Compact(row.serial)];
        known = std::max(known, StandingOf(row.serialState));
    }
    std::vector<const SerialGap*> schemeGaps;
    for (const SerialGap& gap : gaps) {
        if (gap.scheme == scheme) {
            schemeGaps.push_back(&gap);
        }
    }
    const QString done = QString::fromLatin1(kSerialDone);
    // The walk stops at the done marker, or once the value reaches nextValue, which is excluded. A
    // nextValue of done walks until advancing reports done. E.g. first 0001 and next 0004 of
    // "KZ|0001|9999|1|dec" look up KZ0001 to KZ0003.
    for (QString value = TrimSpaces(firstValue);
         value != done && (nextValue == done || IsSerialValueAbove(nextValue, value));
         value = AdvanceSerialValue(value, max, increment, hex).current) {
        switch (standing.value(Compact(prefix + value), Standing::kNone)) {
        case Standing::kProgrammed:
            ++account.programmed;
            continue;
        case Standing::kQuarantined:
            ++account.quarantined;
            continue;
        case Standing::kSkipped:
            ++account.skipped;
            continue;
        case Standing::kReserved:
            ++account.reserved;
            continue;
        case Standing::kGivenBack:
            ++account.givenBack;
            continue;
        case Standing::kNone:
            break;
        }
        // Only numbers without any row standing are checked against the scheme's gaps, and a
        // covered number counts as skipped.
        const bool gap = std::any_of(schemeGaps.begin(), schemeGaps.end(),
                                     [&](const SerialGap* g) { return InGap(value, *g); });
        if (gap) {
            ++account.skipped;
            continue;
        }
        ++account.unaccounted;
        if (account.firstUnaccounted.size() < kUnaccountedShown) {
            account.firstUnaccounted.push_back(prefix + value);
        }
    }
    return account;
}
