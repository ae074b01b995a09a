#pragma once

#include "foundation/utils/session_epoch.h"

#include <QString>

#include <optional>

class SecureStorage;
class WriteQueue;

// The credentials of the cloud session in the secure store. Calls block; run them on a worker.
// Every write goes through the one write queue (share it between all token stores), so a
// refresh and a sign-out never interleave; reads do not wait for it. A failing store throws
// AppException to the caller of that read or write only.
class TokenStore final
{
public:
    TokenStore(SecureStorage &storage, WriteQueue &queue);

    // Writes the access token, the refresh token and the expiry (ms since the epoch), and the
    // user id only when given.
    void save(const QString &accessToken, qint64 expiresAtMs, const QString &refreshToken,
              const std::optional<QString> &uid = {});
    void setUid(const QString &uid);
    // Empties the whole secure store; never interleaves with a save guarded by the epoch.
    void clear();

    // The session epoch of these credentials: saves made for a session that has ended since
    // they began go through epoch().runIfCurrent and are dropped.
    [[nodiscard]] SessionEpoch &epoch() { return m_epoch; }

    [[nodiscard]] std::optional<QString> accessToken() const;
    [[nodiscard]] std::optional<QString> refreshToken() const;
    // When the access token expires (ms since the epoch), or none when not known.
    [[nodiscard]] std::optional<qint64> expiresAtMs() const;
    [[nodiscard]] std::optional<QString> uid() const;
    [[nodiscard]] bool isLoggedIn() const;

private:
    SecureStorage &m_storage;
    WriteQueue &m_queue;
    SessionEpoch m_epoch;
};
