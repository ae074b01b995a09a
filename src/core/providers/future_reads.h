#pragma once

#include "core/providers/future_notifier.h"
#include "core/providers/provider_container.h"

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
