// What the runner says about a programming run and the exit code it makes of it.
#pragma once

#include "ledger/production_counters.h"

#include <optional>

class CSheet;
struct RunRecord;

namespace cli {

// After a run that ended: the "Run ended: ..." line, the hubs a once run passed by, the
// serial counters not stored; returns kExitOk or kExitFailed.
int ReportRunEnd(const RunRecord& run, bool automated);
// The production counters of the run and of today at this bench.
void ReportCounters(const std::optional<ProductionCounters>& counters);
// The serial counters that could not be stored, if any (also when the run did not start).
void ReportCounterWriteFailures(const RunRecord& run);
// Waits until the production record has every row of the run and the counters are read
// after them; false (said on stderr) when rows still wait for the record.
bool WaitForRecord(CSheet& sheet);

} // namespace cli
