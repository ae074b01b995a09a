#pragma once

#include "support/recording_analytics.h"
#include "application/core/notifications/notification_center.h"
#include "application/core/notifications/push_messaging_client.h"

#include <QStringList>

#include <mutex>
#include <utility>

// A messaging platform that grants what it is told to and hands out a token; calls are counted.
class FakePushMessagingClient final : public PushMessagingClient
{
public:
    PushAuthorizationStatus requestPermission() override
    {
        const std::lock_guard lock(m_mutex);
        return status;
    }
    void setAutoInitEnabled(bool enabled) override
    {
        const std::lock_guard lock(m_mutex);
        autoInit = enabled;
    }
    std::optional<QString> token() override
    {
        const std::lock_guard lock(m_mutex);
        return currentToken;
    }
    void deleteToken() override
    {
        const std::lock_guard lock(m_mutex);
        ++deletedTokens;
    }

    // Set before use; read after the operation has settled.
    PushAuthorizationStatus status = PushAuthorizationStatus::Authorized;
    std::optional<QString> currentToken = QStringLiteral("token-1");
    bool autoInit = false;
    int deletedTokens = 0;

private:
    std::mutex m_mutex;
};

class FakeNotificationCenter final : public NotificationCenter
{
public:
    explicit FakeNotificationCenter(bool granted)
        : m_granted(granted)
    {}
    bool requestPermission() override { return m_granted; }
    void showLocal(const QString &id, const QString &body) override
    {
        const std::lock_guard lock(m_mutex);
        shown.append({id, body});
    }

    QList<std::pair<QString, QString>> shown; // read after the operation has settled

private:
    bool m_granted;
    std::mutex m_mutex;
};
