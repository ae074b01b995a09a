/*
 * Wires the push service to its parts: the registration API over the server client, the
 * preferences, analytics, the notification center, the messaging factory and the device details.
 * The preference controller sits on top of that service, while the pending notification stands
 * apart from the chain. Dependencies are watched, so a change in one rebuilds what is built on it.
 */
#include "application/core/notifications/push_notification_providers.h"

#include "application/core/app/app_providers.h"
#include "application/core/providers/keep_alive.h"
#include "data/remote/device_registration_api.h"
#include "data/remote/directus_client.h"
#include "application/core/notifications/notification_center.h"
#include "application/core/notifications/push_messaging_client.h"
#include "application/core/notifications/push_preference_controller.h"

const Provider<std::shared_ptr<DeviceRegistrationApi>> deviceRegistrationApiProvider(
    QStringLiteral("deviceRegistrationApiProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        const CloudSettings settings = ref.watch(cloudSettingsProvider);
        // The API object is built on a reference to the client, so the client is tied to its
        // lifetime.
        return keepingAlive(
            std::make_unique<DeviceRegistrationApi>(*client, settings.deviceRegisterFlowId,
                                                    settings.deviceUnregisterFlowId),
            client);
    });

const Provider<std::shared_ptr<NotificationCenter>>
    notificationCenterProvider(QStringLiteral("notificationCenterProvider"),
                               [](ProviderRef &) -> std::shared_ptr<NotificationCenter> {
                                   // The lambda spells out its return type because the desktop
                                   // class would otherwise be deduced instead of the interface.
                                   return std::make_shared<DesktopNotificationCenter>();
                               });

const Provider<PushNotificationService::MessagingFactory>
    pushMessagingFactoryProvider(QStringLiteral("pushMessagingFactoryProvider"),
                                 [](ProviderRef &) -> PushNotificationService::MessagingFactory {
                                     // Gives a factory, not a client. Each call makes a new
                                     // client; the push service calls it once and keeps the
                                     // result.
                                     return [] {
                                         return std::make_shared<DesktopPushMessagingClient>();
                                     };
                                 });

const Provider<PushDeviceInfo> pushDeviceInfoProvider(QStringLiteral("pushDeviceInfoProvider"),
                                                      [](ProviderRef &) {
                                                          return PushDeviceInfo::current();
                                                      });

const Provider<std::shared_ptr<PushNotificationService>> pushNotificationServiceProvider(
    QStringLiteral("pushNotificationServiceProvider"), [](ProviderRef &ref) {
        // A rebuilt service is a new object: it has no handlers and no link to a messaging client
        // until initialize is called on it.
        auto service = std::make_shared<PushNotificationService>(
            ref.watch(deviceRegistrationApiProvider), ref.watch(sharedPrefsProvider),
            ref.watch(analyticsProvider), ref.watch(notificationCenterProvider),
            ref.watch(pushMessagingFactoryProvider), ref.watch(pushDeviceInfoProvider));
        // Cuts the link to the messaging client at disposal, even if someone else still holds the
        // service.
        ref.onDispose([service] { service->dispose(); });
        return service;
    });

const NotifierProvider<PushPreferenceController>
    pushPreferenceProvider(QStringLiteral("pushPreferenceProvider"), [](ProviderRef &ref) {
        return std::make_shared<PushPreferenceController>(
            ref.watch(pushNotificationServiceProvider));
    });

// Watches nothing, so a rebuild of the push service leaves a waiting notification in place.
const NotifierProvider<PendingNotificationNotifier>
    pendingNotificationProvider(QStringLiteral("pendingNotificationProvider"), [](ProviderRef &) {
        return std::make_shared<PendingNotificationNotifier>();
    });
