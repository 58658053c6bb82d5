/*
 * Gives the bench's record file and its bench name. Each comes from its setting when that is
 * non-empty, and otherwise from a default.
 */
#include "ledger/record_location.h"

#include "app/settings_store.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

namespace recordlocation {

QString RecordFile() {
    const QString configured = settingsstore::ReadText(settingsstore::kProductionRecordKey);
    if (!configured.isEmpty()) {
        return configured;
    }
    // The organisation and application the settings use, whatever the program is called.
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // For example, the default is the generic data folder, then kOrganisation, kApplication and
    // kFileName as nested parts.
    return data.absoluteFilePath(QStringLiteral("%1/%2/%3")
                                     .arg(QString::fromLatin1(settingsstore::kOrganisation),
                                          QString::fromLatin1(settingsstore::kApplication),
                                          QString::fromLatin1(kFileName)));
}

QString BenchName() {
    const QString configured = settingsstore::ReadText(settingsstore::kBenchNameKey);
    // Without a configured name, the machine's host name is the bench name.
    return configured.isEmpty() ? QSysInfo::machineHostName() : configured;
}

} // namespace recordlocation
