// Waits on an event loop, handling the library's events, until a run START began has ended
// (or START's preparation ended without a run). On
// the timeout or an interrupt it presses STOP and gives the end-of-run event a grace period;
// the same grace starts when the library's manager says it no longer runs without having
// sent that event (it starts again while the manager runs).
#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

class CSheet;
class HeadlessWindow;

namespace cli {

class InterruptNotifier;

class RunWaiter {
public:
    enum class Outcome { kEnded, kNoEndAfterStop, kNoEndAfterManager, kNotStarted };

    // `timeout` zero: no timeout.
    RunWaiter(CSheet& sheet, HeadlessWindow& window, InterruptNotifier& interrupts,
              std::chrono::seconds timeout);
    ~RunWaiter();
    RunWaiter(const RunWaiter&) = delete;
    RunWaiter& operator=(const RunWaiter&) = delete;

    // Returns once the run ended or its grace ran out (the reason already shown).
    Outcome Wait();

private:
    void ArmDeadline();
    void Stop(const char* why);
    void CheckManager();
    void GiveUp(Outcome outcome, const char* text);
    void Finish(Outcome outcome);

    CSheet& sheet_;
    HeadlessWindow& window_;
    QEventLoop loop_;
    QDeadlineTimer deadlineAt_;
    QTimer deadline_;
    QTimer stopGrace_;
    QTimer managerCheck_;
    QTimer noEndGrace_;
    bool stopped_ = false;
    bool finished_ = false;
};

} // namespace cli
