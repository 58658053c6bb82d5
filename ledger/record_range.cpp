/*
 * Turns whole local days into a UTC range that includes its start and excludes its end, and
 * renders a bound as ISO text, or nothing when its UTC year lies outside 1 to 9999.
 */
#include "ledger/record_range.h"

RecordRange LocalDays(const QDate& first, const QDate& last, const QString& bench) {
    return RecordRange{QDateTime(first, QTime(0, 0)).toUTC(),
                       QDateTime(last.addDays(1), QTime(0, 0)).toUTC(), bench};
}

std::optional<QString> BoundText(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) {
        return std::nullopt;
    }
    return utc.toString(Qt::ISODateWithMs);
}
