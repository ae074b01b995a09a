/*
 * Runs the session's server calls and carries their results into the token store and the session
 * cache. Validating, restoring and signing in note the epoch before they ask the server, and their
 * later saves and clears take effect only while that epoch is still current. beginSessionChange
 * advances it, so it has to run before login starts: advancing it during a login makes that login
 * throw. Signing out clears without comparing epochs.
 */
#include "data/remote/auth_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/error_code.h"
#include "data/remote/auth_tokens.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"

AuthRepository::AuthRepository(std::shared_ptr<DirectusAuthApi> api,
                               std::shared_ptr<TokenStore> tokens,
                               std::shared_ptr<SessionCache> cache,
                               std::chrono::milliseconds meLimit)
    : m_api(std::move(api))
    , m_tokens(std::move(tokens))
    , m_cache(std::move(cache))
    , m_meLimit(meLimit)
{}

std::optional<DirectusUser> AuthRepository::cachedUser() const
{
    return m_cache->user();
}

bool AuthRepository::isSessionInvalid(const std::exception_ptr &error) const
{
    // The token store is read as it stands after the failure, so once the tokens are gone any
    // error ends the session, whatever its status.
    if (!m_tokens->isLoggedIn())
        return true;
    const int status = httpStatusOf(error);
    if (status == 401 || status == 403) {
        const std::optional<QString> refresh = m_tokens->refreshToken();
        return !refresh || refresh->isEmpty();
    }
    return false;
}

void AuthRepository::beginSessionChange()
{
    m_tokens->epoch().advance();
}

// False means the session changed and nothing was written. With `withUid` the user's id is kept
// beside the tokens too, where restoreSession finds it when the cache is empty.
bool AuthRepository::saveIfCurrent(quint64 epoch, const DirectusUser &user, bool withUid)
{
    return m_tokens->epoch().runIfCurrent(epoch, [&] {
        if (withUid)
            m_tokens->setUid(user.id);
        m_cache->saveUser(user);
    });
}

void AuthRepository::clearIfCurrent(quint64 epoch, bool tokensToo)
{
    m_tokens->epoch().runIfCurrent(epoch, [&] {
        if (tokensToo)
            m_tokens->clear();
        m_cache->clear();
    });
}

std::optional<DirectusUser> AuthRepository::validateSession()
{
    // Taken before the request, so a session change during it makes this epoch stale and the late
    // answer cannot overwrite the new session.
    const quint64 epoch = m_tokens->epoch().current();
    if (!m_tokens->isLoggedIn())
        return std::nullopt;
    try {
        const DirectusUser user = m_api->me(m_meLimit);
        saveIfCurrent(epoch, user, true);
        return user;
    } catch (...) {
        if (!isSessionInvalid(std::current_exception()))
            throw;
    }
    clearIfCurrent(epoch, true);
    return std::nullopt;
}

SessionRestore AuthRepository::restoreSession()
{
    const quint64 epoch = m_tokens->epoch().current();
    if (!m_tokens->isLoggedIn()) {
        clearIfCurrent(epoch, false);
        return {};
    }
    // Answered without a server call, so start-up does not wait on the network; the true flag
    // marks the user as unconfirmed.
    if (std::optional<DirectusUser> cached = m_cache->user())
        return {std::move(cached), true};
    try {
        const DirectusUser user = m_api->me(m_meLimit);
        saveIfCurrent(epoch, user, false);
        return {user, false};
    } catch (...) {
        if (isSessionInvalid(std::current_exception())) {
            clearIfCurrent(epoch, false);
            return {};
        }
    }
    // Reached when the request failed but the session still stands, as with a timeout. The stored
    // id alone then makes an offline user, whose other fields keep their defaults.
    const std::optional<QString> uid = m_tokens->uid();
    if (uid && !uid->isEmpty()) {
        DirectusUser offline;
        offline.id = *uid;
        return {offline, true};
    }
    // With no cached user, server answer or stored id, nothing tells whose session this is, so the
    // tokens go as well.
    clearIfCurrent(epoch, true);
    return {};
}

DirectusUser AuthRepository::login(const QString &email, const QString &password)
{
    const quint64 epoch = m_tokens->epoch().current();
    const AuthTokens tokens = m_api->login(email, password);
    const bool stored = m_tokens->epoch().runIfCurrent(epoch, [&] {
        m_tokens->save(tokens.accessToken, tokens.expiresAtMs, tokens.refreshToken);
    });
    if (!stored)
        throw AppException(QStringLiteral("Sesi berganti sebelum proses masuk selesai."));
    const DirectusUser user = m_api->me();
    // Checked a second time because the session can also change during the user request, after the
    // tokens were stored.
    if (!saveIfCurrent(epoch, user, true))
        throw AppException(QStringLiteral("Sesi berganti sebelum proses masuk selesai."));
    return user;
}

void AuthRepository::logout()
{
    // Read before the clearing below, which would leave nothing to end the server's session with.
    const std::optional<QString> refresh = m_tokens->refreshToken();
    if (refresh && !refresh->isEmpty()) {
        try {
            m_api->logout(*refresh);
        } catch (...) {
            // Signing out on this device must not depend on reaching the server.
        }
    }
    // No save of the ended session slips in between the two.
    m_tokens->epoch().runExclusive([this] {
        m_tokens->clear();
        m_cache->clear();
    });
}

void AuthRepository::requestPasswordReset(const QString &email)
{
    m_api->requestPasswordReset(email);
}
