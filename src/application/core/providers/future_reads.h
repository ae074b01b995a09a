#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <optional>
#include <utility>

// The notifier of a provider whose answer is known without a read.
template<typename T>
std::shared_ptr<FutureNotifier<T>> answeredNotifier(T value)
{
    return std::make_shared<FutureNotifier<T>>(AsyncValue<T>::data(std::move(value)));
}

// A new read on a worker for a provider's build; the last answer stays on screen while it runs.
template<typename T, typename Read>
std::shared_ptr<FutureNotifier<T>> readOnWorker(ProviderRef &ref, Read read)
{
    using NotifierPtr = std::shared_ptr<FutureNotifier<T>>;
    const std::optional<NotifierPtr> previous = ref.previous<NotifierPtr>();
    auto notifier = std::make_shared<FutureNotifier<T>>(
        previous && *previous ? (*previous)->state().reloading() : AsyncValue<T>::loading());
    notifier->load(std::move(read));
    return notifier;
}

// The notifier of a provider computed from another provider's state: derive of its value, kept
// through its reloads and failures as that state keeps its value.
template<typename R, typename T, typename Derive>
std::shared_ptr<FutureNotifier<R>> derivedNotifier(const AsyncValue<T> &source, Derive derive)
{
    std::optional<R> value;
    if (source.hasValue())
        value = derive(source.value());
    AsyncValue<R> state = AsyncValue<R>::loading();
    if (source.hasError())
        state = AsyncValue<R>::failure(source.error(), std::move(value));
    else if (value)
        state = AsyncValue<R>::data(std::move(*value));
    if (source.isLoading() && !state.isLoading())
        state = state.reloading();
    return std::make_shared<FutureNotifier<R>>(std::move(state));
}

// The notifier's answer once its read has finished: at once when it is not loading, else when it
// next settles. Fails with the read's error, and with FutureUnanswered when the notifier goes
// before it has settled (its provider let go meanwhile): the caller keeps it, or uses
// settledRead.
template<typename T>
QFuture<T> settledValue(std::shared_ptr<FutureNotifier<T>> notifier)
{
    // Released with the connection below when the notifier goes first: the future then fails.
    auto promise = startedPromise<T>();
    QFuture<T> future = promise->future();
    auto settle = [promise](const AsyncValue<T> &state) {
        if (state.isLoading())
            return false;
        if (state.hasError())
            promise->setException(state.error());
        else
            promise->addResult(state.value());
        promise->finish();
        return true;
    };
    if (settle(notifier->state()))
        return future;
    auto connection = std::make_shared<QMetaObject::Connection>();
    FutureNotifier<T> *raw = notifier.get();
    *connection = QObject::connect(raw, &ChangeNotifier::changed, raw, [raw, settle, connection] {
        if (settle(raw->state()))
            QObject::disconnect(*connection);
    });
    return future;
}

// The provider's answer for one reader that nobody else may watch: the provider is listened to,
// and its notifier held, until the read has settled, so a read for a one-time answer is never
// let go half way.
template<typename T>
QFuture<T> settledRead(ProviderContainer &container,
                       const NotifierProvider<FutureNotifier<T>> &provider)
{
    auto *keeper = new QObject(&container);
    container.listen<std::shared_ptr<FutureNotifier<T>>>(
        provider, keeper, [](const std::shared_ptr<FutureNotifier<T>> &) {});
    std::shared_ptr<FutureNotifier<T>> notifier = container.read(provider);
    QFuture<T> value = settledValue(notifier);
    whenFinished(value, keeper, [keeper, held = std::move(notifier)](const QFuture<T> &) {
        keeper->deleteLater();
    });
    return value;
}
