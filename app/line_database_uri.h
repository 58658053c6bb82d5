// The line database's connection string, in either form libpq reads: a URI
// ("postgresql://bench:secret@db.line:5432/line?sslmode=require") or keyword=value pairs
// ("host=db.line port=5432 dbname=line user=bench"). It is taken apart into what Qt SQL's
// QPSQL driver takes: host, port, user, password, database name, and the remaining libpq
// keywords as connect options.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QSqlDatabase;

namespace linedatabase {

// Connecting gives up after this long unless the connection string says otherwise, so an
// unreachable database is an error, never a hang.
inline constexpr int kDefaultConnectTimeoutSeconds = 5;

// Why a connection string was refused (%1: the detail).
inline constexpr const char* kEmptyConnectionString =
    "The line database connection string is empty.";
inline constexpr const char* kBadConnectionString = "Bad line database connection string: %1";

struct ConnectionSettings {
    QString host;  // empty: libpq's default
    int port = -1; // -1: libpq's default
    QString user;
    QString password;
    QString databaseName;
    // Every other libpq keyword with its value, in the order given (a repeated keyword keeps
    // its last value, as in libpq).
    QList<std::pair<QString, QString>> options;

    bool operator==(const ConnectionSettings&) const = default;
};

// Parses a connection string in either form. On bad input: nullopt, and `error` says why.
std::optional<ConnectionSettings> ParseConnectionString(const QString& text, QString& error);

// The options as QPSQL connect options ("key='value';..."), with connect_timeout added when
// the connection string has none.
QString ConnectOptions(const ConnectionSettings& settings);

// Where the settings lead, for the operator and the trace: "user@host:port/database" with the
// parts that are set, never the password.
QString Describe(const ConnectionSettings& settings);

// Hands the settings to a QPSQL connection that is not open yet.
void Configure(QSqlDatabase& database, const ConnectionSettings& settings);

} // namespace linedatabase
