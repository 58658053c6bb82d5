// What the window says about the production record and the line database while they are not
// well (LedgerHealth): the status bar's field, the counters panel's lines and the alarm lines.
#pragma once

#include "app/ledger_health.h"

#include <QString>
#include <QStringList>

namespace ledgerhealth {

inline constexpr const char* kLineSilent = "line database not answering since %1";
inline constexpr const char* kRowsWaiting = "%1 rows waiting for the line database";
inline constexpr const char* kRecordPaused =
    "production record paused: %1; no new board is prepared until it can be written";

QString LineSilentText(const QTime& since);
// The status bar's field: the paused record and the silent line database; empty when both are
// well.
QString StatusBarText(const LedgerHealth& health);
// The counters panel's lines: the silent line database and the rows waiting for it.
QStringList CountersLines(const LedgerHealth& health);
// The alarm lines: the paused record and the silent line database.
QStringList AlarmLines(const LedgerHealth& health);

} // namespace ledgerhealth
