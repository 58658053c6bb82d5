#include "app/deferred_notices.h"

#include "app/device_event_queue.h"

DeferredNotices::DeferredNotices(const DeviceEventQueue& queue, Show show)
    : queue_(queue), show_(std::move(show)) {}

bool DeferredNotices::MustWait() const {
    return scopes_ > 0 || queue_.IsHandling();
}

void DeferredNotices::ShowWaiting() {
    while (!MustWait() && !queue_.IsClosed() && !waiting_.empty()) {
        const MessageRequest request = std::move(waiting_.front());
        waiting_.pop_front();
        show_(request);
    }
}
