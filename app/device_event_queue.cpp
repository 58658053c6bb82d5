#include "app/device_event_queue.h"

#include "app/device_event.h"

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
    auto& message = *static_cast<DeviceEventMessage*>(e);
    // From here on the block belongs to the queue, then to the handler.
    message.MarkHandled();
    pending_.push_back(std::make_unique<DeviceEventMessage>(message.Data(), message.Code()));
    Drain();
    return true;
}

void DeviceEventQueue::Drain() {
    if (handling_) {
        return; // the loop below takes it once the running handler has returned
    }
    while (!closed_ && !pending_.empty()) {
        const std::unique_ptr<DeviceEventMessage> next = std::move(pending_.front());
        pending_.pop_front();
        next->MarkHandled();
        {
            const HandlingMark mark(handling_);
            handle_(next->Data(), next->Code());
        }
        // A nested event loop here runs Drain again: the queue holds nothing of its own now.
        afterHandler_();
    }
}
