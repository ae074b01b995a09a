#include "data/remote/token_store.h"

#include "core/storage/secure_storage.h"
#include "core/utils/app_constants.h"
#include "data/remote/write_queue.h"

TokenStore::TokenStore(SecureStorage &storage, WriteQueue &queue)
    : m_storage(storage)
    , m_queue(queue)
{}

QFuture<void> TokenStore::save(const QString &accessToken, qint64 expiresAtMs,
                               const QString &refreshToken, const std::optional<QString> &uid)
{
    return m_queue.enqueue([&storage = m_storage, accessToken, expiresAtMs, refreshToken, uid] {
        storage.write(StorageKey::AccessToken, accessToken);
        storage.write(StorageKey::RefreshToken, refreshToken);
        storage.write(StorageKey::TokenExpiry, QString::number(expiresAtMs));
        if (uid)
            storage.write(StorageKey::UserId, *uid);
    });
}

QFuture<void> TokenStore::setUid(const QString &uid)
{
    return m_queue.enqueue([&storage = m_storage, uid] { storage.write(StorageKey::UserId, uid); });
}

QFuture<void> TokenStore::clear()
{
    return m_queue.enqueue([&storage = m_storage] { storage.removeAll(); });
}

std::optional<QString> TokenStore::accessToken() const
{
    return m_storage.read(StorageKey::AccessToken);
}

std::optional<QString> TokenStore::refreshToken() const
{
    return m_storage.read(StorageKey::RefreshToken);
}

std::optional<QString> TokenStore::uid() const
{
    return m_storage.read(StorageKey::UserId);
}

bool TokenStore::isLoggedIn() const
{
    const std::optional<QString> token = accessToken();
    return token && !token->isEmpty();
}
