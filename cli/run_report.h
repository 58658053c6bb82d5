// What the runner says about a programming run and the exit code it makes of it.
#pragma once

struct RunRecord;

namespace cli {

// After a run that ended: the "Run ended: ..." line, the hubs a once run passed by, the
// serial counters not stored; returns kExitOk or kExitFailed.
int ReportRunEnd(const RunRecord& run, bool automated);
// The serial counters that could not be stored, if any (also when the run did not start).
void ReportCounterWriteFailures(const RunRecord& run);

} // namespace cli
