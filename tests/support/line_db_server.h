// A throwaway PostgreSQL server (scripts/pg-throwaway) and QPSQL connections to it, for tests
// and benchmarks alike (no test framework here: failures come back as text).
#pragma once

#include "app/line_database_uri.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>

namespace testsupport {

inline QString PgThrowawayScript() {
    return QStringLiteral(TESSARO_SOURCE_DIR "/scripts/pg-throwaway");
}

// Runs the script with `arguments`; false when it failed, with what it said in `error`.
inline bool PgThrowaway(const QStringList& arguments, QString& out, QString& error) {
    QProcess process;
    process.start(PgThrowawayScript(), arguments);
    const bool ok = process.waitForFinished(120000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok) {
        process.kill();
        process.waitForFinished(5000);
    }
    out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    error = ok ? QString()
               : u"pg-throwaway " + arguments.join(u' ') + u": " +
                     QString::fromUtf8(process.readAllStandardError()).trimmed();
    return ok;
}

// A server of its own in `dir`, stopped and removed with its scope. `fast` gives up
// durability for speed (tests).
class ThrowawayServer {
public:
    explicit ThrowawayServer(const QString& dir, bool fast = true)
        : dir_(QDir(dir).absolutePath()) {
        QStringList arguments{QStringLiteral("start"), dir_};
        if (fast) {
            arguments.append(QStringLiteral("--fast"));
        }
        started_ = PgThrowaway(arguments, uri_, error_);
    }
    ~ThrowawayServer() { Command(QStringLiteral("stop")); }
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
    qint64 Pid() {
        QString out;
        return PgThrowaway({QStringLiteral("pid"), dir_}, out, error_) ? out.toLongLong() : 0;
    }

private:
    bool Command(const QString& command) {
        QString out;
        return PgThrowaway({command, dir_}, out, error_);
    }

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
    explicit LineConnection(const QString& connectionString)
        : name_(QStringLiteral("line-connection-%1").arg(counter_.fetch_add(1))) {
        database_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        if (const auto settings = linedatabase::ParseConnectionString(connectionString, error_)) {
            linedatabase::Configure(database_, *settings);
            configured_ = true;
        }
    }
    ~LineConnection() {
        database_.close();
        database_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    bool Open() {
        if (!configured_) {
            return false;
        }
        if (database_.open()) {
            return true;
        }
        error_ = database_.lastError().text();
        return false;
    }
    QSqlDatabase& Database() { return database_; }
    // Why the connection string was refused, or the last open or statement failed.
    const QString& Error() const { return error_; }

    // Runs one statement.
    bool Exec(const QString& statement) {
        QSqlQuery query(database_);
        return Check(query, query.exec(statement), statement);
    }
    // The first column of the first row of `statement`'s result; null on failure.
    QVariant Value(const QString& statement) {
        QSqlQuery query(database_);
        return Check(query, query.exec(statement) && query.next(), statement) ? query.value(0)
                                                                              : QVariant();
    }

private:
    bool Check(const QSqlQuery& query, bool ok, const QString& statement) {
        if (!ok) {
            error_ = statement + u": " + query.lastError().text();
        }
        return ok;
    }

    static inline std::atomic<int> counter_{0};
    QString name_;
    QSqlDatabase database_;
    QString error_;
    bool configured_ = false;
};

} // namespace testsupport
