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
// next settles. Fails with the read's error.
template<typename T>
QFuture<T> settledValue(std::shared_ptr<FutureNotifier<T>> notifier)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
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

// settledValue of a provider that nobody else may watch: it is listened to, and so kept, until
// its read has settled.
template<typename T>
QFuture<T> settledRead(ProviderContainer &container,
                       const NotifierProvider<FutureNotifier<T>> &provider)
{
    auto *keeper = new QObject(&container);
    container.listen<std::shared_ptr<FutureNotifier<T>>>(
        provider, keeper, [](const std::shared_ptr<FutureNotifier<T>> &) {});
    QFuture<T> value = settledValue(container.read(provider));
    whenFinished(value, keeper, [keeper](const QFuture<T> &) { keeper->deleteLater(); });
    return value;
}
