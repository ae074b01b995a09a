#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"

#include <QObject>

#include <functional>
#include <memory>

// Runs fn with the provider's notifier now, whenever the provider hands out another one and
// whenever the one on hand changes, for as long as context lives. Returns the listener id
// (listening keeps an auto-dispose provider alive).
template<typename N>
int followNotifier(ProviderContainer &container, const Provider<std::shared_ptr<N>> &provider,
                   QObject *context, std::function<void(const std::shared_ptr<N> &)> fn)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    return container.listen<std::shared_ptr<N>>(
        provider, context,
        [context, fn, connection](const std::shared_ptr<N> &notifier) {
            QObject::disconnect(*connection);
            if (notifier) {
                std::weak_ptr<N> weak = notifier;
                *connection =
                    QObject::connect(notifier.get(), &ChangeNotifier::changed, context, [fn, weak] {
                        if (const auto held = weak.lock())
                            fn(held);
                    });
            }
            fn(notifier);
        },
        true);
}
