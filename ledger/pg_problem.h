// How the line database's failures read for the operator: one line in the tool's own words
// that names the database (never its password) and the cause, with a kind that tells whether
// waiting may help. libpq's own text is cut to its first line and only its cause is kept.
#pragma once

#include "base/expected.h"

#include <QByteArray>
#include <QString>

namespace pgproblem {

// %1: why the string cannot be used.
inline constexpr const char* kBadConnectionString =
    "Cannot use the line database connection string: %1";
inline constexpr const char* kEmptyConnectionString = "it is empty";
inline constexpr const char* kBadPort = "invalid port \"%1\"";
inline constexpr const char* kBadConnectTimeout = "connect_timeout \"%1\" is not a whole number";

// %1: the database (PgConnection::Describe()); %2: the cause or a detail.
inline constexpr const char* kDidNotAnswer = "line database %1 did not answer within %2 s";
inline constexpr const char* kCannotBeReached = "line database %1 cannot be reached: %2";
inline constexpr const char* kClosedConnection = "line database %1 closed the connection";
inline constexpr const char* kClosedConnectionBecause =
    "line database %1 closed the connection: %2";
inline constexpr const char* kGaveUpInTime = "line database %1 did not finish in time: %2";
inline constexpr const char* kLoginRefused = "line database %1 refused the login of user %2: %3";
inline constexpr const char* kNoSuchDatabase = "line database %1 does not exist";
inline constexpr const char* kPermissionDenied = "line database %1 denies permission: %2";
inline constexpr const char* kMissingObject = "line database %1 is missing a table or schema: %2";
inline constexpr const char* kStatementRefused = "line database %1 refused a statement: %2";
inline constexpr const char* kOtherError = "line database %1 reported an error: %2";
inline constexpr const char* kCancelled = "line database %1: the wait was cancelled";

// One line of libpq's text: the first line, whitespace runs made one space.
QString FirstLine(const QString& text);

// A failed connection as libpq words it (PQerrorMessage with verbose errors): the first line
// without its "connection to server at ... failed: " prefix, split into the server's SQLSTATE
// (empty when the failure is libpq's own, e.g. "Connection refused") and the text.
struct ConnectFailure {
    QByteArray sqlState;
    QString text;
};
ConnectFailure ParseConnectFailure(const char* message);

// Where the failure happened: while logging in, or in a session that was up.
enum class Phase { kConnecting, kSession };

// An error the server reported (its SQLSTATE and primary message). `user`: the login name,
// for refused logins.
Problem ServerError(const QString& database, const QString& user, const QByteArray& sqlState,
                    const QString& primary, Phase phase);
// A connection attempt that failed (PQerrorMessage).
Problem ConnectFailed(const QString& database, const QString& user, const char* message);
// A session whose connection broke without the server saying why (PQerrorMessage).
Problem ConnectionLost(const QString& database, const char* message);
// The deadline passed; `limitMs`: how long the operation was given.
Problem NoAnswer(const QString& database, qint64 limitMs);
Problem Cancelled(const QString& database);

// libpq's reason for refusing `input`, with every quoted part of it that could hold the
// password (or is the whole string) replaced by "...".
QString RedactedParseError(const char* message, const QString& input);

} // namespace pgproblem
