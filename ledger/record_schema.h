// The production record's tables, the same in the bench's SQLite file and in a line's
// PostgreSQL database. docs/production-record.md describes them.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace recordschema {

inline constexpr int kVersion = 1;

// Creates the tables in an empty database or brings an older one up to kVersion. False (with
// the reason) when the database cannot be changed or was made by a newer tool.
bool Ensure(QSqlDatabase& db, QString* problem);

} // namespace recordschema
