#include "tests/support/line_db_server.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

#include <libpq-fe.h>

namespace testsupport {

namespace {

std::atomic<int> connectionCounter{0};

// Keeps the failure of `statement` in `error`.
bool Check(const QSqlQuery& query, bool ok, const QString& statement, QString& error) {
    if (!ok) {
        error = statement + u": " + query.lastError().text();
    }
    return ok;
}

} // namespace

QString PgThrowawayScript() {
    return QStringLiteral(TESSARO_SOURCE_DIR "/scripts/pg-throwaway");
}

bool PgThrowaway(const QStringList& arguments, QString& out, QString& error) {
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

ThrowawayServer::ThrowawayServer(const QString& dir, bool fast) : dir_(QDir(dir).absolutePath()) {
    QStringList arguments{QStringLiteral("start"), dir_};
    if (fast) {
        arguments.append(QStringLiteral("--fast"));
    }
    started_ = PgThrowaway(arguments, uri_, error_);
}

ThrowawayServer::~ThrowawayServer() {
    Command(QStringLiteral("stop"));
}

qint64 ThrowawayServer::Pid() {
    QString out;
    return PgThrowaway({QStringLiteral("pid"), dir_}, out, error_) ? out.toLongLong() : 0;
}

bool ThrowawayServer::Command(const QString& command) {
    QString out;
    return PgThrowaway({command, dir_}, out, error_);
}

namespace {

// Hands a libpq connection string (either form) to a QPSQL connection: the driver takes host,
// port, user, password and database by name and every other keyword as a connect option.
bool Configure(QSqlDatabase& database, const QString& connectionString, QString& error) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.toUtf8().constData(), &message);
    if (options == nullptr) {
        error = message != nullptr ? QString::fromUtf8(message).trimmed()
                                   : QStringLiteral("cannot parse the connection string");
        PQfreemem(message);
        return false;
    }
    QStringList rest;
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val == nullptr) {
            continue;
        }
        const QByteArray keyword(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == "host") {
            database.setHostName(value);
        } else if (keyword == "port") {
            database.setPort(value.toInt());
        } else if (keyword == "user") {
            database.setUserName(value);
        } else if (keyword == "password") {
            database.setPassword(value);
        } else if (keyword == "dbname") {
            database.setDatabaseName(value);
        } else {
            QString quoted = value;
            quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
            rest.push_back(QStringLiteral("%1='%2'").arg(QString::fromUtf8(keyword), quoted));
        }
    }
    PQconninfoFree(options);
    database.setConnectOptions(rest.join(u';'));
    return true;
}

} // namespace

LineConnection::LineConnection(const QString& connectionString)
    : name_(QStringLiteral("line-connection-%1").arg(connectionCounter.fetch_add(1))) {
    database_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    configured_ = Configure(database_, connectionString, error_);
}

LineConnection::~LineConnection() {
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

bool LineConnection::Open() {
    if (!configured_) {
        return false;
    }
    if (database_.open()) {
        return true;
    }
    error_ = database_.lastError().text();
    return false;
}

bool LineConnection::Exec(const QString& statement) {
    QSqlQuery query(database_);
    return Check(query, query.exec(statement), statement, error_);
}

QVariant LineConnection::Value(const QString& statement) {
    QSqlQuery query(database_);
    return Check(query, query.exec(statement) && query.next(), statement, error_) ? query.value(0)
                                                                                  : QVariant();
}

} // namespace testsupport
