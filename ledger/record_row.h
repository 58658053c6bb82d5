// One row of the production record: one attempt of a hub in a run.
#pragma once

#include "ledger/attempt_info.h"

#include <QString>

#include <optional>

// What became of an attempt.
namespace outcome {
inline constexpr const char* kReserved = "reserved";        // prepared, no final status yet
inline constexpr const char* kPassed = "passed";            // a final success status
inline constexpr const char* kFailed = "failed";            // a final failure status
inline constexpr const char* kSkipped = "skipped";          // the board left, or the run ended
inline constexpr const char* kNotPrepared = "not prepared"; // the preparation failed
inline constexpr const char* kInterrupted = "interrupted";  // the tool ended in between
} // namespace outcome

// What became of the attempt's serial number (empty when it had none).
namespace serialstate {
inline constexpr const char* kReserved = "reserved";       // handed out, not settled
inline constexpr const char* kProgrammed = "programmed";   // on the board
inline constexpr const char* kQuarantined = "quarantined"; // writing began and the board failed:
                                                           // it may hold it, never reused
inline constexpr const char* kGivenBack = "given back";    // never reached the board: the next
                                                           // attempt gets it
inline constexpr const char* kSkipped = "skipped";         // never used again
inline constexpr const char* kInterrupted = "interrupted"; // may be on a board: never reused
inline constexpr const char* kNotUsed = "not used";        // a UUID's serial the board did not take
} // namespace serialstate

// Why a number was skipped or an attempt ended without a final status (the record's reason
// column; empty otherwise).
namespace skipreason {
inline constexpr const char* kBoardLeft = "the board left before its final status";
inline constexpr const char* kRunEnded = "the run ended before the board's final status";
inline constexpr const char* kStopped = "STOP before the board was prepared";
inline constexpr const char* kGiveBackFailed = "the counter could not be stepped back";
inline constexpr const char* kProcessKilled = "the tool ended before the attempt was settled";
inline constexpr const char* kNotRecorded =
    "handed out from the topology file without a row (the tool ended in between, or another "
    "copy of the tool uses the file)";
inline constexpr const char* kNeverHandedOut =
    "never handed out (the line database restarted, or a hand-out did not finish)";
} // namespace skipreason

struct RecordRow {
    qint64 id = -1;
    QString attemptId;  // the ledger's id of the attempt, the same in the bench's record and on
                        // the line
    QString timeUtc;    // when the attempt was reserved, ISO 8601 UTC with milliseconds
    QString settledUtc; // when it was settled; empty while reserved
    QString bench;
    QString topologyFile;
    AttemptInfo attempt;
    QString serial;      // empty when none
    QString scheme;      // the counter scheme the serial came from; empty for other serials
    QString serialState; // serialstate::..., empty without a serial
    QString outcome;     // outcome::...
    std::optional<int> statusCode; // the final hub status
    QString statusText;
    QString reason;                    // skipreason::... or another why
    std::optional<qint64> serialIndex; // a line number's index from its scheme's base
    QString runId;
    QString execution; // "once" or "automated"
    QString process;   // the tool process that wrote it: host/boot/pid
    QString line;      // the line database that handed the number out; empty on a single bench
};

// What settling an attempt changes in its row.
struct RowSettlement {
    QString attemptId;
    QString settledUtc;
    QString outcome;
    QString serialState;
    std::optional<int> statusCode;
    QString statusText;
    QString reason;
    // A number handed out while the line did not answer becomes known later; empty keeps it.
    QString serial;
};
