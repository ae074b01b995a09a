#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "support/wait.h"

#include <QTest>

#include <memory>
#include <optional>

// The value a future provider settles on, kept alive by a listener; none when it fails or does
// not settle within the wait.
template<typename T>
[[nodiscard]] std::optional<T> awaitAnswer(ProviderContainer &container,
                                           const NotifierProvider<FutureNotifier<T>> &provider)
{
    container.listen<std::shared_ptr<FutureNotifier<T>>>(provider, nullptr, [](const auto &) {});
    std::optional<T> value;
    (void)waitUntil([&] {
        const AsyncValue<T> state = container.read(provider)->state();
        if (state.isLoading() || !state.hasValue())
            return false;
        value = state.value();
        return true;
    });
    return value;
}
