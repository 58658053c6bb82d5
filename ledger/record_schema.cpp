#include "ledger/record_schema.h"

#include "ledger/sql_transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace recordschema {

namespace {

// The advisory lock benches of a line take while they check or create the tables.
constexpr qint64 kLockKey = 0x7E55A20;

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

// The line database's own tables: a counter per serial scheme that every bench of the line
// draws from (the value it started from; a sequence per scheme counts the numbers handed out
// since), and the numbers given back after failed boards, used again first.
QStringList LineVersion1() {
    return {
        QStringLiteral("CREATE TABLE serial_counters ("
                       "scheme TEXT PRIMARY KEY,"
                       "prefix TEXT NOT NULL,"
                       "hex INTEGER NOT NULL,"
                       "start_value TEXT NOT NULL,"
                       "max_value TEXT NOT NULL,"
                       "increment INTEGER NOT NULL,"
                       "base_value TEXT NOT NULL,"
                       "created_utc TEXT NOT NULL,"
                       "created_by TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE serial_pool ("
                       "id BIGSERIAL PRIMARY KEY,"
                       "scheme TEXT NOT NULL REFERENCES serial_counters (scheme),"
                       "value TEXT NOT NULL,"
                       "given_back_utc TEXT NOT NULL,"
                       "given_back_by TEXT NOT NULL,"
                       "UNIQUE (scheme, value))"),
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
    const bool postgres = IsPostgres(db);
    // One transaction for the whole check and every step, so a database is never left half
    // changed; on the line, benches that start together take turns.
    SqlTransaction transaction(db);
    if (!transaction.Begin(kLockKey, problem)) {
        return false;
    }
    QSqlQuery query(db);
    if (!Exec(query,
              QStringLiteral("CREATE TABLE IF NOT EXISTS record_schema (version INTEGER NOT NULL)"),
              problem) ||
        !Exec(query, QStringLiteral("SELECT MAX(version) FROM record_schema"), problem)) {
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
    if (version < kVersion) {
        QStringList steps = Version1(postgres);
        if (postgres) {
            steps << LineVersion1();
        }
        steps << QStringLiteral("INSERT INTO record_schema (version) VALUES (%1)").arg(kVersion);
        for (const QString& step : steps) {
            if (!Exec(query, step, problem)) {
                return false;
            }
        }
    }
    return transaction.Commit(problem);
}

} // namespace recordschema
