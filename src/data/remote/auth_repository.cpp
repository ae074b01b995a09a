#include "data/remote/auth_repository.h"

#include "core/utils/app_exception.h"
#include "core/utils/error_code.h"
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
    if (!m_tokens->isLoggedIn())
        return true;
    const int status = httpStatusOf(error);
    if (status == 401 || status == 403) {
        const std::optional<QString> refresh = m_tokens->refreshToken();
        return !refresh || refresh->isEmpty();
    }
    return false;
}

std::optional<DirectusUser> AuthRepository::validateSession()
{
    if (!m_tokens->isLoggedIn())
        return std::nullopt;
    try {
        const DirectusUser user = m_api->me(m_meLimit);
        m_tokens->setUid(user.id);
        m_cache->saveUser(user);
        return user;
    } catch (...) {
        if (!isSessionInvalid(std::current_exception()))
            throw;
    }
    m_tokens->clear();
    m_cache->clear();
    return std::nullopt;
}

SessionRestore AuthRepository::restoreSession()
{
    if (!m_tokens->isLoggedIn()) {
        m_cache->clear();
        return {};
    }
    if (std::optional<DirectusUser> cached = m_cache->user())
        return {std::move(cached), true};
    try {
        const DirectusUser user = m_api->me(m_meLimit);
        m_cache->saveUser(user);
        return {user, false};
    } catch (...) {
        if (isSessionInvalid(std::current_exception())) {
            m_cache->clear();
            return {};
        }
    }
    const std::optional<QString> uid = m_tokens->uid();
    if (uid && !uid->isEmpty()) {
        DirectusUser offline;
        offline.id = *uid;
        return {offline, true};
    }
    m_tokens->clear();
    m_cache->clear();
    return {};
}

DirectusUser AuthRepository::login(const QString &email, const QString &password)
{
    const AuthTokens tokens = m_api->login(email, password);
    m_tokens->save(tokens.accessToken, tokens.expiresAtMs, tokens.refreshToken);
    const DirectusUser user = m_api->me();
    m_tokens->setUid(user.id);
    m_cache->saveUser(user);
    return user;
}

void AuthRepository::logout()
{
    const std::optional<QString> refresh = m_tokens->refreshToken();
    if (refresh && !refresh->isEmpty()) {
        try {
            m_api->logout(*refresh);
        } catch (...) {
            // Signing out on this device must not depend on reaching the server.
        }
    }
    m_tokens->clear();
    m_cache->clear();
}

void AuthRepository::requestPasswordReset(const QString &email)
{
    m_api->requestPasswordReset(email);
}
