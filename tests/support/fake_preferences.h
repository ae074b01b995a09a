/*
 * Wraps an in-memory store for tests: reads go straight to it, while each setter and remove()
 * first passes through write(), which either throws or counts the call.
 */
#pragma once

#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/app_exception.h"

#include <atomic>

// Preferences in memory that count their writes and can be made to refuse them, as a full disk
// would.
class CountingPreferences final : public Preferences
{
public:
    [[nodiscard]] std::optional<QString> getString(const QString &key) const override
    {
        return m_store.getString(key);
    }
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const override
    {
        return m_store.getInt(key);
    }
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const override
    {
        return m_store.getBool(key);
    }
    [[nodiscard]] bool contains(const QString &key) const override { return m_store.contains(key); }
    void setString(const QString &key, const QString &value) override
    {
        write();
        m_store.setString(key, value);
    }
    void setInt(const QString &key, qint64 value) override
    {
        write();
        m_store.setInt(key, value);
    }
    void setBool(const QString &key, bool value) override
    {
        write();
        m_store.setBool(key, value);
    }
    void remove(const QString &key) override
    {
        write();
        m_store.remove(key);
    }

    // Counts calls, not changes: setting the same value twice adds 2.
    std::atomic<int> writes = 0;
    std::atomic<bool> failWrites = false;

private:
    void write()
    {
        // Throws before the count and before the caller touches the store. After one accepted
        // setInt and one refused, writes is still 1 and the first value can still be read.
        if (failWrites)
            throw AppException(QStringLiteral("Preferensi perangkat tidak dapat disimpan."));
        ++writes;
    }

    MemoryPreferences m_store;
};
