// Where this bench's production record is kept and what the bench is called in it: settings
// keys "ProductionRecord" (a file path) and "BenchName", with defaults.
#pragma once

#include <QString>

namespace recordlocation {

inline constexpr const char* kFileName = "production-record.sqlite";

// The record file: the "ProductionRecord" setting, else production-record.sqlite in the
// application's data folder ($XDG_DATA_HOME/Kelvane/Tessaro KDX on Linux).
QString RecordFile();
// The bench's name in the record: the "BenchName" setting, else the host name.
QString BenchName();

} // namespace recordlocation
