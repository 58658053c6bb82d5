// WM_DEVICE_EVENT: one notification of the hub library on its way to the UI thread. The event
// owns the library's data block until the sheet takes it; a block that is never taken (no
// window, or the window closed first) is freed when the event goes.
#pragma once

#include <QEvent>

#include <cstdint>

// Frees the library block of an event, as its code tells: events 0, 1, 2, 3, 5 and 6 carry a
// malloc'ed block (or null); 4 and 7 carry an integer; others carry nothing we know of.
void FreeEventData(int32_t eventCode, void* data);

// The data of one event with its code: the block is freed by FreeEventData when its owner
// goes, exactly once.
class EventData {
public:
    EventData(int32_t eventCode, void* data) : code_(eventCode), data_(data) {}
    ~EventData() { FreeEventData(code_, data_); }
    EventData(EventData&& other) noexcept;
    EventData& operator=(EventData&& other) noexcept;
    EventData(const EventData&) = delete;
    EventData& operator=(const EventData&) = delete;

    int32_t Code() const { return code_; }
    void* Get() const { return data_; }

private:
    int32_t code_;
    void* data_;
};

class DeviceEventMessage : public QEvent {
public:
    static constexpr int kMessageId = 1163; // WM_DEVICE_EVENT
    static QEvent::Type EventType();

    DeviceEventMessage(void* data, int32_t eventCode);
    ~DeviceEventMessage() override;
    DeviceEventMessage(const DeviceEventMessage&) = delete;
    DeviceEventMessage& operator=(const DeviceEventMessage&) = delete;

    int32_t Code() const { return data_.Code(); }
    // Hands the event's data over; the event keeps nothing to free.
    EventData Take();

private:
    EventData data_;
};

// The callback registered with the library. Runs on a library thread: it only finds the main
// window by its caption and posts the event; without a window the block is freed at once.
extern "C" bool DeviceStatusNotifier(void* data, int32_t eventCode);
