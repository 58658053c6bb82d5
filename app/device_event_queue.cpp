#include "app/device_event_queue.h"

namespace {

// Marks a handler as running for as long as it runs, whichever way it leaves.
class HandlingMark {
public:
    explicit HandlingMark(bool& handling) : handling_(handling) { handling_ = true; }
    ~HandlingMark() { handling_ = false; }
    HandlingMark(const HandlingMark&) = delete;
    HandlingMark& operator=(const HandlingMark&) = delete;

private:
    bool& handling_;
};

} // namespace

DeviceEventQueue::DeviceEventQueue(Handler handle, AfterHandler afterHandler)
    : handle_(std::move(handle)), afterHandler_(std::move(afterHandler)) {}

DeviceEventQueue::~DeviceEventQueue() = default;

void DeviceEventQueue::Close() {
    closed_ = true;
    pending_.clear(); // unhandled events free their blocks
}

bool DeviceEventQueue::event(QEvent* e) {
    if (e->type() != DeviceEventMessage::EventType()) {
        return QObject::event(e);
    }
    if (closed_) {
        return true; // the event frees its block as it goes
    }
    // From here on the data belongs to the queue, then to the handler.
    pending_.push_back(static_cast<DeviceEventMessage*>(e)->Take());
    Drain();
    return true;
}

void DeviceEventQueue::Drain() {
    if (handling_) {
        return; // the loop below takes it once the running handler has returned
    }
    while (!closed_ && !pending_.empty()) {
        EventData next = std::move(pending_.front());
        pending_.pop_front();
        {
            const HandlingMark mark(handling_);
            handle_(std::move(next));
        }
        // A nested event loop here runs Drain again: the queue holds nothing of its own now.
        afterHandler_();
    }
}
