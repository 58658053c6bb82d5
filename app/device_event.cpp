#include "app/device_event.h"

#include "app/window_registry.h"
#include "hub/hub_abi.h"
#include "log/logger.h"

#include <cstdlib>
#include <utility>

QEvent::Type DeviceEventMessage::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

DeviceEventMessage::DeviceEventMessage(void* data, int32_t eventCode)
    : QEvent(EventType()), data_(eventCode, data) {}

DeviceEventMessage::~DeviceEventMessage() = default; // a block not taken is freed here

EventData DeviceEventMessage::Take() {
    return std::move(data_);
}

EventData::EventData(EventData&& other) noexcept
    : code_(other.code_), data_(std::exchange(other.data_, nullptr)) {}

EventData& EventData::operator=(EventData&& other) noexcept {
    if (this != &other) {
        FreeEventData(code_, data_);
        code_ = other.code_;
        data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
}

void FreeEventData(int32_t eventCode, void* data) {
    switch (eventCode) {
    case hubabi::kEventStatusChanged:
    case hubabi::kEventStatusReport:
    case hubabi::kEventArrived:
    case hubabi::kEventRemoved:
    case hubabi::kEventOther:
    case hubabi::kEventRepaint:
        std::free(data);
        break;
    default:
        break;
    }
}

extern "C" bool DeviceStatusNotifier(void* data, int32_t eventCode) {
    CLogger log("DeviceStatusNotifier");
    auto* message = new DeviceEventMessage(data, eventCode);
    if (!windowregistry::Post(QString::fromLatin1(windowregistry::kMainWindowCaption), message)) {
        delete message; // no main window: the block is freed with the event
    }
    return true;
}
