/*
 * Turns record rows into CSV bytes. ToCsv writes the header from ColumnNames and then each row
 * from Fields, both through Line, which joins the output of Cell with commas. ColumnNames and
 * Fields must list the same columns in the same order.
 */
#include "ledger/record_csv.h"

namespace recordcsv {

namespace {

// Whether a spreadsheet would take a cell beginning like this for a formula.
bool LooksLikeFormula(const QString& field) {
    if (field.isEmpty()) {
        return false;
    }
    const QChar first = field.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
           first == u'\r';
}

// The apostrophe is added before the quoting check, so it ends up inside any quotes. For example,
// -5, x becomes '-5, x and then "'-5, x" because of the comma. A"b becomes "A""b". An empty field
// is written as nothing.
QByteArray Cell(const QString& field, Cells cells) {
    QByteArray bytes = field.toUtf8();
    if (cells == Cells::kSafe && LooksLikeFormula(field)) {
        bytes.prepend('\'');
    }
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') &&
        !bytes.contains('\n')) {
        return bytes;
    }
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

} // namespace

QStringList ColumnNames() {
    return {QStringLiteral("id"),
            QStringLiteral("time_utc"),
            QStringLiteral("settled_utc"),
            QStringLiteral("bench"),
            QStringLiteral("topology_file"),
            QStringLiteral("position"),
            QStringLiteral("port_name"),
            QStringLiteral("device_path"),
            QStringLiteral("uuid"),
            QStringLiteral("part_family"),
            QStringLiteral("action"),
            QStringLiteral("serial"),
            QStringLiteral("scheme"),
            QStringLiteral("serial_state"),
            QStringLiteral("outcome"),
            QStringLiteral("status_code"),
            QStringLiteral("status_text"),
            QStringLiteral("run_id"),
            QStringLiteral("execution")};
}

QStringList Fields(const RecordRow& row) {
    return {QString::number(row.id),
            row.timeUtc,
            row.settledUtc,
            row.bench,
            row.topologyFile,
            row.attempt.position,
            row.attempt.portName,
            row.attempt.devicePath,
            row.attempt.uuid,
            row.attempt.partFamily,
            row.attempt.action,
            row.serial,
            row.scheme,
            row.serialState,
            row.outcome,
            row.statusCode ? QString::number(*row.statusCode) : QString(),
            row.statusText,
            row.runId,
            row.execution};
}

// Commas go only between fields, so there is no trailing comma, and an empty list gives an empty
// line.
QByteArray Line(const QStringList& fields, Cells cells) {
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += Cell(fields[i], cells);
    }
    return line;
}

// Each line, the header included, ends in CR LF, so the output for no rows is the header line
// alone.
QByteArray ToCsv(const std::vector<RecordRow>& rows, Cells cells) {
    QByteArray csv = Line(ColumnNames(), cells) + "\r\n";
    for (const RecordRow& row : rows) {
        csv += Line(Fields(row), cells) + "\r\n";
    }
    return csv;
}

} // namespace recordcsv
