// Line mode: several benches share their serial counters and production record in the line's
// PostgreSQL database. It is on when a connection string is given, in this order: the
// environment variable TESSARO_LINE_DB, the runner's --line, the settings key "LineDatabase".
// Without one the bench counts in its topology file and records in its own SQLite file.
#pragma once

#include <QString>

namespace linemode {

inline constexpr const char* kEnvironmentVariable = "TESSARO_LINE_DB";

// The runner's --line (empty: none given).
void SetCommandLineDatabase(const QString& connectionString);
// The line database's connection string; empty when line mode is off.
QString ConnectionString();

} // namespace linemode
