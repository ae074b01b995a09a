#pragma once

#include "foundation/utils/app_exception.h"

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

// A started promise shared by whatever may settle it. Should the last of them let go before it
// has finished (a worker's task dropped, a context gone), its future fails with FutureUnanswered
// rather than ending cancelled with no answer.
template<typename T>
std::shared_ptr<QPromise<T>> startedPromise()
{
    std::shared_ptr<QPromise<T>> promise(new QPromise<T>, [](QPromise<T> *unshared) {
        if (!unshared->future().isFinished()) {
            unshared->setException(std::make_exception_ptr(FutureUnanswered()));
            unshared->finish();
        }
        delete unshared;
    });
    promise->start();
    return promise;
}

// The finished future as its readers take it: its answer, or a failure. One that ended with no
// answer (cancelled, its promise let go, finished empty; for void, cancelled) fails with
// FutureUnanswered, so that reading it never touches a result that is not there.
template<typename T>
QFuture<T> answeredOrFailed(const QFuture<T> &future)
{
    QFuture<T> copy = future;
    try {
        copy.waitForFinished();
    } catch (...) {
        return copy; // holds its own failure
    }
    if constexpr (std::is_void_v<T>) {
        if (!copy.isCanceled())
            return copy;
    } else {
        if (copy.resultCount() > 0)
            return copy;
    }
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(FutureUnanswered()));
}

// The one door for work off the GUI thread. The worker's exception reaches the continuation
// unchanged (QtConcurrent::run would wrap our types and lose the user text).
template<typename Fn>
auto runAsync(Fn &&fn, QThreadPool *pool = QThreadPool::globalInstance())
    -> QFuture<std::invoke_result_t<std::decay_t<Fn>>>
{
    using T = std::invoke_result_t<std::decay_t<Fn>>;
    auto promise = startedPromise<T>();
    QFuture<T> future = promise->future();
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
// gone by then. fn is given the future as answeredOrFailed gives it: an answer, or a failure to
// rethrow, never a cancelled future without a result. Use this rather than
// QFuture::then(context, ...), which asserts in Qt 6.4 when the context dies first. The returned
// future ends after fn, with fn's failure, or fails with FutureUnanswered when the context goes
// first.
template<typename T, typename Fn>
QFuture<void> thenOn(QObject *context, QFuture<T> future, Fn &&fn)
{
    auto promise = startedPromise<void>();
    QFuture<void> done = promise->future();
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, promise, fn = std::forward<Fn>(fn)]() mutable {
                         // fn may end the context (a notifier whose new state lets its owner
                         // go), and the watcher with it: a deleteLater on it then would post an
                         // event to a deleted object.
                         const QPointer<QFutureWatcher<T>> alive(watcher);
                         try {
                             const QFuture<T> finished = answeredOrFailed(watcher->future());
                             fn(finished);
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

// fn(answer of future) on context's thread, as a future of its own: the future's failure, or
// fn's, reaches the caller, and the context going first fails it with FutureUnanswered.
template<typename T, typename Fn>
auto mapOn(QObject *context, const QFuture<T> &future, Fn fn)
    -> QFuture<std::invoke_result_t<Fn &, T>>
{
    using R = std::invoke_result_t<Fn &, T>;
    auto promise = startedPromise<R>();
    QFuture<R> mapped = promise->future();
    whenFinished(future, context, [promise, fn = std::move(fn)](const QFuture<T> &done) mutable {
        try {
            promise->addResult(fn(done.result()));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return mapped;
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
// the sequence with that failure, and so does a step whose future ends cancelled; the sequence
// fails with FutureUnanswered when context is gone.
inline QFuture<void> runSteps(QObject *context, QList<Step> steps)
{
    auto promise = startedPromise<void>();
    QFuture<void> done = promise->future();
    detail::runStepsFrom(context, std::make_shared<const QList<Step>>(std::move(steps)), 0,
                         promise);
    return done;
}

// The future's result, or the worker's exception rethrown; a future that ended without a result
// throws FutureUnanswered instead of reading a result that is not there. Blocks until it ends.
template<typename T>
T resultOf(const QFuture<T> &future)
{
    QFuture<T> copy = future;
    copy.waitForFinished();
    if (copy.resultCount() == 0)
        throw FutureUnanswered();
    return copy.result();
}
