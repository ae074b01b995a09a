#pragma once

#include "application/core/providers/provider_container.h"
#include "application/core/notifications/app_notification_payload.h"
#include "application/core/notifications/push_notification_service.h"

#include <memory>
#include <optional>

class DeviceRegistrationApi;
class NotificationCenter;
class PushPreferenceController;

using PendingNotificationNotifier = ValueNotifier<std::optional<AppNotificationPayload>>;

extern const Provider<std::shared_ptr<DeviceRegistrationApi>> deviceRegistrationApiProvider;
extern const Provider<std::shared_ptr<NotificationCenter>> notificationCenterProvider;
// Makes the messaging client when the push service first needs it.
extern const Provider<PushNotificationService::MessagingFactory> pushMessagingFactoryProvider;
extern const Provider<PushDeviceInfo> pushDeviceInfoProvider;
extern const Provider<std::shared_ptr<PushNotificationService>> pushNotificationServiceProvider;
extern const NotifierProvider<PushPreferenceController> pushPreferenceProvider;
// The notification the user opened that has not been routed yet.
extern const NotifierProvider<PendingNotificationNotifier> pendingNotificationProvider;
