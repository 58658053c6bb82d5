/*
 * Builds the SQL pieces that insert one reserved attempt row. Columns and Values list the same
 * nineteen columns in matching order, and Bind fills the sixteen named placeholders, leaving the
 * serial to the caller.
 */
#include "ledger/attempt_sql.h"

namespace attemptsql {

QString Columns() {
    return QStringLiteral(
        "time_utc, settled_utc, bench, topology_file, position, port_name, device_path, uuid, "
        "part_family, action, serial, scheme, serial_state, outcome, status_code, status_text, "
        "run_id, execution, process");
}

QString Values(const QString& serial) {
    // A new row starts with settled_utc as empty text and status_code as an integer NULL. The
    // serial expression is spliced in as SQL text by arg, not bound as a value.
    return QStringLiteral(
               ":time, '', :bench, :topology, :position, :port, :path, :uuid, "
               ":family, :action, %1, :scheme, :serialState, :outcome, CAST(NULL AS INTEGER), "
               ":statusText, :run, :execution, :process")
        .arg(serial);
}

QVariant Text(const QString& value) {
    // A null QString becomes an empty one, so the record's text columns get '' rather than NULL; a
    // non-null empty string passes through unchanged.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

void Bind(QSqlQuery& query, const RecordRow& row) {
    query.bindValue(QStringLiteral(":time"), Text(row.timeUtc));
    query.bindValue(QStringLiteral(":bench"), Text(row.bench));
    query.bindValue(QStringLiteral(":topology"), Text(row.topologyFile));
    query.bindValue(QStringLiteral(":position"), Text(row.attempt.position));
    query.bindValue(QStringLiteral(":port"), Text(row.attempt.portName));
    query.bindValue(QStringLiteral(":path"), Text(row.attempt.devicePath));
    query.bindValue(QStringLiteral(":uuid"), Text(row.attempt.uuid));
    query.bindValue(QStringLiteral(":family"), Text(row.attempt.partFamily));
    query.bindValue(QStringLiteral(":action"), Text(row.attempt.action));
    query.bindValue(QStringLiteral(":scheme"), Text(row.scheme));
    query.bindValue(QStringLiteral(":serialState"), Text(row.serialState));
    query.bindValue(QStringLiteral(":outcome"), Text(row.outcome));
    query.bindValue(QStringLiteral(":statusText"), Text(row.statusText));
    query.bindValue(QStringLiteral(":run"), Text(row.runId));
    query.bindValue(QStringLiteral(":execution"), Text(row.execution));
    query.bindValue(QStringLiteral(":process"), Text(row.process));
}

} // namespace attemptsql
