#include "cli/run_waiter.h"

#include "app/sheet.h"
#include "cli/headless_window.h"
#include "cli/interrupt_notifier.h"
#include "cli/problem.h"

#include <algorithm>
#include <limits>

namespace cli {

namespace {

using std::chrono::milliseconds;

constexpr std::chrono::seconds kGrace{30};
// How often a run without its end event asks whether the manager still runs.
constexpr milliseconds kManagerCheck{1000};
// A QTimer takes at most this; a longer timeout is waited for in steps.
constexpr milliseconds kLongestTimer{std::numeric_limits<int>::max()};

constexpr const char* kStopping = "%1, stopping the run";
constexpr const char* kTimeout = "timeout";
constexpr const char* kInterrupted = "interrupted";
constexpr const char* kNoEndAfterStop = "the run did not end within %1 s after STOP";
constexpr const char* kNoEndAfterManager =
    "the manager stopped running, but the run did not end within %1 s";

} // namespace

RunWaiter::RunWaiter(CSheet& sheet, HeadlessWindow& window, InterruptNotifier& interrupts,
                     std::chrono::seconds timeout)
    : sheet_(sheet), window_(window),
      deadlineAt_(timeout.count() > 0 ? QDeadlineTimer(timeout)
                                      : QDeadlineTimer(QDeadlineTimer::Forever)) {
    for (QTimer* timer : {&deadline_, &stopGrace_, &noEndGrace_}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&deadline_, &QTimer::timeout, &loop_, [this] {
        if (deadlineAt_.hasExpired()) {
            Stop(kTimeout);
        } else {
            ArmDeadline();
        }
    });
    QObject::connect(&interrupts, &InterruptNotifier::Interrupted, &loop_,
                     [this] { Stop(kInterrupted); });
    QObject::connect(&stopGrace_, &QTimer::timeout, &loop_,
                     [this] { GiveUp(Outcome::kNoEndAfterStop, kNoEndAfterStop); });
    QObject::connect(&noEndGrace_, &QTimer::timeout, &loop_,
                     [this] { GiveUp(Outcome::kNoEndAfterManager, kNoEndAfterManager); });
    QObject::connect(&managerCheck_, &QTimer::timeout, &loop_, [this] { CheckManager(); });
    // The sheet shows START again when the run ends; the check waits until the event that
    // ended it has been handled in full.
    window_.SetStartButtonListener([this] {
        QMetaObject::invokeMethod(
            &loop_,
            [this] {
                if (sheet_.LastRun().ended) {
                    Finish(Outcome::kEnded);
                } else if (sheet_.LastRun().startEnded && !sheet_.LastRun().started) {
                    Finish(Outcome::kNotStarted);
                }
            },
            Qt::QueuedConnection);
    });
}

RunWaiter::~RunWaiter() {
    window_.SetStartButtonListener(nullptr);
}

RunWaiter::Outcome RunWaiter::Wait() {
    if (sheet_.LastRun().ended) {
        return Outcome::kEnded;
    }
    if (sheet_.LastRun().startEnded && !sheet_.LastRun().started) {
        return Outcome::kNotStarted;
    }
    if (!deadlineAt_.isForever()) {
        ArmDeadline();
    }
    managerCheck_.start(kManagerCheck);
    return static_cast<Outcome>(loop_.exec());
}

void RunWaiter::ArmDeadline() {
    const auto left = std::chrono::ceil<milliseconds>(deadlineAt_.remainingTimeAsDuration());
    deadline_.start(std::min(left, kLongestTimer));
}

void RunWaiter::Stop(const char* why) {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    deadline_.stop();
    PrintProblem(QString::fromLatin1(kStopping).arg(QString::fromLatin1(why)));
    // A STOP the library refuses leaves the run to end by itself within the grace.
    static_cast<void>(sheet_.StopProgramming());
    stopGrace_.start(kGrace);
}

// A library may end a run without its end event: once the manager says it no longer runs,
// the event gets the same grace as after STOP.
void RunWaiter::CheckManager() {
    // While START prepares (a hub may wait for the line database) the manager has not begun.
    if (sheet_.IsStarting() || sheet_.GetProgrammerStatus()) {
        noEndGrace_.stop();
    } else if (!noEndGrace_.isActive()) {
        noEndGrace_.start(kGrace);
    }
}

void RunWaiter::GiveUp(Outcome outcome, const char* text) {
    if (finished_) {
        return;
    }
    PrintProblem(QString::fromLatin1(text).arg(kGrace.count()));
    Finish(outcome);
}

// The loop returns once the handler that called this has returned: only the first outcome
// counts.
void RunWaiter::Finish(Outcome outcome) {
    if (!finished_) {
        finished_ = true;
        loop_.exit(static_cast<int>(outcome));
    }
}

} // namespace cli
