#include "ledger/record_schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace recordschema {

namespace {

bool IsPostgres(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL");
}

QStringList Version1(bool postgres) {
    const QString id = postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    return {
        QStringLiteral("CREATE TABLE attempts ("
                       "id %1,"
                       "time_utc TEXT NOT NULL,"
                       "settled_utc TEXT NOT NULL DEFAULT '',"
                       "bench TEXT NOT NULL,"
                       "topology_file TEXT NOT NULL,"
                       "position TEXT NOT NULL,"
                       "port_name TEXT NOT NULL,"
                       "device_path TEXT NOT NULL,"
                       "uuid TEXT NOT NULL,"
                       "part_family TEXT NOT NULL,"
                       "action TEXT NOT NULL,"
                       "serial TEXT NOT NULL,"
                       "scheme TEXT NOT NULL,"
                       "serial_state TEXT NOT NULL,"
                       "outcome TEXT NOT NULL,"
                       "status_code INTEGER,"
                       "status_text TEXT NOT NULL,"
                       "run_id TEXT NOT NULL,"
                       "execution TEXT NOT NULL,"
                       "process TEXT NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE INDEX attempts_by_time ON attempts (time_utc)"),
        QStringLiteral("CREATE INDEX attempts_by_run ON attempts (run_id)"),
        QStringLiteral("CREATE INDEX attempts_reserved ON attempts (bench, outcome)"),
        // A number of a counter scheme is on one board at most.
        QStringLiteral("CREATE UNIQUE INDEX attempts_serial_once ON attempts (scheme, serial) "
                       "WHERE serial_state = 'programmed' AND scheme <> ''"),
    };
}

bool Exec(QSqlQuery& query, const QString& statement, QString* problem) {
    if (query.exec(statement)) {
        return true;
    }
    *problem = query.lastError().text();
    return false;
}

} // namespace

bool Ensure(QSqlDatabase& db, QString* problem) {
    QSqlQuery query(db);
    if (!Exec(query,
              QStringLiteral("CREATE TABLE IF NOT EXISTS record_schema (version INTEGER NOT NULL)"),
              problem)) {
        return false;
    }
    if (!Exec(query, QStringLiteral("SELECT MAX(version) FROM record_schema"), problem)) {
        return false;
    }
    const int version = query.next() && !query.value(0).isNull() ? query.value(0).toInt() : 0;
    if (version > kVersion) {
        *problem = QStringLiteral("the record was made by a newer tool (schema %1, this tool "
                                  "knows %2)")
                       .arg(version)
                       .arg(kVersion);
        return false;
    }
    if (version == kVersion) {
        return true;
    }
    // Each step of the way in one transaction, so a database is never left half changed.
    if (!db.transaction()) {
        *problem = db.lastError().text();
        return false;
    }
    QStringList steps = Version1(IsPostgres(db));
    steps << QStringLiteral("INSERT INTO record_schema (version) VALUES (%1)").arg(kVersion);
    for (const QString& step : steps) {
        if (!Exec(query, step, problem)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *problem = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace recordschema
