// The bench's record as its thread keeps it: the SQLite file, opened (and opened again after
// it could not be), and the writes to it in order. A write that fails (a full disk, an I/O
// error, another copy holding the file past the deadline) stops the ones behind it: they wait
// and are tried again every second until they go through, and the event thread hears that the
// record is paused and which writes wait, and again when it is written once more.
#pragma once

#include "base/expected.h"
#include "ledger/record_store.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

// The record's state as the event thread is told it.
struct RecordState {
    QString paused;      // why writes wait; empty while they go through
    QStringList waiting; // what the waiting writes are for (positions)
    bool operator==(const RecordState&) const = default;
};

class RecordWriter {
public:
    using Work = std::function<Expected<void>(RecordStore::Writer&)>;
    using Tell = std::function<void(const RecordState&)>;

    // Made on the record thread. `tell` runs there whenever the state changes.
    RecordWriter(QString path, std::chrono::milliseconds deadline, Tell tell);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    QString Describe() const { return path_; }
    // The open record for reads; null while it cannot be opened.
    RecordStore* Store() const { return store_.get(); }
    bool Paused() const { return !state_.paused.isEmpty(); }

    // Queues a write; `done` runs on this thread once it is committed. `label` names what it
    // is for while it waits.
    void Write(QString label, Work work, std::function<void()> done = {});
    // Tries what waits now (also while paused), e.g. before the thread ends.
    void Flush();
    int Waiting() const { return static_cast<int>(writes_.size()); }

    static constexpr std::chrono::milliseconds kRetryEvery{1000};

private:
    struct Pending {
        QString label;
        Work work;
        std::function<void()> done;
    };

    void Pump();
    // Opens the record unless it is open; the problem when it cannot be (the state says so).
    Expected<void> EnsureOpen();
    void SetState(RecordState state);

    QString path_;
    std::chrono::milliseconds deadline_;
    Tell tell_;
    std::unique_ptr<RecordStore> store_;
    std::deque<Pending> writes_;
    RecordState state_;
    QTimer retry_;
};
