#pragma once

#include "foundation/models/directus_user.h"

#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class DirectusAuthApi;
class SessionCache;
class TokenStore;

// The outcome of restoring a session at start-up: the user, and whether the server still has to
// confirm it.
struct SessionRestore
{
    std::optional<DirectusUser> user;
    bool revalidate = false;
};

// Storage and server work of the session: tokens, the cached user and "/users/me". Every call
// but cachedUser and beginSessionChange blocks; run them on a worker. A save or clear that a
// call makes after a sign-in or sign-out began (beginSessionChange) is dropped.
class AuthRepository final
{
public:
    static constexpr std::chrono::milliseconds MeLimit{6000};

    AuthRepository(std::shared_ptr<DirectusAuthApi> api, std::shared_ptr<TokenStore> tokens,
                   std::shared_ptr<SessionCache> cache,
                   std::chrono::milliseconds meLimit = MeLimit);

    [[nodiscard]] std::optional<DirectusUser> cachedUser() const;
    // A sign-in, sign-out or demo change begins: work started before it saves nothing more.
    void beginSessionChange();
    // The confirmed user; none when there is no session or the server refused it (tokens and
    // cache then cleared). A failure that does not end the session is thrown.
    [[nodiscard]] std::optional<DirectusUser> validateSession();
    [[nodiscard]] SessionRestore restoreSession();
    // Throws AppException when another sign-in or sign-out began meanwhile.
    [[nodiscard]] DirectusUser login(const QString &email, const QString &password);
    // Server sign-out (its failures ignored), then tokens and cache cleared.
    void logout();
    void requestPasswordReset(const QString &email);

    // A "/users/me" failure ends the session only without an access token, or on 401/403 with no
    // refresh token left; anything else keeps it as an offline session.
    [[nodiscard]] bool isSessionInvalid(const std::exception_ptr &error) const;

private:
    bool saveIfCurrent(quint64 epoch, const DirectusUser &user, bool withUid);
    void clearIfCurrent(quint64 epoch, bool tokensToo);

    std::shared_ptr<DirectusAuthApi> m_api;
    std::shared_ptr<TokenStore> m_tokens;
    std::shared_ptr<SessionCache> m_cache;
    std::chrono::milliseconds m_meLimit;
};
