// The production record's tables in the bench's SQLite file. docs/production-record.md
// describes them; the line database's own tables are in line_schema.h.
#pragma once

#include "base/expected.h"

#include <QSqlDatabase>

namespace recordschema {

// 1: attempts. 2: every attempt has the ledger's id and a reason, rows carry what the line
// needs to receive them, and each counter scheme's numbers are accounted for.
inline constexpr int kVersion = 2;

// Creates the tables in an empty file or brings an older one up to kVersion in one
// transaction. A Problem when the file cannot be changed or was made by a newer tool.
Expected<void> Ensure(QSqlDatabase& db);

} // namespace recordschema
