/*
 * Creates or upgrades the line database's tables, and derives each serial scheme's sequence name
 * and advisory-lock key from a SHA-256 of the scheme's UTF-8 name. Ensure works in one transaction
 * under a fixed advisory lock. It runs the script of every version above the one record_schema
 * holds, stamps kVersion and commits. A failure before COMMIT issues ROLLBACK, so no partial
 * upgrade is kept. SequenceOf builds the same name the version 2 script builds in SQL, so both
 * address the same sequence.
 */
#include "ledger/line_schema.h"

#include "ledger/pg_connection.h"

#include <QCryptographicHash>
#include <QStringList>

namespace lineschema {

namespace {

// The advisory lock benches of a line take while they check or change the tables.
constexpr qint64 kSchemaLock = 0x7E55A20;

// The partial unique index lets a scheme's serial stand as programmed on at most one row; rows in
// other states, or without a scheme, may repeat it.
const char* const kVersion1 = R"SQL(
CREATE TABLE attempts (
    id BIGSERIAL PRIMARY KEY,
    time_utc TEXT NOT NULL,
    settled_utc TEXT NOT NULL DEFAULT '',
    bench TEXT NOT NULL,
    topology_file TEXT NOT NULL,
    position TEXT NOT NULL,
    port_name TEXT NOT NULL,
    device_path TEXT NOT NULL,
    uuid TEXT NOT NULL,
    part_family TEXT NOT NULL,
    action TEXT NOT NULL,
    serial TEXT NOT NULL,
    scheme TEXT NOT NULL,
    serial_state TEXT NOT NULL,
    outcome TEXT NOT NULL,
    status_code INTEGER,
    status_text TEXT NOT NULL,
    run_id TEXT NOT NULL,
    execution TEXT NOT NULL,
    process TEXT NOT NULL);
CREATE INDEX attempts_by_time ON attempts (time_utc);
CREATE INDEX attempts_by_run ON attempts (run_id);
CREATE INDEX attempts_reserved ON attempts (bench, outcome);
CREATE UNIQUE INDEX attempts_serial_once ON attempts (scheme, serial)
    WHERE serial_state = 'programmed' AND scheme <> '';
CREATE TABLE serial_counters (
    scheme TEXT PRIMARY KEY,
    prefix TEXT NOT NULL,
    hex INTEGER NOT NULL,
    start_value TEXT NOT NULL,
    max_value TEXT NOT NULL,
    increment INTEGER NOT NULL,
    base_value TEXT NOT NULL,
    created_utc TEXT NOT NULL,
    created_by TEXT NOT NULL);
CREATE TABLE serial_pool (
    id BIGSERIAL PRIMARY KEY,
    scheme TEXT NOT NULL REFERENCES serial_counters (scheme),
    value TEXT NOT NULL,
    given_back_utc TEXT NOT NULL,
    given_back_by TEXT NOT NULL,
    UNIQUE (scheme, value));
)SQL";

// Numbers a version 1 line handed out have no index: the accounting starts where the
// counters stand at the upgrade.
const char* const kVersion2 = R"SQL(
ALTER TABLE attempts ADD COLUMN attempt_id TEXT NOT NULL DEFAULT '';
ALTER TABLE attempts ADD COLUMN reason TEXT NOT NULL DEFAULT '';
ALTER TABLE attempts ADD COLUMN serial_index BIGINT;
CREATE UNIQUE INDEX attempts_by_attempt ON attempts (attempt_id) WHERE attempt_id <> '';
CREATE INDEX attempts_by_index ON attempts (scheme, serial_index);
ALTER TABLE serial_counters ADD COLUMN accounted_from BIGINT NOT NULL DEFAULT 0;
ALTER TABLE serial_counters ADD COLUMN checked_through BIGINT NOT NULL DEFAULT 0;
ALTER TABLE serial_pool ADD COLUMN serial TEXT;
ALTER TABLE serial_pool ADD COLUMN serial_index BIGINT;
UPDATE serial_pool p SET serial = c.prefix || p.value FROM serial_counters c
    WHERE c.scheme = p.scheme;
ALTER TABLE serial_pool ALTER COLUMN serial SET NOT NULL;
ALTER TABLE serial_pool DROP CONSTRAINT IF EXISTS serial_pool_scheme_value_key;
ALTER TABLE serial_pool ALTER COLUMN value SET DEFAULT '';
CREATE UNIQUE INDEX serial_pool_once ON serial_pool (scheme, serial);
CREATE TABLE serial_gaps (
    id BIGSERIAL PRIMARY KEY,
    scheme TEXT NOT NULL REFERENCES serial_counters (scheme),
    first_index BIGINT NOT NULL,
    end_index BIGINT NOT NULL,
    first_value TEXT NOT NULL,
    end_value TEXT NOT NULL,
    reason TEXT NOT NULL,
    time_utc TEXT NOT NULL,
    bench TEXT NOT NULL);
DO $$
DECLARE
    counter record;
    next_index bigint;
BEGIN
    FOR counter IN SELECT scheme FROM serial_counters LOOP
        EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END '
                       'FROM %I', 'serial_index_' ||
                       left(encode(sha256(convert_to(counter.scheme, 'UTF8')), 'hex'), 24))
            INTO next_index;
        UPDATE serial_counters SET accounted_from = next_index, checked_through = next_index
            WHERE scheme = counter.scheme;
    END LOOP;
END $$;
)SQL";

} // namespace

// Lowercase hex of the digest, cut to 24 characters, gives any scheme name a fixed-length, valid
// identifier. It must stay equal to the version 2 script's left(encode(sha256(...), 'hex'), 24).
QString SequenceOf(const QString& scheme) {
    const QByteArray digest =
        QCryptographicHash::hash(scheme.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("serial_index_") + QString::fromLatin1(digest.left(24));
}

// The first eight digest bytes, first byte highest, form the 64-bit key that advisory locks take.
qint64 LockOf(const QString& scheme) {
    const QByteArray digest = QCryptographicHash::hash(scheme.toUtf8(), QCryptographicHash::Sha256);
    qint64 key = 0;
    for (int i = 0; i < 8; ++i) {
        key = (key << 8) | static_cast<unsigned char>(digest[i]);
    }
    return key;
}

// BEGIN, the lock and the version query go out in one pipeline, so the lock is held before the
// version is read. A bench starting alongside waits at the lock, then finds the version current
// and changes nothing.
Expected<void> Ensure(PgConnection& connection, QDeadlineTimer deadline) {
    Expected<std::vector<PgResult>> begun = connection.Pipeline(
        {{QStringLiteral("BEGIN"), {}, {}},
         {QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock), {}, {}},
         {QStringLiteral("CREATE TABLE IF NOT EXISTS record_schema (version INTEGER NOT NULL)"),
          {},
          {}},
         {QStringLiteral("SELECT MAX(version) FROM record_schema"), {}, {}}},
        deadline);
    // The transaction may still be open; its ROLLBACK's own result is ignored so the first problem
    // is reported.
    if (!begun) {
        static_cast<void>(connection.ExecScript(QStringLiteral("ROLLBACK"), deadline));
        return begun.Error();
    }
    const PgResult& max = begun->back();
    // MAX over an empty table returns one NULL row, read as version 0, so both scripts run. A
    // version 1 database runs only the second.
    const int version = max.Rows() > 0 && !max.IsNull(0, 0) ? static_cast<int>(max.Int(0, 0)) : 0;
    // Ending the transaction here also releases the advisory lock before the problem is returned.
    const auto rollback = [&](const Problem& problem) -> Expected<void> {
        static_cast<void>(connection.ExecScript(QStringLiteral("ROLLBACK"), deadline));
        return problem;
    };
    if (version > kVersion) {
        return rollback(Problem::Failed(
            QStringLiteral("the line database was made by a newer tool (schema %1, this tool "
                           "knows %2)")
                .arg(version)
                .arg(kVersion)));
    }
    // The scripts join in version order, so version 1's tables exist before version 2 alters them.
    QString steps;
    if (version < 1) {
        steps += QString::fromLatin1(kVersion1);
    }
    if (version < 2) {
        steps += QString::fromLatin1(kVersion2);
    }
    // DELETE then INSERT leaves exactly one version row.
    if (!steps.isEmpty()) {
        steps += QStringLiteral("DELETE FROM record_schema; INSERT INTO record_schema (version) "
                                "VALUES (%1);")
                     .arg(kVersion);
        if (Expected<void> changed = connection.ExecScript(steps, deadline); !changed) {
            return rollback(changed.Error());
        }
    }
    // COMMIT releases the lock; with no script run, the transaction may still have created
    // record_schema.
    return connection.ExecScript(QStringLiteral("COMMIT"), deadline);
}

} // namespace lineschema
