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
inline constexpr const char* kGivenBack = "given back";    // the next attempt gets it
inline constexpr const char* kSkipped = "skipped";         // never used again
inline constexpr const char* kInterrupted = "interrupted"; // may be on a board: never reused
inline constexpr const char* kNotUsed = "not used";        // a UUID's serial the board did not take
} // namespace serialstate

struct RecordRow {
    qint64 id = -1;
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
    QString runId;
    QString execution; // "once" or "automated"
    QString process;   // the tool process that wrote it: host/boot/pid
};
