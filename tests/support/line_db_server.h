// A throwaway PostgreSQL server (scripts/pg-throwaway) and QPSQL connections to it, for tests
// and benchmarks alike (no test framework here: failures come back as text).
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace testsupport {

QString PgThrowawayScript();

// Runs the script with `arguments`; false when it failed, with what it said in `error`.
bool PgThrowaway(const QStringList& arguments, QString& out, QString& error);

// A server of its own in `dir`, stopped and removed with its scope. `fast` gives up
// durability for speed (tests).
class ThrowawayServer {
public:
    explicit ThrowawayServer(const QString& dir, bool fast = true);
    ~ThrowawayServer();
    ThrowawayServer(const ThrowawayServer&) = delete;
    ThrowawayServer& operator=(const ThrowawayServer&) = delete;

    bool Started() const { return started_; }
    const QString& Uri() const { return uri_; }
    // What the script said when a command failed.
    const QString& Error() const { return error_; }
    // Stops the server and keeps its cluster; Resume starts it again on the same port.
    bool Halt() { return Command(QStringLiteral("halt")); }
    bool Resume() { return Command(QStringLiteral("resume")); }
    // The server's main process; 0 when it is not running.
    qint64 Pid();

private:
    bool Command(const QString& command);

    QString dir_;
    QString uri_;
    QString error_;
    bool started_ = false;
};

// One QPSQL connection under a name of its own, configured from a connection string, closed
// and removed with its scope. It belongs to the thread that made it; queries made on it must
// end before it does.
class LineConnection {
public:
    explicit LineConnection(const QString& connectionString);
    ~LineConnection();
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    bool Open();
    QSqlDatabase& Database() { return database_; }
    // Why the connection string was refused, or the last open or statement failed.
    const QString& Error() const { return error_; }

    // Runs one statement.
    bool Exec(const QString& statement);
    // The first column of the first row of `statement`'s result; null on failure.
    QVariant Value(const QString& statement);

private:
    QString name_;
    QSqlDatabase database_;
    QString error_;
    bool configured_ = false;
};

} // namespace testsupport
