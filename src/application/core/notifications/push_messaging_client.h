#pragma once

#include "application/core/notifications/app_notification_payload.h"

#include <QObject>
#include <QString>

#include <optional>

enum class PushAuthorizationStatus { Authorized, Denied, NotDetermined, Provisional };

// "authorized", "denied", "notDetermined", "provisional".
[[nodiscard]] QString pushAuthorizationStatusName(PushAuthorizationStatus status);

// The push messaging platform. Its calls block and come from workers; they may throw.
// `opened` is emitted on the GUI thread when the user opens a push notification.
class PushMessagingClient : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushMessagingClient)

public:
    explicit PushMessagingClient(QObject *parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] virtual PushAuthorizationStatus requestPermission() = 0;
    virtual void setAutoInitEnabled(bool enabled) = 0;
    // This device's push token, or none.
    [[nodiscard]] virtual std::optional<QString> token() = 0;
    virtual void deleteToken() = 0;

Q_SIGNALS:
    void opened(const AppNotificationPayload &payload);
};

// This desktop has no push messaging: permission is denied, there is never a token, and no
// message ever arrives.
class DesktopPushMessagingClient final : public PushMessagingClient
{
    Q_OBJECT

public:
    [[nodiscard]] PushAuthorizationStatus requestPermission() override
    {
        return PushAuthorizationStatus::Denied;
    }
    void setAutoInitEnabled(bool) override {}
    [[nodiscard]] std::optional<QString> token() override { return std::nullopt; }
    void deleteToken() override {}
};
