/*
 * Keeps secrets in a hash, with each operation holding the mutex for its whole duration. Removing
 * an unknown key does nothing.
 */
#include "foundation/storage/memory_secure_storage.h"

#include <QMutexLocker>

std::optional<QString> MemorySecureStorage::read(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    // Copied into the result while the lock is still held, so later changes cannot affect it.
    return *found;
}

void MemorySecureStorage::write(const QString &key, const QString &value)
{
    const QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
}

void MemorySecureStorage::remove(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    m_values.remove(key);
}

void MemorySecureStorage::removeAll()
{
    const QMutexLocker lock(&m_mutex);
    m_values.clear();
}
