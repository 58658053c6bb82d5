// Checks on what a run left behind: the simulated bench's own programming record, and the
// tool's production record held against it.
#pragma once

#include "ledger/record_row.h"
#include "tests/support/sim_bench.h"

#include <QStringList>

#include <vector>

namespace testsupport {

// A hub took the block it was given: programmed, or programmed and verified.
bool AcceptedSerial(const ProgrammingRecordLine& line);
// The serial numbers that more than one accepting hub took.
QStringList RepeatedSerials(const std::vector<ProgrammingRecordLine>& lines);
// The serial numbers of the accepting hubs, in record order.
QStringList AcceptedSerials(const std::vector<ProgrammingRecordLine>& lines);

// Every row of this sandbox's production record (yesterday to tomorrow, every bench); the test
// fails when it cannot be read.
std::vector<RecordRow> RecordRows();
// Every attempt the bench made has its row: the same board (UUID), serial and final status.
// A row the tool could not settle (interrupted) matches by board and serial alone.
void ExpectEveryBenchAttemptRecorded(const std::vector<ProgrammingRecordLine>& bench,
                                     const std::vector<RecordRow>& rows);
// Serial numbers the record has as programmed on more than one row.
QStringList SerialsProgrammedTwice(const std::vector<RecordRow>& rows);

} // namespace testsupport
