/*
 * Chooses the line database's connection string: a non-blank environment variable first, then the
 * trimmed --line value, then the stored setting.
 */
#include "ledger/line_mode.h"

#include "app/settings_store.h"

namespace linemode {

namespace {

QString& CommandLineDatabase() {
    static QString value;
    return value;
}

} // namespace

void SetCommandLineDatabase(const QString& connectionString) {
    CommandLineDatabase() = connectionString.trimmed();
}

QString ConnectionString() {
    const QString environment = qEnvironmentVariable(kEnvironmentVariable).trimmed();
    if (!environment.isEmpty()) {
        return environment;
    }
    // An empty --line value counts as none given, so the setting is read.
    if (!CommandLineDatabase().isEmpty()) {
        return CommandLineDatabase();
    }
    return settingsstore::ReadText(settingsstore::kLineDatabaseKey);
}

} // namespace linemode
