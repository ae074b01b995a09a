#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include <memory>

// The report a provider holds once its read has ended: at once when it is there, else when the
// read finishes; a failed read fails the future. Watching keeps the provider alive until then;
// nothing more happens once context is gone.
template<typename T>
QFuture<T> awaitReport(ProviderContainer &container,
                       const NotifierProvider<FutureNotifier<T>> &provider, QObject *context)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    auto settle = [promise](const AsyncValue<T> &state) {
        if (state.hasError()) {
            promise->setException(state.error());
        } else if (state.hasValue() && !state.isLoading()) {
            promise->addResult(state.value());
        } else {
            return false;
        }
        promise->finish();
        return true;
    };
    if (settle(container.read(provider)->state()))
        return future;
    auto id = std::make_shared<int>(0);
    *id = container.listen<std::shared_ptr<FutureNotifier<T>>>(
        provider, context, [&container, id, settle, context](const auto &notifier) {
            if (*id == 0 || !settle(notifier->state()))
                return;
            const int done = *id;
            *id = 0;
            // Not from inside the container's own notification.
            QMetaObject::invokeMethod(
                context, [&container, done] { container.removeListener(done); },
                Qt::QueuedConnection);
        });
    return future;
}
