#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <QList>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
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

// Runs fn(future) on context's thread once the future has finished, and not at all when context is
// gone by then. Use this rather than QFuture::then(context, ...), which asserts in Qt 6.4 when the
// context dies first. The returned future ends after fn (or is cancelled with the context).
template<typename T, typename Fn>
QFuture<void> thenOn(QObject *context, QFuture<T> future, Fn &&fn)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, promise, fn = std::forward<Fn>(fn)]() mutable {
                         // fn may end the context (a notifier whose new state lets its owner
                         // go), and the watcher with it: a deleteLater on it then would post an
                         // event to a deleted object.
                         const QPointer<QFutureWatcher<T>> alive(watcher);
                         try {
                             fn(watcher->future());
                         } catch (...) {
                             promise->setException(std::current_exception());
                         }
                         promise->finish();
                         if (alive)
                             watcher->deleteLater();
                     });
    watcher->setFuture(future);
    return done;
}

// thenOn with the arguments in future-first order, when the finishing future is not needed.
template<typename T, typename Fn>
void whenFinished(const QFuture<T> &future, QObject *context, Fn &&fn)
{
    (void)thenOn(context, future, std::forward<Fn>(fn));
}

// One step of a sequence: runs on the sequence's thread and returns the future of its work.
using Step = std::function<QFuture<void>()>;

namespace detail {

inline void runStepsFrom(QObject *context, const std::shared_ptr<const QList<Step>> &steps,
                         qsizetype next, const std::shared_ptr<QPromise<void>> &promise)
{
    if (next == steps->size()) {
        promise->finish();
        return;
    }
    QFuture<void> running;
    try {
        running = (*steps)[next]();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return;
    }
    whenFinished(running, context, [context, steps, next, promise](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        runStepsFrom(context, steps, next + 1, promise);
    });
}

} // namespace detail

// Runs the steps one after another: the first at once, each next one on context's thread after
// the previous step's future has finished. The first step that throws or whose future fails ends
// the sequence with that failure; the sequence is cancelled when context is gone.
inline QFuture<void> runSteps(QObject *context, QList<Step> steps)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    detail::runStepsFrom(context, std::make_shared<const QList<Step>>(std::move(steps)), 0,
                         promise);
    return done;
}

// The future's result, or the worker's exception rethrown; a future cancelled without a result
// throws std::runtime_error instead of reading a result that is not there.
template<typename T>
T resultOf(const QFuture<T> &future)
{
    QFuture<T> copy = future;
    copy.waitForFinished();
    if (copy.resultCount() == 0)
        throw std::runtime_error("cancelled");
    return copy.result();
}
