// The line database in tests. Suites registered with LINE_DB get the URI of the throwaway
// PostgreSQL server ctest started (TESSARO_LINE_DB); here are a scratch database of its own
// per test on that server, QPSQL connections removed again with their scope, and private
// servers (scripts/pg-throwaway) for tests that stop, restart or freeze the server.
#pragma once

#include "app/line_database_uri.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>

namespace testsupport {

// The URI of the ctest fixture's server; empty (and the test fails) without one.
inline QString LineDatabaseUri() {
    const QString uri = qEnvironmentVariable("TESSARO_LINE_DB");
    if (uri.isEmpty()) {
        ADD_FAILURE() << "TESSARO_LINE_DB is not set: run this suite through ctest, which starts "
                         "the line database server";
    }
    return uri;
}

// `uri` with the database name replaced (a later dbname wins, in either form).
inline QString WithDatabase(const QString& uri, const QString& name) {
    if (!uri.startsWith(u"postgres")) {
        return uri + QStringLiteral(" dbname=") + name;
    }
    return uri + (uri.contains(u'?') ? u'&' : u'?') + QStringLiteral("dbname=") + name;
}

// One QPSQL connection under a name of its own, configured from a connection string, closed
// and removed with its scope. Queries made on it must end before it does.
class LineConnection {
public:
    explicit LineConnection(const QString& connectionString)
        : name_(QStringLiteral("line-test-%1").arg(counter_.fetch_add(1))) {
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
    // Why the connection string was refused or the last open failed.
    const QString& Error() const { return error_; }

    // Runs one statement; on failure the test fails with the statement and the server's words.
    bool Exec(const QString& statement) {
        QSqlQuery query(database_);
        if (query.exec(statement)) {
            return true;
        }
        ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
        return false;
    }
    // The first column of the first row of `statement`'s result; null on failure.
    QVariant Value(const QString& statement) {
        QSqlQuery query(database_);
        if (query.exec(statement) && query.next()) {
            return query.value(0);
        }
        ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
        return {};
    }

private:
    static inline std::atomic<int> counter_{0};
    QString name_;
    QSqlDatabase database_;
    QString error_;
    bool configured_ = false;
};

// A database of this test's own on the server at `serverUri`, dropped again with its scope,
// so tests may run side by side on one server.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& serverUri)
        : serverUri_(serverUri),
          name_(u"t_" + QUuid::createUuid().toString(QUuid::Id128).left(24)) {
        LineConnection admin(serverUri_);
        if (!admin.Open()) {
            ADD_FAILURE() << "line database server: " << admin.Error().toStdString();
            return;
        }
        created_ = admin.Exec(QStringLiteral("CREATE DATABASE ") + name_);
    }
    ~ScratchDatabase() {
        if (!created_) {
            return;
        }
        LineConnection admin(serverUri_);
        if (admin.Open()) {
            admin.Exec(QStringLiteral("DROP DATABASE ") + name_ + QStringLiteral(" WITH (FORCE)"));
        }
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool Created() const { return created_; }
    QString Uri() const { return WithDatabase(serverUri_, name_); }

private:
    QString serverUri_;
    QString name_;
    bool created_ = false;
};

inline QString PgThrowawayScript() {
    return QStringLiteral(TESSARO_SOURCE_DIR "/scripts/pg-throwaway");
}

// A private server in `dir` (scripts/pg-throwaway), stopped and removed with its scope.
class ThrowawayServer {
public:
    explicit ThrowawayServer(const QString& dir) : dir_(QDir(dir).absolutePath()) {
        QString out;
        started_ = Run({QStringLiteral("start"), dir_, QStringLiteral("--fast")}, out);
        uri_ = out.trimmed();
    }
    ~ThrowawayServer() {
        QString out;
        Run({QStringLiteral("stop"), dir_}, out);
    }
    ThrowawayServer(const ThrowawayServer&) = delete;
    ThrowawayServer& operator=(const ThrowawayServer&) = delete;

    bool Started() const { return started_; }
    const QString& Uri() const { return uri_; }
    // Stops the server and keeps its cluster; Resume starts it again on the same port.
    bool Halt() { return Command(QStringLiteral("halt")); }
    bool Resume() { return Command(QStringLiteral("resume")); }
    // The server's main process; 0 when it is not running.
    qint64 Pid() {
        QString out;
        return Run({QStringLiteral("pid"), dir_}, out) ? out.trimmed().toLongLong() : 0;
    }

private:
    bool Command(const QString& command) {
        QString out;
        return Run({command, dir_}, out);
    }
    // Runs the script; a failure fails the test with what the script said.
    static bool Run(const QStringList& arguments, QString& out) {
        QProcess process;
        process.start(PgThrowawayScript(), arguments);
        const bool ok = process.waitForFinished(120000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        out = QString::fromUtf8(process.readAllStandardOutput());
        if (!ok) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "pg-throwaway " << arguments.join(u' ').toStdString() << ": "
                          << QString::fromUtf8(process.readAllStandardError()).toStdString();
        }
        return ok;
    }

    QString dir_;
    QString uri_;
    bool started_ = false;
};

} // namespace testsupport
