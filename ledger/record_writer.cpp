/*
 * Applies the record's writes strictly in queue order, one store transaction each, opening the
 * store when a write first needs it. Write queues and pumps at once unless paused. Pump stops at
 * the first open or write that fails, publishes why together with the waiting labels, and arms the
 * single-shot retry, which pumps again a second later. The state reaches `tell` only when it
 * differs from the last one.
 */
#include "ledger/record_writer.h"

#include "log/logger.h"

#include <QDir>

RecordWriter::RecordWriter(QString path, std::chrono::milliseconds deadline, Tell tell)
    : path_(QDir::toNativeSeparators(std::move(path))), deadline_(deadline),
      tell_(std::move(tell)) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryEvery);
    // Pump stops the timer on entry and restarts it only while writes remain or the store is
    // closed, so at most one retry is armed.
    QObject::connect(&retry_, &QTimer::timeout, [this] { Pump(); });
    if (!EnsureOpen()) {
        retry_.start();
    }
}

RecordWriter::~RecordWriter() = default;

Expected<void> RecordWriter::EnsureOpen() {
    if (store_ != nullptr) {
        return {};
    }
    Expected<std::unique_ptr<RecordStore>> opened = RecordStore::Open(path_, deadline_);
    if (!opened) {
        // A copy of the current state, so labels already listed as waiting stay in it.
        RecordState state = state_;
        state.paused = QStringLiteral("cannot open %1: %2").arg(path_, opened.Error().text);
        SetState(std::move(state));
        return opened.Error();
    }
    store_ = std::move(*opened);
    return {};
}

void RecordWriter::Write(QString label, Work work, std::function<void()> done) {
    writes_.push_back({std::move(label), std::move(work), std::move(done)});
    if (!Paused()) {
        Pump();
    } else {
        // While paused, the new write is not tried now; the armed retry picks it up with the rest.
        RecordState state = state_;
        state.waiting.push_back(writes_.back().label);
        SetState(std::move(state));
    }
}

void RecordWriter::Flush() {
    Pump();
}

void RecordWriter::Pump() {
    retry_.stop();
    while (!writes_.empty()) {
        if (!EnsureOpen()) {
            break;
        }
        Pending& head = writes_.front();
        const Expected<void> written = store_->Write(head.work);
        if (!written) {
            CLogger log("RecordWriter::Pump");
            log.Log(CLogger::kLevelMessage, "%s not written: %s", qUtf8Printable(head.label),
                    qUtf8Printable(written.Error().text));
            RecordState state;
            state.paused = QStringLiteral("cannot write %1: %2").arg(path_, written.Error().text);
            for (const Pending& pending : writes_) {
                state.waiting.push_back(pending.label);
            }
            SetState(std::move(state));
            break;
        }
        // Moved out before the pop, because popping destroys `head`.
        std::function<void()> done = std::move(head.done);
        writes_.pop_front();
        if (done) {
            done();
        }
    }
    // The paused state clears only when everything went through on an open store; otherwise the
    // next try is armed.
    if (writes_.empty() && store_ != nullptr) {
        SetState(RecordState{});
    } else {
        retry_.start();
    }
}

void RecordWriter::SetState(RecordState state) {
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    if (tell_) {
        tell_(state_);
    }
}
