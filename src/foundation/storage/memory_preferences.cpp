/*
 * Keeps preferences in a hash of QVariants and uses the variant's own type as the record of how a
 * value was written. Each getter fetches a copy through value() and checks that type before
 * converting. Setting a key again replaces value and type together.
 */
#include "foundation/storage/memory_preferences.h"

#include <QMutexLocker>

QVariant MemoryPreferences::value(const QString &key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

std::optional<QString> MemoryPreferences::getString(const QString &key) const
{
    const QVariant v = value(key);
    // QVariant would convert 5 to "5", so the type is tested first. An absent key gives an invalid
    // variant, which fails the test too.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> MemoryPreferences::getInt(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return v.toLongLong();
}

std::optional<bool> MemoryPreferences::getBool(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

bool MemoryPreferences::contains(const QString &key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

void MemoryPreferences::setString(const QString &key, const QString &value)
{
    const QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
}

void MemoryPreferences::setInt(const QString &key, qint64 value)
{
    const QMutexLocker lock(&m_mutex);
    // qint64 is stored as LongLong, the type getInt() tests for.
    m_values.insert(key, QVariant::fromValue(value));
}

void MemoryPreferences::setBool(const QString &key, bool value)
{
    const QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
}

void MemoryPreferences::remove(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    m_values.remove(key);
}
