/*
 * Reads and writes the session's credentials in secure storage under fixed keys. Writes take a
 * turn in the shared queue, while reads go straight to storage, so a read made during a save can
 * see some new values beside old ones.
 */
#include "data/remote/token_store.h"

#include "foundation/storage/secure_storage.h"
#include "foundation/utils/app_constants.h"
#include "data/remote/write_queue.h"

TokenStore::TokenStore(SecureStorage &storage, WriteQueue &queue)
    : m_storage(storage)
    , m_queue(queue)
{}

void TokenStore::save(const QString &accessToken, qint64 expiresAtMs, const QString &refreshToken,
                      const std::optional<QString> &uid)
{
    // All the values are written in one turn, so no other queued write falls between them.
    // Capturing by reference is sound because run() returns only after the action has ended.
    m_queue.run([&] {
        m_storage.write(StorageKey::AccessToken, accessToken);
        m_storage.write(StorageKey::RefreshToken, refreshToken);
        m_storage.write(StorageKey::TokenExpiry, QString::number(expiresAtMs));
        // Without a uid the stored one stays as it is.
        if (uid)
            m_storage.write(StorageKey::UserId, *uid);
    });
}

void TokenStore::setUid(const QString &uid)
{
    m_queue.run([&] { m_storage.write(StorageKey::UserId, uid); });
}

void TokenStore::clear()
{
    // The epoch is entered first and the queue second, as in a save run inside the epoch; keep
    // this order, since opposite orders can deadlock.
    m_epoch.runExclusive([this] { m_queue.run([this] { m_storage.removeAll(); }); });
}

std::optional<QString> TokenStore::accessToken() const
{
    return m_storage.read(StorageKey::AccessToken);
}

std::optional<QString> TokenStore::refreshToken() const
{
    return m_storage.read(StorageKey::RefreshToken);
}

std::optional<qint64> TokenStore::expiresAtMs() const
{
    bool isNumber = false;
    // A missing expiry becomes empty text, which fails the conversion and so gives none, as does
    // text that is not a number.
    const qint64 at =
        m_storage.read(StorageKey::TokenExpiry).value_or(QString()).toLongLong(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return at;
}

std::optional<QString> TokenStore::uid() const
{
    return m_storage.read(StorageKey::UserId);
}

bool TokenStore::isLoggedIn() const
{
    const std::optional<QString> token = accessToken();
    // Only the token's presence counts; its expiry is not looked at.
    return token && !token->isEmpty();
}
