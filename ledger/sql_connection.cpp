/*
 * Opens and reopens one named Qt SQL connection, either to a SQLite file or to a PostgreSQL
 * database. OpenFile registers a uniquely named SQLite connection and opens it at once through Db.
 * ForLine only registers and configures its connection, so the first Db call opens it. Each Db
 * call looks the connection up by name, reopens it when it is closed, applies the session settings
 * and the schema check, and counts each complete open in session_. The destructor closes the
 * connection and removes its name from Qt's registry.
 */
#include "ledger/sql_connection.h"

#include "app/line_database_uri.h"
#include "ledger/record_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

constexpr const char* kNoDriver = "the Qt %1 driver is not installed";

// Each connection gets its own name from a process-wide atomic counter, so two SqlConnection
// objects never share a Qt connection, even when made on different threads: the first is
// "tessaro-sql-0", the next "tessaro-sql-1".
QString UniqueName() {
    static std::atomic<int> next{0};
    return QStringLiteral("tessaro-sql-%1").arg(next.fetch_add(1));
}

} // namespace

// A driver error with only whitespace as its text gets fixed words instead, so a caller always has
// a reason to show.
QString SqlConnection::Failure(const QSqlError& error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

SqlConnection::SqlConnection(QString name, QString description, bool line)
    : name_(std::move(name)), description_(std::move(description)), line_(line) {}

SqlConnection::~SqlConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

std::unique_ptr<SqlConnection> SqlConnection::OpenFile(const QString& path, QString* problem) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *problem = QString::fromLatin1(kNoDriver).arg(QStringLiteral("SQLite"));
        return nullptr;
    }
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        *problem = QStringLiteral("cannot make the folder %1")
                       .arg(QDir::toNativeSeparators(info.absolutePath()));
        return nullptr;
    }
    std::unique_ptr<SqlConnection> connection(
        new SqlConnection(UniqueName(), QDir::toNativeSeparators(info.absoluteFilePath()), false));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection->name_);
    db.setDatabaseName(info.absoluteFilePath());
    // Another copy of the tool may be writing a row: wait for it rather than fail.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // Opening here makes an unreadable file, or one whose tables cannot be made, fail at once. On
    // failure the returned null drops the connection, and its destructor removes the registered
    // name.
    if (!connection->Db(db, problem)) {
        return nullptr;
    }
    return connection;
}

std::unique_ptr<SqlConnection> SqlConnection::ForLine(const QString& connectionString,
                                                      QString* problem) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *problem = QString::fromLatin1(kNoDriver).arg(QStringLiteral("PostgreSQL"));
        return nullptr;
    }
    QString error;
    const std::optional<linedatabase::ConnectionSettings> settings =
        linedatabase::ParseConnectionString(connectionString, error);
    if (!settings) {
        *problem = error;
        return nullptr;
    }
    std::unique_ptr<SqlConnection> connection(
        new SqlConnection(UniqueName(), linedatabase::Describe(*settings), true));
    // Only registered and configured here; a server that is not reachable yet does not make this
    // call fail.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection->name_);
    linedatabase::Configure(db, *settings);
    return connection;
}

bool SqlConnection::Db(QSqlDatabase& db, QString* problem) {
    // Passing false makes database() return the handle without opening it, so the open below runs
    // only when the connection is actually closed.
    db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) {
        return true;
    }
    if (!db.open()) {
        *problem = Failure(db.lastError());
        return false;
    }
    // A server that comes back may be a new one: its tables are looked at again.
    if (!Prepare(db, problem) || !recordschema::Ensure(db, problem)) {
        // Closing after a failed setup makes the next Db call run Prepare and the schema check
        // again, instead of treating a half-set-up session as open.
        db.close();
        return false;
    }
    // The counter rises only after a complete open. A reopen after a server restart, for example,
    // turns 1 into 2, which tells callers that statements prepared in session 1 are gone.
    ++session_;
    return true;
}

bool SqlConnection::Prepare(QSqlDatabase& db, QString* problem) {
    QSqlQuery query(db);
    // Session settings are lost whenever the connection is lost, so they are applied on every
    // open. Both timeouts are 10000 ms.
    const QStringList statements =
        line_ ? QStringList{QStringLiteral("SET client_min_messages = warning"),
                            QStringLiteral("SET statement_timeout = %1").arg(kStatementTimeoutMs),
                            QStringLiteral("SET lock_timeout = %1").arg(kStatementTimeoutMs),
                            QStringLiteral("SET application_name = 'tessaro-kdx'")}
              // WAL keeps a committed row through a crash of the process at the cost of one
              // write, not a sync per row; readers never wait for the writer.
              : QStringList{QStringLiteral("PRAGMA journal_mode=WAL"),
                            QStringLiteral("PRAGMA synchronous=NORMAL")};
    for (const QString& statement : statements) {
        // The first statement that fails closes the connection, and its error becomes the reason.
        if (!query.exec(statement)) {
            *problem = Failure(query.lastError());
            db.close();
            return false;
        }
    }
    return true;
}
