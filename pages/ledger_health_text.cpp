/*
 * Turns a LedgerHealth into the texts the window shows. Each function adds a line only for the
 * conditions it covers, so a healthy state gives an empty list or an empty string.
 */
#include "pages/ledger_health_text.h"

namespace ledgerhealth {

QString LineSilentText(const QTime& since) {
    return QString::fromLatin1(kLineSilent).arg(since.toString(QStringLiteral("HH:mm:ss")));
}

// Joins AlarmLines, so the status bar and the alarms always name the same problems.
QString StatusBarText(const LedgerHealth& health) {
    return AlarmLines(health).join(QStringLiteral("; "));
}

QStringList CountersLines(const LedgerHealth& health) {
    QStringList lines;
    // A silent line database shows up in both lists; a paused record appears only among the
    // alarms, and waiting rows only in the counters panel.
    if (health.lineSilentSince) {
        lines.push_back(LineSilentText(*health.lineSilentSince));
    }
    if (health.rowsWaitingForLine > 0) {
        lines.push_back(QString::fromLatin1(kRowsWaiting).arg(health.rowsWaitingForLine));
    }
    return lines;
}

QStringList AlarmLines(const LedgerHealth& health) {
    QStringList lines;
    if (!health.recordPaused.isEmpty()) {
        lines.push_back(QString::fromLatin1(kRecordPaused).arg(health.recordPaused));
    }
    if (health.lineSilentSince) {
        lines.push_back(LineSilentText(*health.lineSilentSince));
    }
    return lines;
}

} // namespace ledgerhealth
