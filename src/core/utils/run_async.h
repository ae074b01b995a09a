#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <type_traits>
#include <utility>

// The one door for work off the GUI thread. The worker's exception reaches the continuation
// unchanged (QtConcurrent::run would wrap our types and lose the user text).
template<typename Fn>
auto runAsync(Fn &&fn, QThreadPool *pool = QThreadPool::globalInstance())
    -> QFuture<std::invoke_result_t<std::decay_t<Fn>>>
{
    using T = std::invoke_result_t<std::decay_t<Fn>>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool->start([promise, fn = std::forward<Fn>(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                fn();
            } else {
                promise->addResult(fn());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}
