#include "app/ledger_config.h"

#include "app/settings_store.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

namespace ledgerconfig {

namespace {

QString& CommandLineDatabase() {
    static QString value;
    return value;
}

constexpr int kLongestDeadlineSeconds = 600;

} // namespace

void SetCommandLineDatabase(const QString& connectionString) {
    CommandLineDatabase() = connectionString.trimmed();
}

QString LineConnection() {
    const QString environment = qEnvironmentVariable(kLineEnvironmentVariable).trimmed();
    if (!environment.isEmpty()) {
        return environment;
    }
    if (!CommandLineDatabase().isEmpty()) {
        return CommandLineDatabase();
    }
    return settingsstore::ReadText(settingsstore::kLineDatabaseKey);
}

QString RecordFile() {
    const QString configured = settingsstore::ReadText(settingsstore::kProductionRecordKey);
    if (!configured.isEmpty()) {
        return configured;
    }
    // The organisation and application the settings use, whatever the program is called.
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return data.absoluteFilePath(QStringLiteral("%1/%2/%3")
                                     .arg(QString::fromLatin1(settingsstore::kOrganisation),
                                          QString::fromLatin1(settingsstore::kApplication),
                                          QString::fromLatin1(kRecordFileName)));
}

QString BenchName() {
    const QString configured = settingsstore::ReadText(settingsstore::kBenchNameKey);
    return configured.isEmpty() ? QSysInfo::machineHostName() : configured;
}

LedgerSettings Read() {
    LedgerSettings settings;
    settings.recordFile = RecordFile();
    settings.bench = BenchName();
    settings.lineConnection = LineConnection();
    bool ok = false;
    const int seconds = settingsstore::ReadText(settingsstore::kDatabaseTimeoutKey).toInt(&ok);
    if (ok && seconds > 0) {
        settings.deadline = std::chrono::seconds(std::min(seconds, kLongestDeadlineSeconds));
    }
    return settings;
}

} // namespace ledgerconfig
