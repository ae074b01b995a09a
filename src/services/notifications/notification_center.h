#pragma once

// The platform's local notification service. Blocking; called from workers.
class NotificationCenter
{
public:
    virtual ~NotificationCenter() = default;
    // Whether the user lets the application show notifications.
    [[nodiscard]] virtual bool requestPermission() = 0;
};

// This desktop grants no notification permission.
class DesktopNotificationCenter final : public NotificationCenter
{
public:
    [[nodiscard]] bool requestPermission() override { return false; }
};
