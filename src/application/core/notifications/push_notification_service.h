#pragma once

#include "foundation/models/directus_user.h"
#include "application/core/notifications/app_notification_payload.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AnalyticsService;
class DeviceRegistrationApi;
class NotificationCenter;
class Preferences;
class PushMessagingClient;

// What the registration tells the server about this device besides its ids.
struct PushDeviceInfo
{
    QString platform;
    QString appVersion;
    QString buildNumber;
    QString locale; // a language tag, e.g. "id-ID"

    // This build's platform, version and build number, and the system locale.
    [[nodiscard]] static PushDeviceInfo current();
};

// The device's push registration. Lives on the GUI thread; the messaging client and the server
// are asked on workers. Failures are absorbed: permission problems answer false, a failed
// registration becomes the event "push_registration_failed", a failed removal is ignored.
class PushNotificationService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushNotificationService)

public:
    using PayloadHandler = std::function<void(const AppNotificationPayload &)>;
    using UserReader = std::function<std::optional<DirectusUser>()>;
    using BranchReader = std::function<std::optional<QString>()>;
    using MessagingFactory = std::function<std::shared_ptr<PushMessagingClient>()>;

    PushNotificationService(std::shared_ptr<DeviceRegistrationApi> api,
                            std::shared_ptr<Preferences> prefs,
                            std::shared_ptr<AnalyticsService> analytics,
                            std::shared_ptr<NotificationCenter> notificationCenter,
                            MessagingFactory messaging, PushDeviceInfo device,
                            QObject *parent = nullptr);
    ~PushNotificationService() override;

    // "push_notifications_enabled"; absent is false.
    [[nodiscard]] bool enabled() const;
    // Keeps the callbacks and listens for opened notifications.
    void initialize(PayloadHandler onOpened, UserReader readUser, BranchReader readBranch);
    QFuture<bool> requestPermission();
    // Answers whether the switch took effect.
    QFuture<bool> setEnabled(bool enabled);
    QFuture<void> syncCurrentUser();
    QFuture<void> syncForUser(const std::optional<QString> &branchId);
    // Never fails.
    QFuture<void> unregisterCurrentDevice();
    void dispose();

private:
    struct Shared;

    std::shared_ptr<PushMessagingClient> messaging();
    void logPermissionResult(const QString &status);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<AnalyticsService> m_analytics;
    std::shared_ptr<NotificationCenter> m_notificationCenter;
    MessagingFactory m_messagingFactory;
    std::shared_ptr<PushMessagingClient> m_messaging;
    PayloadHandler m_onOpened;
    UserReader m_readUser;
    BranchReader m_readBranch;
    QMetaObject::Connection m_openedConnection;
};
