#pragma once

#include "foundation/storage/secure_storage.h"
#include "foundation/utils/app_exception.h"

#include <QHash>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <utility>

// The access token of a signed-in session as the secure store keeps it (the cloud client sends
// nothing past the sign-in without one), with no refresh token: a 401 goes to the caller.
inline QHash<QString, QString> sessionTokens()
{
    return {{QStringLiteral("bd_access_token"), QStringLiteral("access")}};
}

// Secure storage in memory that can fail a write, hold one write until released, and log calls.
class FakeSecureStorage final : public SecureStorage
{
public:
    FakeSecureStorage() = default;
    // Starts with these values, written by nobody (the log stays empty).
    explicit FakeSecureStorage(QHash<QString, QString> values)
        : m_values(std::move(values))
    {}

    std::optional<QString> read(const QString &key) override
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_values.constFind(key);
        return found == m_values.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }

    void write(const QString &key, const QString &value) override
    {
        std::unique_lock lock(m_mutex);
        m_log.append(QStringLiteral("write ") + key);
        if (key == m_holdKey) {
            m_holdKey.clear();
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
        }
        if (m_failures.value(key) > 0) {
            m_failures[key] -= 1;
            throw AppException(QStringLiteral("gagal menulis ") + key);
        }
        m_values.insert(key, value);
    }

    void remove(const QString &key) override
    {
        const std::lock_guard lock(m_mutex);
        m_log.append(QStringLiteral("remove ") + key);
        m_values.remove(key);
    }

    void removeAll() override
    {
        const std::lock_guard lock(m_mutex);
        m_log.append(QStringLiteral("removeAll"));
        m_values.clear();
    }

    void failNextWritesOf(const QString &key, int times = 1)
    {
        const std::lock_guard lock(m_mutex);
        m_failures[key] = times;
    }

    // The next write of `key` waits inside the store until release().
    void holdNextWriteOf(const QString &key)
    {
        const std::lock_guard lock(m_mutex);
        m_holdKey = key;
    }

    void waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }

    QHash<QString, QString> entries() const
    {
        const std::lock_guard lock(m_mutex);
        return m_values;
    }

    QStringList log() const
    {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QHash<QString, QString> m_values;
    QHash<QString, int> m_failures;
    QStringList m_log;
    QString m_holdKey;
    bool m_held = false;
};
