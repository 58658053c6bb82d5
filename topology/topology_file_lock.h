// An exclusive lock on a topology file, shared by every process that uses the file: an
// advisory record lock on "<file>.lock" beside it. The kernel drops the lock when its holder
// ends, however it ends, so a lock is never left stale, and record locks work on network
// folders whose server supports them. The lock file itself stays; it is never removed, since
// removing it would let two processes lock two different files.
//
// Not QLockFile: its lock file names a process, and telling a dead holder on another machine
// from a slow one needs a guess at an age; a kernel lock needs none.
#pragma once

#include <QString>

#include <chrono>

class TopologyFileLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    // Waits up to `wait` for the lock of `topologyFile`.
    explicit TopologyFileLock(const QString& topologyFile,
                              std::chrono::milliseconds wait = kDefaultWait);
    ~TopologyFileLock();
    TopologyFileLock(const TopologyFileLock&) = delete;
    TopologyFileLock& operator=(const TopologyFileLock&) = delete;

    bool IsHeld() const { return fd_ >= 0; }
    // Why the lock is not held, such as "another process holds /x/line.tcf.lock".
    QString Problem() const { return problem_; }

    static QString LockFilePath(const QString& topologyFile);

private:
    int fd_ = -1;
    QString problem_;
};
