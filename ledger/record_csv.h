// The production record as CSV: UTF-8, a header line, one line per attempt, fields quoted as
// RFC 4180 says (a field holding a comma, a quote or a line break is put in quotes, its quotes
// doubled), lines ending in CR LF.
#pragma once

#include "ledger/record_row.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>

#include <vector>

namespace recordcsv {

// The header line's names, in column order.
QStringList ColumnNames();
// One row's fields, in column order.
QStringList Fields(const RecordRow& row);
// The header and every row.
QByteArray ToCsv(const std::vector<RecordRow>& rows);
// One CSV line (without its line end) from fields.
QByteArray Line(const QStringList& fields);

} // namespace recordcsv
