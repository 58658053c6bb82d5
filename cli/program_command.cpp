/*
 * Implements program. ReadArguments takes the file, --automated and --timeout. Execute starts a
 * session, loads the topology file, picks once or automated mode, enters the programmer page and
 * presses START. A RunWaiter then handles events until the run ends, is stopped by the timeout or
 * an interrupt, or gives up. The outcome and the run record decide the exit code.
 */
#include "cli/program_command.h"

#include "cli/exit_code.h"
#include "cli/interrupt_notifier.h"
#include "cli/problem.h"
#include "cli/run_report.h"
#include "cli/run_waiter.h"
#include "cli/session.h"
#include "cli/topology_file_problem.h"

#include <optional>

namespace cli {

namespace {

constexpr const char* kDescription = "load FILE.tcf and program the hubs once (or automated)";
constexpr const char* kAutomatedOption = "automated";
constexpr const char* kAutomatedDescription = "program in an automated loop, board after board";
constexpr const char* kTimeoutOption = "timeout";
constexpr const char* kTimeoutValue = "SECONDS";
constexpr const char* kTimeoutDescription = "press STOP after SECONDS";
constexpr const char* kBadTimeout = "--timeout needs a positive number of seconds";
constexpr const char* kCannotUseFile = "cannot use %1: %2";

} // namespace

ProgramCommand::ProgramCommand()
    : Command(QStringLiteral("program"), QString::fromLatin1(kDescription)) {
    AddTopologyFileArgument();
    AddOption(QCommandLineOption(QString::fromLatin1(kAutomatedOption),
                                 QString::fromLatin1(kAutomatedDescription)));
    AddOption(QCommandLineOption(QString::fromLatin1(kTimeoutOption),
                                 QString::fromLatin1(kTimeoutDescription),
                                 QString::fromLatin1(kTimeoutValue)));
    AddLineOption();
}

QString ProgramCommand::ReadArguments(const QCommandLineParser& parser) {
    ReadLineOption(parser);
    file_ = TopologyFileArgument(parser);
    automated_ = parser.isSet(QString::fromLatin1(kAutomatedOption));
    if (parser.isSet(QString::fromLatin1(kTimeoutOption))) {
        bool ok = false;
        const int seconds = parser.value(QString::fromLatin1(kTimeoutOption)).toInt(&ok);
        // toInt fails on text such as "abc" or "1.5", leaving ok false; "0" and "-3" parse but are
        // refused, because zero in timeout_ means no timeout.
        if (!ok || seconds <= 0) {
            return QString::fromLatin1(kBadTimeout);
        }
        timeout_ = std::chrono::seconds(seconds);
    }
    return QString();
}

int ProgramCommand::Execute() {
    // Made once the run has started, and kept until the sheet has shut down: a Ctrl-C from
    // then on stops the run instead of ending the process half way.
    std::optional<InterruptNotifier> interrupts;
    Session session;
    if (!session.Start()) {
        return kExitNotStarted;
    }
    CSheet& sheet = session.Sheet();
    const CSheet::LoadResult loaded = sheet.LoadTopologyFile(file_);
    if (loaded != CSheet::LoadResult::Loaded) {
        // Only an incompatible file gets a message here, naming the file and what
        // TopologyFileProblem finds in it; any other load failure returns kExitNotStarted without
        // a message from this command.
        if (loaded == CSheet::LoadResult::Incompatible) {
            PrintProblem(
                QString::fromLatin1(kCannotUseFile).arg(file_, TopologyFileProblem(file_)));
        }
        return kExitNotStarted;
    }
    if (automated_) {
        sheet.OnProgramoptionsAutomatedprogram();
    } else {
        sheet.OnProgramoptionsProgramonce();
    }
    if (!sheet.RequestActivePage(kProgrammerPage)) {
        return kExitNotStarted;
    }
    // Gives the exit code for a START that did not lead to a run. If hubs failed in preparation or
    // counters could not be stored, the code is kExitFailed; otherwise nothing was done and the
    // code is kExitNotStarted. Counter-write failures are printed first.
    const auto notStarted = [&sheet] {
        const RunRecord& run = sheet.LastRun();
        ReportCounterWriteFailures(run);
        return run.preparationFailures > 0 || run.counterWriteFailures > 0 ? kExitFailed
                                                                           : kExitNotStarted;
    };
    if (!sheet.StartProgramming()) {
        return notStarted();
    }

    // Made only after START was accepted, so before this point a Ctrl-C still ends the process by
    // the previous handling.
    interrupts.emplace();
    RunWaiter waiter(sheet, session.Window(), *interrupts, timeout_);
    switch (waiter.Wait()) {
    case RunWaiter::Outcome::kEnded: {
        int code = ReportRunEnd(sheet.LastRun(), automated_);
        // Every row of the run is in the record before the counters are read and the runner
        // ends; rows the record could not take are said.
        if (!WaitForRecord(sheet) || sheet.LastRun().recordPaused) {
            // Even when ReportRunEnd gave kExitOk, the run exits kExitFailed if the record did not
            // take every row within its deadline or paused during the run.
            code = kExitFailed;
        }
        ReportCounters(sheet.Counters());
        return code;
    }
    case RunWaiter::Outcome::kNotStarted:
        return notStarted();
    // Both give-up outcomes end in kExitNoRunEnd; RunWaiter has already printed the reason.
    case RunWaiter::Outcome::kNoEndAfterStop:
    case RunWaiter::Outcome::kNoEndAfterManager:
        break;
    }
    return kExitNoRunEnd;
}

} // namespace cli
