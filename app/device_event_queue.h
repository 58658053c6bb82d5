// The sheet's receiver of WM_DEVICE_EVENT. Events are handled one at a time in posting order:
// one that is posted while a handler runs waits until that handler has returned. Nothing else
// makes an event wait, so a message box or file dialog the operator has open (whose event
// loop delivers posted events) never stops the tree, the status lines or the preparation of
// arriving boards.
#pragma once

#include "app/device_event.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>

class DeviceEventQueue : public QObject {
public:
    using Handler = std::function<void(EventData event)>;
    using AfterHandler = std::function<void()>;

    // `handle` runs each event and owns its data from then on. `afterHandler` runs when
    // a handler has returned and is no longer counted as running: what it does (the sheet
    // shows the notices the handler raised) may run a nested event loop that handles the
    // next events.
    DeviceEventQueue(Handler handle, AfterHandler afterHandler);
    ~DeviceEventQueue() override;
    DeviceEventQueue(const DeviceEventQueue&) = delete;
    DeviceEventQueue& operator=(const DeviceEventQueue&) = delete;

    // True while a handler runs.
    bool IsHandling() const { return handling_; }
    // The window was destroyed: events still queued free their blocks, later ones are only
    // freed.
    void Close();
    bool IsClosed() const { return closed_; }

protected:
    bool event(QEvent* e) override;

private:
    void Drain();

    Handler handle_;
    AfterHandler afterHandler_;
    bool handling_ = false;
    bool closed_ = false;
    std::deque<EventData> pending_;
};
