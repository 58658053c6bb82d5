// Writing a reserved row of the production record, for whoever writes it: the record itself,
// or the line's counter store in the same statement that takes the number.
#pragma once

#include "ledger/record_row.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace attemptsql {

// The columns a new row is written with, in order.
QString Columns();
// Their values as placeholders, in the same order; `serial` is the expression that gives the
// serial number (":serial", or an expression such as ":prefix || value").
QString Values(const QString& serial);
// Binds every placeholder of Values but the serial's.
void Bind(QSqlQuery& query, const RecordRow& row);

// A null QString binds as SQL NULL; the record's texts are never NULL.
QVariant Text(const QString& value);

} // namespace attemptsql
