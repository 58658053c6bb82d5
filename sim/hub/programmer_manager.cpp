/*
 * Runs one worker thread that plays the bench's timeline of board removals and arrivals and
 * carries out programming runs on prepared hubs. Start, Stop and WorkArrived run with the shared
 * mutex held; they only set flags and notify wake_. The worker holds that mutex throughout. It
 * drops it through Unlocked for callbacks, file writes and record appends, and inside wake_'s
 * waits. Each pass plays the due timeline entries, then takes the next hub from NextHubToHandle
 * into Attempt, which marks it busy so that removals of it and new preparations wait.
 */
#include "sim/hub/programmer_manager.h"

#include "sim/hub/diagnostics.h"
#include "sim/hub/fault_rules.h"
#include "sim/hub/state_files.h"
#include "text/utf_text.h"

#include <cstdio>

namespace simhub {

namespace {

// Any other final status, every failure included, counts as a failed attempt in the run's result.
bool Succeeded(int32_t status) {
    return status == hubabi::kStatusProgrammed || status == hubabi::kStatusVerified ||
           status == hubabi::kStatusProgrammedAndVerified;
}

} // namespace

// The mutex, bench and event sink are references that must outlive the manager; the rest is taken
// by value.
ProgrammerManager::ProgrammerManager(std::mutex& mutex, LiveBench& bench, EventSink& events,
                                     HubMemoryStore memory, ProgrammingRecord record,
                                     std::vector<TimelineEntry> timeline, LibraryFaults faults)
    : mutex_(mutex), bench_(bench), events_(events), memory_(std::move(memory)),
      record_(std::move(record)), timeline_(std::move(timeline)), faults_(faults) {}

ProgrammerManager::~ProgrammerManager() {
    Shutdown();
}

int32_t ProgrammerManager::Start(int32_t once) {
    if (once != 0 && once != 1) {
        return 2;
    }
    // running_ stays set until Run finishes, so a Start after Stop but before the run has ended
    // still returns 1.
    if (running_) {
        return 1;
    }
    running_ = true;
    once_ = once == 1;
    // From now on only hubs that arrive count as new.
    bench_.ForEachHub([](LiveDevice& hub) { hub.arrivedDuringRun = false; });
    runRequested_ = true;
    stopRequested_ = false;
    // The timeline clock starts at the first Start only; later runs keep entry times relative to
    // that moment.
    if (!timelineStart_) {
        timelineStart_ = Clock::now();
    }
    // The thread is made once; later runs reach it through runRequested_ and the notify below.
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Main(); });
    }
    wake_.notify_all();
    return 0;
}

int32_t ProgrammerManager::Stop() {
    if (!running_) {
        return 1;
    }
    // This is only a request: Run checks it between attempts, so an attempt under way finishes
    // first.
    stopRequested_ = true;
    wake_.notify_all();
    return 0;
}

void ProgrammerManager::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        shutdown_ = true;
    }
    events_.Shutdown();
    wake_.notify_all();
    if (thread_.joinable()) {
        // Joining itself would throw std::system_error, so a worker that reaches here detaches
        // instead.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach(); // the callback itself ended the process
        } else {
            thread_.join();
        }
    }
}

void ProgrammerManager::Main() {
    Lock lock(mutex_);
    while (!shutdown_) {
        // The timeline plays even with no run requested, from the first Start on.
        PlayTimeline(lock);
        if (shutdown_) {
            break;
        }
        if (runRequested_) {
            runRequested_ = false;
            Run(lock);
            continue;
        }
        WaitForChange(lock, std::nullopt);
    }
}

void ProgrammerManager::Run(Lock& lock) {
    const bool once = once_;
    Unlocked(lock, [&] { events_.ManagerState(hubabi::kManagerStarted); });
    int attempts = 0;
    int failures = 0;
    bool toldNothingToDo = false;
    while (!shutdown_) {
        PlayTimeline(lock);
        if (shutdown_ || stopRequested_) {
            break;
        }
        if (LiveDevice* hub = NextHubToHandle()) {
            ++attempts;
            if (!Attempt(lock, *hub)) {
                ++failures;
            }
            continue;
        }
        // NothingToDo is sent at most once, and only before any attempt. A once run with no work
        // thus sends Started, NothingToDo, Finished and, unless noRunEnd is set,
        // RunEnded(kRunNothingToDo).
        if (attempts == 0 && !toldNothingToDo) {
            toldNothingToDo = true;
            Unlocked(lock, [&] { events_.ManagerState(hubabi::kManagerNothingToDo); });
            continue;
        }
        if (once) {
            break;
        }
        WaitForChange(lock, std::nullopt);
    }
    // A shutdown ends the run without Finished or RunEnded and leaves running_ set.
    if (shutdown_) {
        return;
    }
    Unlocked(lock, [&] { events_.ManagerState(hubabi::kManagerFinished); });
    // A preparation counts for one run only.
    bench_.ForEachHub([](LiveDevice& hub) {
        hub.prepared.reset();
        hub.arrivedDuringRun = false;
    });
    running_ = false;
    stopRequested_ = false;
    // For example, 3 attempts with 1 failure give kRunSomeFailed, while 0 attempts give
    // kRunNothingToDo.
    const int32_t result = attempts == 0  ? hubabi::kRunNothingToDo
                           : failures > 0 ? hubabi::kRunSomeFailed
                                          : hubabi::kRunAllSucceeded;
    if (!faults_.noRunEnd) {
        Unlocked(lock, [&] { events_.RunEnded(result); });
    }
}

LiveDevice* ProgrammerManager::NextHubToHandle() const {
    LiveDevice* next = nullptr;
    bench_.ForEachHub([&](LiveDevice& hub) {
        const bool hasWork = hub.programmingRequired || hub.validation == hubabi::kValidateVerify;
        // The first qualifying hub in ForEachHub's order wins. A prepared hub with kStorageNone or
        // no work is passed over and keeps its payload until the run's end clears it.
        if (next == nullptr && hub.prepared && !hub.busy &&
            hub.storageMode != hubabi::kStorageNone && hasWork) {
            next = &hub;
        }
    });
    return next;
}

bool ProgrammerManager::Attempt(Lock& lock, LiveDevice& hub) {
    // These values are copied while locked, because the hub's settings can change whenever
    // Unlocked or a pause releases the lock.
    const DeviceSpec board = hub.spec;
    const int32_t storageMode = hub.storageMode;
    const bool program = hub.programmingRequired;
    const bool verify = hub.validation == hubabi::kValidateVerify;
    const Payload payload = std::move(*hub.prepared);
    hub.prepared.reset();
    // busy makes Prepare refuse the hub and makes the timeline hold back removals of its subtree,
    // which keeps `hub` valid.
    hub.busy = true;

    const auto setStatus = [&](int32_t status, bool asChange) {
        hub.status = status;
        Unlocked(lock, [&] {
            if (asChange) {
                events_.StatusChanged(board.path, status);
            } else {
                events_.StatusReport(board.path, status);
            }
        });
    };
    const auto pause = std::chrono::milliseconds(board.programmingMs);
    int32_t status = 0;
    bool written = false;
    // An Open fault fails at once: no progress events, no pause, nothing written.
    if (board.fault == Fault::Open) {
        status = hubabi::kStatusFailureOpening;
    } else if (program) {
        setStatus(hubabi::kStatusProgramming, true);
        if (verify) {
            setStatus(hubabi::kStatusProgrammingAndVerifying, false);
        }
        // On shutdown the attempt is dropped without a record line or a final report.
        if (!PauseFor(lock, pause)) {
            return false;
        }
        // A nonzero status from the fault skips the write and stands as the result.
        status = FaultStopsWrite(board.fault, verify);
        if (status == 0) {
            Unlocked(lock, [&] { status = WriteMemories(board, storageMode, payload); });
            if (status == hubabi::kStatusFailedProgramming && verify) {
                status = hubabi::kStatusFailedProgramVerify;
            }
            written = status == 0;
        }
        if (written && verify) {
            setStatus(hubabi::kStatusVerifying, false);
            // Verifying lasts half the programming time: 400 ms of programming gives a 200 ms
            // verify pause.
            if (!PauseFor(lock, pause / 2)) {
                return false;
            }
        }
        if (written) {
            status = verify ? VerifyOutcome(board.fault, true) : hubabi::kStatusProgrammed;
        }
    } else {
        setStatus(hubabi::kStatusVerifying, false);
        if (!PauseFor(lock, pause / 2)) {
            return false;
        }
        status = VerifyOutcome(board.fault, false);
    }

    // Each attempt that gets here, failed or not, appends one line; the serial is kept only when
    // the payload was written.
    RecordLine line;
    line.controller = hub.controller;
    line.device = board.position;
    line.devicePath = utf::Utf16ToUtf8(board.path);
    line.uuid = board.uuid ? UuidText(*board.uuid) : std::string();
    line.storageMode = storageMode;
    line.serial = written ? payload.serial : std::string();
    line.status = status;
    line.action = program ? (verify ? "program+verify" : "program") : "verify";
    Unlocked(lock, [&] {
        line.time = UtcTimestamp();
        // A failed append is only complained about; the hub's status is unchanged.
        if (const std::string error = record_.Append(line); !error.empty()) {
            Complain("programming record: " + error);
        }
    });

    hub.busy = false;
    hub.arrivedDuringRun = false;
    hub.status = status;
    Unlocked(lock, [&] {
        events_.StatusReport(board.path, status);
        if (faults_.repeatReport) {
            events_.StatusReport(board.path, status);
        }
        events_.Repaint();
    });
    return Succeeded(status);
}

// Loads the board's state by UUID, writes the payload into it and saves it. Nothing is saved when
// WritePayload fails, and its status passes through. It runs unlocked, so it uses only its
// arguments and the const store.
int32_t ProgrammerManager::WriteMemories(const DeviceSpec& board, int32_t storageMode,
                                         const Payload& payload) {
    if (!board.uuid) {
        return hubabi::kStatusFailureOpening;
    }
    HubMemoryState state;
    std::string error;
    if (!memory_.Load(*board.uuid, state, error)) {
        Complain("hub memories: " + error);
        return hubabi::kStatusFailureOpening;
    }
    if (const int32_t status = WritePayload(state, storageMode, payload, board); status != 0) {
        return status;
    }
    if (error = memory_.Save(*board.uuid, state); !error.empty()) {
        Complain("hub memories: " + error);
        return hubabi::kStatusFailedProgramming;
    }
    return 0;
}

// The timeline keeps playing during the pause; early or spurious wakes just loop back to the
// deadline check.
bool ProgrammerManager::PauseFor(Lock& lock, std::chrono::milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    for (;;) {
        PlayTimeline(lock);
        if (shutdown_) {
            return false;
        }
        if (Clock::now() >= deadline) {
            return true;
        }
        WaitForChange(lock, deadline);
    }
}

std::optional<ProgrammerManager::Clock::time_point> ProgrammerManager::NextTimelineDue() const {
    // Gives none when the timeline is finished or not started and nothing is held; the wait then
    // has no timeout.
    std::optional<Clock::time_point> due;
    if (timelineStart_ && nextTimelineEntry_ < timeline_.size()) {
        due = *timelineStart_ + std::chrono::milliseconds(timeline_[nextTimelineEntry_].atMs);
    }
    for (const HeldEvent& held : heldEvents_) {
        if (!due || held.due < *due) {
            due = held.due;
        }
    }
    return due;
}

void ProgrammerManager::SendDueEvents(Lock& lock) {
    const Clock::time_point now = Clock::now();
    std::vector<HeldEvent> due;
    // Due events are taken out under the lock in the order they were held, then sent unlocked.
    for (auto it = heldEvents_.begin(); it != heldEvents_.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = heldEvents_.erase(it);
        } else {
            ++it;
        }
    }
    if (due.empty()) {
        return;
    }
    Unlocked(lock, [&] {
        for (const HeldEvent& held : due) {
            if (held.arrived) {
                events_.Arrived(held.path);
            } else {
                events_.Removed(held.path);
            }
        }
    });
}

void ProgrammerManager::WaitForChange(Lock& lock, std::optional<Clock::time_point> deadline) {
    std::optional<Clock::time_point> until = NextTimelineDue();
    if (deadline && (!until || *deadline < *until)) {
        until = deadline;
    }
    if (until) {
        wake_.wait_until(lock, *until);
    } else {
        wake_.wait(lock);
    }
}

void ProgrammerManager::PlayTimeline(Lock& lock) {
    SendDueEvents(lock);
    // Entries run strictly in order, each timed from timelineStart_; the loop stops at the first
    // one not yet due.
    while (!shutdown_) {
        if (!timelineStart_ || nextTimelineEntry_ >= timeline_.size() ||
            Clock::now() <
                *timelineStart_ + std::chrono::milliseconds(timeline_[nextTimelineEntry_].atMs)) {
            return;
        }
        const TimelineEntry& entry = timeline_[nextTimelineEntry_];
        // Held events fall due eventDelayMs after the entry is carried out, not after the entry's
        // own time.
        const auto heldUntil = Clock::now() + std::chrono::milliseconds(entry.eventDelayMs);
        if (entry.kind == TimelineEntry::Kind::Remove) {
            const auto where = bench_.Locate(entry.removePath);
            if (where && where->position > 0 && bench_.SubtreeBusy(*where)) {
                // The operator waits until the board is released; later entries wait too,
                // so the timeline stays valid.
                return;
            }
            ++nextTimelineEntry_;
            // A controller (position 0), or a path no longer on the bench, consumes the entry
            // without effect.
            if (!where || where->position == 0) {
                continue;
            }
            const auto paths = bench_.Remove(*where);
            if (entry.eventDelayMs > 0) {
                for (const auto& path : paths) {
                    heldEvents_.push_back({heldUntil, false, path});
                }
                continue;
            }
            Unlocked(lock, [&] {
                for (const auto& path : paths) {
                    events_.Removed(path);
                }
            });
        } else {
            ++nextTimelineEntry_;
            // An arrival at a taken position is dropped and never retried.
            if (bench_.Find(entry.controller, entry.device.position) != nullptr) {
                Complain(entry.where + ": position " + std::to_string(entry.device.position) +
                         " is taken; the arrival is left out");
                continue;
            }
            const LiveDevice& device = bench_.Arrive(entry.controller, entry.device, running_);
            // The path is copied before unlocking, since the bench may change while the lock is
            // released.
            const std::u16string path = device.spec.path;
            if (entry.eventDelayMs > 0) {
                heldEvents_.push_back({heldUntil, true, path});
                continue;
            }
            Unlocked(lock, [&] { events_.Arrived(path); });
        }
    }
}

} // namespace simhub
