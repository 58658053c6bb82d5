// A throwaway PostgreSQL server (scripts/pg-throwaway) and connections to it, for tests
// and benchmarks alike (no test framework here: failures come back as text).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class PgConnection;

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
    // Stops the server as a crash would (no checkpoint: its sequences jump when it resumes).
    bool Crash() { return Command(QStringLiteral("crash")); }
    // Stops every process of the server (it neither answers nor refuses); Thaw lets it go on.
    bool Freeze() { return Command(QStringLiteral("freeze")); }
    bool Thaw() { return Command(QStringLiteral("thaw")); }
    // The server's main process; 0 when it is not running.
    qint64 Pid();

private:
    bool Command(const QString& command);

    QString dir_;
    QString uri_;
    QString error_;
    bool started_ = false;
};

// One connection to the line database for a test's own looks and changes, made from a
// connection string (either form). Statements wait at most 30 s.
class LineConnection {
public:
    explicit LineConnection(const QString& connectionString);
    ~LineConnection();
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    bool Open();
    // Why the connection string was refused, or the last open or statement failed.
    const QString& Error() const { return error_; }

    // Runs statements without parameters (several, separated by semicolons).
    bool Exec(const QString& statement);
    // The first column of the first row of `statement`'s result as text; null on failure or
    // without rows.
    QVariant Value(const QString& statement);

private:
    std::unique_ptr<PgConnection> connection_;
    QString error_;
};

} // namespace testsupport
