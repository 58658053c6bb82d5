// The words of a record error as the database itself puts them ("database or disk is full"),
// without the driver's own "Unable to fetch row" added on.
#pragma once

#include <QSqlError>
#include <QString>

inline QString SqlErrorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) {
        text = error.driverText().trimmed();
    }
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}
