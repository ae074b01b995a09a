/*
 * Declares a preferences store backed by one hash, where a key holds a single value of a single
 * type. A mutex guards the hash in getters and setters alike, and nothing outlives the object.
 */
#pragma once

#include "foundation/storage/preferences.h"

#include <QHash>
#include <QMutex>
#include <QVariant>

// Preferences held in memory (tests, and a store that must not touch the disk).
class MemoryPreferences final : public Preferences
{
public:
    [[nodiscard]] std::optional<QString> getString(const QString &key) const override;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const override;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const override;
    [[nodiscard]] bool contains(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void setInt(const QString &key, qint64 value) override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

private:
    // Takes m_mutex itself, and QMutex is not recursive, so do not call it with the lock held.
    [[nodiscard]] QVariant value(const QString &key) const;

    // Mutable so that const getters can lock it.
    mutable QMutex m_mutex;
    QHash<QString, QVariant> m_values;
};
