// What the connection's suites share: statements, connections that must open, and the
// server-side facts they check.
#pragma once

#include "ledger/pg_connection.h"
#include "tests/support/qt_print.h"

#include <QDeadlineTimer>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace pgtest {

inline PgStatement Statement(const char* sql, PgParams params = {}, const char* name = "") {
    return {QString::fromUtf8(sql), std::move(params), QByteArray(name)};
}

inline QDeadlineTimer Seconds(int seconds) {
    return QDeadlineTimer(qint64{seconds} * 1000);
}

// A connection for `connectionString`; null (and the test fails) when the string is refused.
inline std::unique_ptr<PgConnection> Make(const QString& connectionString) {
    Expected<std::unique_ptr<PgConnection>> made = PgConnection::Make(connectionString);
    if (!made) {
        ADD_FAILURE() << made.Error().text.toStdString();
        return nullptr;
    }
    return std::move(*made);
}

// The first cell of `sql`'s result, or what went wrong.
inline QString Value(PgConnection& connection, const char* sql, PgParams params = {}) {
    Expected<PgResult> result = connection.Exec(Statement(sql, std::move(params)), Seconds(10));
    if (!result) {
        return u"failed: " + result.Error().text;
    }
    return result->Rows() > 0 ? result->Text(0, 0) : QStringLiteral("no rows");
}

// `uri` (a URI) with one more parameter.
inline QString WithParameter(const QString& uri, const QString& parameter) {
    return uri + (uri.contains(u'?') ? u'&' : u'?') + parameter;
}

} // namespace pgtest
