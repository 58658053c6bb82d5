#include "ledger/record_schema.h"

#include "ledger/sql_error_text.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace recordschema {

namespace {

const QStringList kVersion1 = {
    QStringLiteral("CREATE TABLE attempts ("
                   "id INTEGER PRIMARY KEY AUTOINCREMENT,"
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
                   "process TEXT NOT NULL)"),
    QStringLiteral("CREATE INDEX attempts_by_time ON attempts (time_utc)"),
    QStringLiteral("CREATE INDEX attempts_by_run ON attempts (run_id)"),
    QStringLiteral("CREATE INDEX attempts_reserved ON attempts (bench, outcome)"),
    // A number of a counter scheme is on one board at most.
    QStringLiteral("CREATE UNIQUE INDEX attempts_serial_once ON attempts (scheme, serial) "
                   "WHERE serial_state = 'programmed' AND scheme <> ''"),
};

const QStringList kVersion2 = {
    QStringLiteral("ALTER TABLE attempts ADD COLUMN attempt_id TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE attempts ADD COLUMN reason TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE attempts ADD COLUMN serial_index INTEGER"),
    // Rows whose number came from a line database are sent there; `version` counts the row's
    // changes, `forwarded_version` the last one the line has.
    QStringLiteral("ALTER TABLE attempts ADD COLUMN line TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE attempts ADD COLUMN version INTEGER NOT NULL DEFAULT 1"),
    QStringLiteral("ALTER TABLE attempts ADD COLUMN forwarded_version INTEGER NOT NULL DEFAULT 0"),
    QStringLiteral("CREATE UNIQUE INDEX attempts_by_attempt ON attempts (attempt_id) "
                   "WHERE attempt_id <> ''"),
    QStringLiteral("CREATE INDEX attempts_by_serial ON attempts (scheme, serial)"),
    QStringLiteral("CREATE INDEX attempts_to_forward ON attempts (line, forwarded_version, "
                   "version) WHERE line <> ''"),
    // Each counter scheme the bench counts in a topology file: the first number the record
    // saw and the counter after the last number it recorded. Every number in between has a
    // row or lies in a gap.
    QStringLiteral("CREATE TABLE serial_schemes ("
                   "scheme TEXT PRIMARY KEY,"
                   "first_value TEXT NOT NULL,"
                   "next_value TEXT NOT NULL,"
                   "created_utc TEXT NOT NULL)"),
    // Numbers handed out without a row of their own, with the reason: from first_value up to
    // (not including) end_value.
    QStringLiteral("CREATE TABLE serial_gaps ("
                   "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   "scheme TEXT NOT NULL,"
                   "first_value TEXT NOT NULL,"
                   "end_value TEXT NOT NULL,"
                   "reason TEXT NOT NULL,"
                   "time_utc TEXT NOT NULL,"
                   "bench TEXT NOT NULL)"),
};

Expected<void> Exec(QSqlQuery& query, const QString& statement) {
    if (query.exec(statement)) {
        return {};
    }
    return Problem::Failed(SqlErrorText(query.lastError()));
}

} // namespace

Expected<void> Ensure(QSqlDatabase& db) {
    QSqlQuery query(db);
    // One transaction for the whole check and every step, so a file is never left half
    // changed; BEGIN IMMEDIATE makes a second copy of the tool wait its turn.
    if (Expected<void> begun = Exec(query, QStringLiteral("BEGIN IMMEDIATE")); !begun) {
        return begun;
    }
    const auto fail = [&](Expected<void> failed) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return failed;
    };
    Expected<void> step =
        Exec(query,
             QStringLiteral("CREATE TABLE IF NOT EXISTS record_schema (version INTEGER NOT NULL)"));
    if (step) {
        step = Exec(query, QStringLiteral("SELECT MAX(version) FROM record_schema"));
    }
    if (!step) {
        return fail(step);
    }
    const int version = query.next() && !query.value(0).isNull() ? query.value(0).toInt() : 0;
    query.finish();
    if (version > kVersion) {
        return fail(Problem::Failed(
            QStringLiteral("the record was made by a newer tool (schema %1, this tool knows %2)")
                .arg(version)
                .arg(kVersion)));
    }
    QStringList steps;
    if (version < 1) {
        steps << kVersion1;
    }
    if (version < 2) {
        steps << kVersion2;
    }
    if (!steps.isEmpty()) {
        steps << QStringLiteral("DELETE FROM record_schema")
              << QStringLiteral("INSERT INTO record_schema (version) VALUES (%1)").arg(kVersion);
    }
    for (const QString& statement : steps) {
        if (Expected<void> done = Exec(query, statement); !done) {
            return fail(done);
        }
    }
    if (Expected<void> committed = Exec(query, QStringLiteral("COMMIT")); !committed) {
        return fail(committed);
    }
    return {};
}

} // namespace recordschema
