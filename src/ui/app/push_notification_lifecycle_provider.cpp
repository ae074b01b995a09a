/*
 * Builds the push lifecycle from the container and a navigation callback; the callback holds the
 * router by shared pointer, so the router lives at least as long as the callback.
 */
#include "ui/app/push_notification_lifecycle_provider.h"

#include "ui/app/push_notification_lifecycle.h"
#include "ui/core/navigation/router/app_router.h"

const Provider<std::shared_ptr<PushNotificationLifecycle>> pushNotificationLifecycleProvider(
    QStringLiteral("pushNotificationLifecycleProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AppRouter> router = ref.read(routerProvider);
        return std::make_shared<PushNotificationLifecycle>(
            ref.container(), [router](const QString &location) { router->go(location); });
    });
