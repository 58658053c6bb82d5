/*
 * Turns the sheet's RunRecord and the ledger's state into the runner's output and exit code.
 * ReportRunEnd prints the run summary, the hubs a once run did not attempt and the counter-write
 * failures. WaitForRecord blocks on the ledger up to its configured deadline and explains any rows
 * still missing. ReportCounters prints the run's and today's counts. Lines on stdout are flushed
 * at once, so they keep their order relative to PrintProblem's lines on stderr.
 */
#include "cli/run_report.h"

#include "app/sheet.h"
#include "cli/exit_code.h"
#include "cli/problem.h"
#include "pages/counters_text.h"

#include <cstdio>

namespace cli {

namespace {

constexpr const char* kRunEnded = "Run ended: %1 hub(s) succeeded, %2 failed, %3 not prepared";
constexpr const char* kNotAttempted = "hub(s) not attempted: %1";
constexpr const char* kCounters = "Counters (%1): this run %2; today %3";
constexpr const char* kCounts = "%1 passed, %2 failed, yield %3, %4 serial number(s) used";
constexpr const char* kNoCounters = "Counters: no production record available";
constexpr const char* kCountersNotStored = "%1 serial counter(s) could not be stored";
constexpr const char* kRecordBehind =
    "the production record could not be written (%1): rows of %2 are not in it";
constexpr const char* kRecordPausedDuringRun =
    "the production record could not be written for a while during the run";

// The hubs selected for an operation at START that got no final report.
QStringList HubsNotAttempted(const RunRecord& run) {
    // Holds the topology names of hubs with no attempt. Example: three selected hubs with boards
    // A, B and an empty board, where only A was attempted, give the second and third hubs'
    // topology names.
    QStringList hubs;
    for (const SelectedHub& hub : run.selectedHubs) {
        if (hub.board.isEmpty() || !run.attemptedBoards.contains(hub.board)) {
            hubs.push_back(hub.topology);
        }
    }
    return hubs;
}

QString CountsLine(const OutcomeCounts& counts) {
    return QString::fromLatin1(kCounts)
        .arg(counts.passed)
        .arg(counts.failed)
        .arg(counterstext::YieldText(counts))
        .arg(counts.serialsUsed);
}

} // namespace

void ReportCounters(const std::optional<ProductionCounters>& counters) {
    // Without counters a single fixed line replaces both count lists.
    const QString line = counters ? QString::fromLatin1(kCounters).arg(counters->recordName,
                                                                       CountsLine(counters->run),
                                                                       CountsLine(counters->today))
                                  : QString::fromLatin1(kNoCounters);
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

void ReportCounterWriteFailures(const RunRecord& run) {
    if (run.counterWriteFailures > 0) {
        PrintProblem(QString::fromLatin1(kCountersNotStored).arg(run.counterWriteFailures));
    }
}

bool WaitForRecord(CSheet& sheet) {
    SerialLedger& ledger = sheet.Ledger();
    // Blocks for at most the ledger's configured deadline.
    const bool written = ledger.WaitForRecord(ledger.Settings().deadline);
    if (!written) {
        const LedgerState& state = ledger.State();
        // Names the pause reason, or "no answer" when none is recorded, and the rows still
        // waiting, or "this run" when that list is empty.
        PrintProblem(QString::fromLatin1(kRecordBehind)
                         .arg(state.recordPaused.isEmpty() ? QStringLiteral("no answer")
                                                           : state.recordPaused,
                              state.recordWaiting.isEmpty()
                                  ? QStringLiteral("this run")
                                  : state.recordWaiting.join(QStringLiteral(", "))));
    } else if (sheet.LastRun().recordPaused) {
        PrintProblem(QString::fromLatin1(kRecordPausedDuringRun));
    }
    return written;
}

int ReportRunEnd(const RunRecord& run, bool automated) {
    // An automated run leaves this list empty, so not-attempted hubs never fail it.
    const QStringList notAttempted = automated ? QStringList() : HubsNotAttempted(run);
    // A single cause is enough: 3 successes with no failures still give kExitFailed if one
    // selected hub was not attempted.
    const bool failed = run.endResult == hubabi::kRunSomeFailed || run.hubFailures > 0 ||
                        run.preparationFailures > 0 || run.counterWriteFailures > 0 ||
                        !notAttempted.isEmpty();
    const QString ended = QString::fromLatin1(kRunEnded)
                              .arg(run.hubSuccesses)
                              .arg(run.hubFailures)
                              .arg(run.preparationFailures);
    // Flushed before any problem line, so the summary comes first when both streams go to one
    // terminal.
    std::printf("%s\n", qUtf8Printable(ended));
    std::fflush(stdout);
    if (!notAttempted.isEmpty()) {
        PrintProblem(QString::fromLatin1(kNotAttempted).arg(notAttempted.join(u", ")));
    }
    ReportCounterWriteFailures(run);
    return failed ? kExitFailed : kExitOk;
}

} // namespace cli
