#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class SecureStorage;
class WriteQueue;

// The credentials of the cloud session in the secure store. Every write goes through the one
// write queue (share it between all token stores), so a refresh and a sign-out never interleave;
// reads do not wait for it. Reads throw AppException when the store fails; a failed write fails
// only its own future.
class TokenStore final
{
public:
    TokenStore(SecureStorage &storage, WriteQueue &queue);

    // Writes the access token, the refresh token and the expiry (ms since the epoch), and the
    // user id only when given.
    QFuture<void> save(const QString &accessToken, qint64 expiresAtMs, const QString &refreshToken,
                       const std::optional<QString> &uid = {});
    QFuture<void> setUid(const QString &uid);
    // Empties the whole secure store.
    QFuture<void> clear();

    [[nodiscard]] std::optional<QString> accessToken() const;
    [[nodiscard]] std::optional<QString> refreshToken() const;
    [[nodiscard]] std::optional<QString> uid() const;
    [[nodiscard]] bool isLoggedIn() const;

private:
    SecureStorage &m_storage;
    WriteQueue &m_queue;
};
