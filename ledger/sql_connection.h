// One Qt SQL connection of the ledger: the bench's SQLite record file, or the line's
// PostgreSQL database. A connection that was lost (the server restarted, the network went
// away) is opened again on its next use, so work resumes when the database is back; every
// PostgreSQL session has its statements and lock waits bounded, so no call waits for ever.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <memory>

class SqlConnection {
public:
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // The SQLite file at `path` (its folder made when missing). Nothing, with the reason, when
    // it cannot be opened.
    static std::unique_ptr<SqlConnection> OpenFile(const QString& path, QString* problem);
    // The PostgreSQL database of a libpq connection string. A string that cannot be parsed
    // gives nothing, with the reason; a database that cannot be reached yet is no failure
    // here (Db() says so, and tries again next time).
    static std::unique_ptr<SqlConnection> ForLine(const QString& connectionString,
                                                  QString* problem);

    bool IsLine() const { return line_; }
    // For the operator and the trace: the file, or "user@host:port/database" (no password).
    QString Describe() const { return description_; }
    // The open connection, opened again when it was closed or lost, with the record's (and on
    // the line, the counters') tables made or brought up to date; false with the reason.
    bool Db(QSqlDatabase& db, QString* problem);
    // Counts the times Db() opened the connection: statements prepared on an earlier session
    // are gone with it and must be prepared again.
    quint64 Session() const { return session_; }

    // A driver's error as the operator reads it; never empty.
    static QString Failure(const QSqlError& error);

    // Statements that may run this long on the line database before the server ends them.
    static constexpr int kStatementTimeoutMs = 10000;

private:
    SqlConnection(QString name, QString description, bool line);
    bool Prepare(QSqlDatabase& db, QString* problem);

    QString name_;
    QString description_;
    bool line_ = false;
    quint64 session_ = 0;
};
