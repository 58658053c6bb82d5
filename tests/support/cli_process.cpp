/*
 * Runs the tessaro-kdx-cli binary from the build directory as a child process. Its environment is
 * the system environment with the caller's additions and removals. It collects the exit code,
 * crash status and both output streams, killing the process after a timeout. ReadUntil instead
 * polls a process the test started itself, reading standard output until a predicate on the text
 * collected so far holds.
 */
#include "tests/support/cli_process.h"

#include <QDeadlineTimer>

#include <cstdio>

namespace testsupport {

QString CliProgram() {
    return QStringLiteral(TESSARO_BIN_DIR "/tessaro-kdx-cli");
}

// A null value removes the variable; an empty but non-null value sets it to empty text.
QProcessEnvironment CliEnvironment(const EnvChanges& changes) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : changes) {
        if (value.isNull()) {
            env.remove(name);
        } else {
            env.insert(name, value);
        }
    }
    return env;
}

CliResult RunCli(const QStringList& arguments, int timeoutMs,
                 const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(CliProgram(), arguments);
    CliResult result;
    // If the program never starts, only err is filled and the other fields keep their defaults.
    if (!process.waitForStarted(10000)) {
        result.err = process.errorString();
        return result;
    }
    // On timeout the process is killed and awaited, so the exit status and output read below come
    // from a process that has ended.
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    // A process killed after a timeout is not reported here, only one that ended by a signal on
    // its own.
    if (result.finished && result.crashed) {
        // Whatever the test then checks, the reason (a sanitizer's report) is in its output.
        std::fprintf(stderr, "tessaro-kdx-cli %s ended by a signal; its error output:\n%s\n",
                     qUtf8Printable(arguments.join(u' ')), qUtf8Printable(result.err));
    }
    return result;
}

CliResult RunCli(const QStringList& arguments, const EnvChanges& changes, int timeoutMs) {
    return RunCli(arguments, timeoutMs, CliEnvironment(changes));
}

// Checks done before each wait of at most 50 ms. At the deadline or once the process has stopped,
// it drains the remaining output and returns done's final answer.
bool ReadUntil(QProcess& process, QString& out, const std::function<bool(const QString&)>& done,
               int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done(out)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) {
            out += QString::fromUtf8(process.readAllStandardOutput());
            return done(out);
        }
        process.waitForReadyRead(50);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    return true;
}

} // namespace testsupport
