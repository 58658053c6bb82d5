#include "ledger/record_range.h"

RecordRange LocalDays(const QDate& first, const QDate& last, const QString& bench) {
    return RecordRange{QDateTime(first, QTime(0, 0)).toUTC(),
                       QDateTime(last.addDays(1), QTime(0, 0)).toUTC(), bench};
}
