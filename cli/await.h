// Waits on an event loop for the answer of an operation that answers on the event thread
// later (the ledger's reads), so a command can use it in order.
#pragma once

#include "base/expected.h"

#include <QEventLoop>

#include <functional>
#include <optional>

namespace cli {

template <typename T>
Expected<T> Await(const std::function<void(std::function<void(Expected<T>)>)>& start) {
    std::optional<Expected<T>> answer;
    QEventLoop loop;
    start([&answer, &loop](Expected<T> result) {
        answer.emplace(std::move(result));
        loop.quit();
    });
    if (!answer) {
        loop.exec();
    }
    return std::move(*answer);
}

} // namespace cli
