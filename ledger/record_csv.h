// The production record as CSV: UTF-8, a header line, one line per attempt, fields quoted as
// RFC 4180 says (a field holding a comma, a quote or a line break is put in quotes, its quotes
// doubled), lines ending in CR LF.
//
// People open the export in a spreadsheet, which runs a cell beginning with =, +, -, @, tab or
// carriage return as a formula. Labels, bench names and serial numbers are typed by people, so
// the safe form writes such a cell with a leading apostrophe (shown as text, not run); the raw
// form keeps every field exactly as recorded, for programs.
#pragma once

#include "ledger/record_row.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>

#include <vector>

namespace recordcsv {

enum class Cells {
    kSafe, // a cell that a spreadsheet would run as a formula gets a leading apostrophe
    kRaw,  // every field as recorded
};

// The header line's names, in column order.
QStringList ColumnNames();
// One row's fields, in column order.
QStringList Fields(const RecordRow& row);
// The header and every row.
QByteArray ToCsv(const std::vector<RecordRow>& rows, Cells cells = Cells::kSafe);
// One CSV line (without its line end) from fields.
QByteArray Line(const QStringList& fields, Cells cells = Cells::kSafe);

} // namespace recordcsv
