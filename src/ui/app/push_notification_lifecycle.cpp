/*
 * Connects the push service to the session and holds an opened notification until it can be
 * routed. The payload is stored as pending, and drain is tried again whenever a notification
 * opens, the user changes or the bootstrapped state changes. Device registration follows the user
 * and the branch separately, through the service that the listeners keep alive.
 */
#include "ui/app/push_notification_lifecycle.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/notifications/push_notification_providers.h"

PushNotificationLifecycle::PushNotificationLifecycle(ProviderContainer &container,
                                                     Navigate navigate, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_navigate(std::move(navigate))
{
    const std::shared_ptr<PushNotificationService> service =
        m_container.read(pushNotificationServiceProvider);
    service->initialize(
        [this](const AppNotificationPayload &payload) {
            // Stored before draining, so a notification opened before sign-in waits for a later
            // drain.
            m_container.read(pendingNotificationProvider)->set(payload);
            drain();
        },
        [this] { return m_container.read(signedInUserProvider); },
        [this] { return m_container.read(operationalBranchProvider); });

    m_container.listen<std::optional<DirectusUser>>(
        signedInUserProvider, this,
        [this, service](const std::optional<DirectusUser> &user) {
            const std::optional<QString> id =
                user ? std::optional<QString>(user->id) : std::nullopt;
            // Only a changed id registers again, not other updates to the same user. Signing out
            // clears the remembered id, so the same user signing in again is registered anew.
            if (user && id != m_previousUserId)
                service->syncForUser(m_container.read(operationalBranchProvider));
            m_previousUserId = id;
            drain();
        },
        true);
    m_container.listen<bool>(bootstrappedProvider, this, [this](const bool &) { drain(); });
    m_container.listen<std::optional<QString>>(
        operationalBranchProvider, this,
        [service](const std::optional<QString> &) { service->syncCurrentUser(); });
}

void PushNotificationLifecycle::drain()
{
    if (!m_container.read(bootstrappedProvider))
        return;
    const std::optional<DirectusUser> user = m_container.read(signedInUserProvider);
    const std::shared_ptr<PendingNotificationNotifier> pending =
        m_container.read(pendingNotificationProvider);
    const std::optional<AppNotificationPayload> payload = pending->state();
    if (!user || !payload)
        return;
    const QString payloadTenant = payload->subscription.value_or(QString());
    const QString userTenant = user->subscription.value_or(QString());
    // Cleared before the tenant check and the navigation: a refused message is dropped rather than
    // retried, and a drain set off by navigating finds nothing to route twice.
    pending->set(std::nullopt);
    // A message for another tenant must never open this tenant's pages.
    if (!payloadTenant.isEmpty() && !userTenant.isEmpty() && payloadTenant != userTenant)
        return;
    m_navigate(routeOf(payload->target));
}
