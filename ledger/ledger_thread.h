// A thread of the ledger: runs jobs one at a time, in the order they were posted, away from
// the event thread. The object a job works on (a database connection, a store) lives and dies
// on the thread; answers go back to the event thread through PostTo.
#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

class LedgerThread {
public:
    explicit LedgerThread(const QString& name);
    // Runs the jobs posted so far, then ends the thread.
    ~LedgerThread();
    LedgerThread(const LedgerThread&) = delete;
    LedgerThread& operator=(const LedgerThread&) = delete;

    // Runs `job` on the thread after the jobs posted before it.
    void Post(std::function<void()> job);
    // Lives on the thread: timers made there may use it as their parent.
    QObject* Context() const { return context_; }

private:
    QThread thread_;
    QObject* context_; // deleted on the thread when it ends
};

// Runs `fn` on the thread of `receiver` (the event thread's side of the ledger). Dropped when
// `receiver` is gone by then.
template <typename Fn> void PostTo(QObject* receiver, Fn&& fn) {
    QMetaObject::invokeMethod(receiver, std::forward<Fn>(fn), Qt::QueuedConnection);
}

// An object of type T that lives on a LedgerThread of its own: made there, used there by the
// jobs given to Run, destroyed there.
template <typename T> class ThreadOwned {
public:
    template <typename Make>
    ThreadOwned(const QString& name, Make make) : thread_(std::make_unique<LedgerThread>(name)) {
        thread_->Post([this, make = std::move(make)]() mutable { object_ = make(); });
    }
    ~ThreadOwned() {
        thread_->Post([this] { object_.reset(); });
        thread_.reset(); // runs what was posted, then ends
    }
    ThreadOwned(const ThreadOwned&) = delete;
    ThreadOwned& operator=(const ThreadOwned&) = delete;

    // Runs `job` on the thread with the object (null when making it failed).
    void Run(std::function<void(T*)> job) {
        thread_->Post([this, job = std::move(job)] { job(object_.get()); });
    }
    QObject* Context() const { return thread_->Context(); }

private:
    std::unique_ptr<LedgerThread> thread_;
    std::unique_ptr<T> object_; // touched only on the thread
};
