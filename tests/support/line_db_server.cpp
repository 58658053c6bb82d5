/*
 * Runs the pg-throwaway script as a child process to manage a private server, and wraps one
 * PgConnection for a test's own statements. ThrowawayServer passes its absolute folder to every
 * script command, keeps the URI printed by "start" and sends "stop" from its destructor. Any
 * failure is kept as text. LineConnection makes its PgConnection at construction. Open, Exec and
 * Value each wait at most 30 s.
 */
#include "tests/support/line_db_server.h"

#include "ledger/pg_connection.h"

#include <QDir>
#include <QProcess>

namespace testsupport {

QString PgThrowawayScript() {
    // TESSARO_SOURCE_DIR must be a string literal at compile time, because it is pasted in front
    // of the script's path.
    return QStringLiteral(TESSARO_SOURCE_DIR "/scripts/pg-throwaway");
}

bool PgThrowaway(const QStringList& arguments, QString& out, QString& error) {
    QProcess process;
    process.start(PgThrowawayScript(), arguments);
    // A run succeeds only if the script exits normally with code 0 within 120 s. A timeout, a
    // crash or a non-zero code all count as failure.
    const bool ok = process.waitForFinished(120000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok) {
        // Killing the script makes sure a hung run does not outlive the call. If the script has
        // already ended, the kill does nothing.
        process.kill();
        process.waitForFinished(5000);
    }
    // `out` is filled even on failure, trimmed so a URI or pid carries no trailing newline.
    out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    error = ok ? QString()
               : u"pg-throwaway " + arguments.join(u' ') + u": " +
                     QString::fromUtf8(process.readAllStandardError()).trimmed();
    return ok;
}

// The folder is made absolute once, so every later command names the same folder even if the
// working directory changes.
ThrowawayServer::ThrowawayServer(const QString& dir, bool fast) : dir_(QDir(dir).absolutePath()) {
    QStringList arguments{QStringLiteral("start"), dir_};
    if (fast) {
        arguments.append(QStringLiteral("--fast"));
    }
    // The script's stdout from "start" becomes uri_.
    started_ = PgThrowaway(arguments, uri_, error_);
}

ThrowawayServer::~ThrowawayServer() {
    // The destructor cannot report anything, so a failed stop leaves its text only in error_.
    Command(QStringLiteral("stop"));
}

qint64 ThrowawayServer::Pid() {
    QString out;
    // Output that does not parse gives 0 from toLongLong, the same as a failed command.
    return PgThrowaway({QStringLiteral("pid"), dir_}, out, error_) ? out.toLongLong() : 0;
}

bool ThrowawayServer::Command(const QString& command) {
    QString out;
    return PgThrowaway({command, dir_}, out, error_);
}

namespace {

constexpr std::chrono::seconds kStatementWait{30};

} // namespace

LineConnection::LineConnection(const QString& connectionString) {
    Expected<std::unique_ptr<PgConnection>> made = PgConnection::Make(connectionString);
    if (made) {
        connection_ = std::move(*made);
    } else {
        error_ = made.Error().text;
    }
}

LineConnection::~LineConnection() = default;

bool LineConnection::Open() {
    // connection_ is null when Make refused the connection string; error_ already says why.
    if (connection_ == nullptr) {
        return false;
    }
    const Expected<void> connected = connection_->Connect(QDeadlineTimer(kStatementWait));
    if (!connected) {
        error_ = connected.Error().text;
    }
    return connected.HasValue();
}

bool LineConnection::Exec(const QString& statement) {
    if (connection_ == nullptr) {
        return false;
    }
    const Expected<void> done = connection_->ExecScript(statement, QDeadlineTimer(kStatementWait));
    if (!done) {
        error_ = done.Error().text + QStringLiteral(" (") + statement + u')';
    }
    return done.HasValue();
}

QVariant LineConnection::Value(const QString& statement) {
    if (connection_ == nullptr) {
        return {};
    }
    const Expected<PgResult> result =
        connection_->Exec({statement, {}, {}}, QDeadlineTimer(kStatementWait));
    if (!result) {
        error_ = result.Error().text + QStringLiteral(" (") + statement + u')';
        return {};
    }
    // Having no rows and a SQL NULL both give a null QVariant, the same as a failed statement.
    if (result->Rows() == 0 || result->IsNull(0, 0)) {
        return {};
    }
    return result->Text(0, 0);
}

} // namespace testsupport
