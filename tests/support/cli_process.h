// Runs the headless runner (build/bin/tessaro-kdx-cli) as a child process of a test. The
// child inherits the test's sandbox (working directory, TMPDIR, XDG_CONFIG_HOME,
// TESSARO_SIM_STATE, TESSARO_LIB_DIR) and TESSARO_SIM_BENCH as UseBench set it, with optional
// changes to its environment.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

QString CliProgram();

struct CliResult {
    bool finished = false; // ended by itself within the time allowed
    bool crashed = false;  // ended by a signal
    int exitCode = -1;     // -1 when it did not end normally
    QString out;
    QString err;

    QStringList OutLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// Environment changes: a value of a null QString removes the variable.
using EnvChanges = std::vector<std::pair<QString, QString>>;

QProcessEnvironment CliEnvironment(const EnvChanges& changes);

// Runs the runner with `arguments` to its end (killed after `timeoutMs`).
CliResult RunCli(const QStringList& arguments, int timeoutMs = 60000,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// The same with changes to the inherited environment.
CliResult RunCli(const QStringList& arguments, const EnvChanges& changes, int timeoutMs = 60000);

// Reads the running process's stdout into `out` until `done(out)` holds or `timeoutMs`
// passed; returns `done(out)`.
bool ReadUntil(QProcess& process, QString& out, const std::function<bool(const QString&)>& done,
               int timeoutMs = 30000);

} // namespace testsupport
