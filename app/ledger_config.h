// Where the serial ledger keeps things, from the settings store, the environment and the
// command line: the bench's record file ("ProductionRecord", else production-record.sqlite in
// the application's data folder), the bench's name ("BenchName", else the host name), the
// line database (line mode is on when a connection string is given, in this order: the
// environment variable TESSARO_LINE_DB, the runner's --line, the settings key "LineDatabase")
// and how long a database may take to answer ("DatabaseTimeoutSeconds", 10 by default).
#pragma once

#include "ledger/ledger_settings.h"

#include <QString>

namespace ledgerconfig {

inline constexpr const char* kLineEnvironmentVariable = "TESSARO_LINE_DB";
inline constexpr const char* kRecordFileName = "production-record.sqlite";

// The runner's --line (empty: none given).
void SetCommandLineDatabase(const QString& connectionString);
// The line database's connection string; empty when line mode is off.
QString LineConnection();
QString RecordFile();
QString BenchName();
// Everything the ledger is opened with.
LedgerSettings Read();

} // namespace ledgerconfig
