#pragma once

#include <QString>

// The platform's local notification service. Blocking; called from workers.
class NotificationCenter
{
public:
    virtual ~NotificationCenter() = default;
    // Whether the user lets the application show notifications.
    [[nodiscard]] virtual bool requestPermission() = 0;
    // Shows a notification on this device; a later one of the same id replaces it.
    virtual void showLocal(const QString &id, const QString &body) = 0;
};

// This desktop grants no notification permission and shows nothing.
class DesktopNotificationCenter final : public NotificationCenter
{
public:
    [[nodiscard]] bool requestPermission() override { return false; }
    void showLocal(const QString &, const QString &) override {}
};
