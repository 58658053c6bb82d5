// Notices (message boxes with an OK button) that must not open yet: while a device event
// handler runs, or while an operation that holds device records or serial hand-outs keeps a
// Scope open. A box's event loop hands the next device events to the sheet, and those may
// free what such an operation holds. The waiting notices are shown in order once neither is
// the case.
#pragma once

#include "app/sheet_window.h"

#include <deque>
#include <functional>

class DeviceEventQueue;

class DeferredNotices {
public:
    using Show = std::function<void(const MessageRequest&)>;

    // `queue` tells whether a handler runs and whether the window has closed; `show` opens a
    // box.
    DeferredNotices(const DeviceEventQueue& queue, Show show);
    DeferredNotices(const DeferredNotices&) = delete;
    DeferredNotices& operator=(const DeferredNotices&) = delete;

    // True while a notice asked now has to wait.
    bool MustWait() const;
    void Add(MessageRequest request) { waiting_.push_back(std::move(request)); }
    // Shows the waiting notices while nothing makes them wait and the window is open.
    void ShowWaiting();
    // The window closed: waiting notices are dropped.
    void Clear() { waiting_.clear(); }

    // Notices asked while one of these lives wait until the last one ends.
    class Scope {
    public:
        explicit Scope(DeferredNotices& notices) : notices_(notices) { ++notices_.scopes_; }
        ~Scope() {
            if (--notices_.scopes_ == 0) {
                notices_.ShowWaiting();
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DeferredNotices& notices_;
    };

private:
    const DeviceEventQueue& queue_;
    Show show_;
    int scopes_ = 0;
    std::deque<MessageRequest> waiting_;
};
