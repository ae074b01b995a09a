/*
 * Keeps the signed-in user as JSON text in the preferences. Reading goes through decode, which
 * gets a checked object from storedObject and maps it, so damaged text gives none instead of an
 * error.
 */
#include "data/remote/session_cache.h"

#include "foundation/storage/preferences.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"

SessionCache::SessionCache(Preferences &preferences)
    : m_preferences(preferences)
{}

std::optional<Json> SessionCache::storedObject(const QString &key) const
{
    const std::optional<QString> text = m_preferences.getString(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    // With exceptions off, malformed text gives a discarded value, which is not an object, so the
    // next test rejects it too.
    Json json = Json::parse(text->toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

std::optional<DirectusUser> SessionCache::user() const
{
    return decode(StorageKey::CachedUser, &DirectusUser::fromJson);
}

void SessionCache::saveUser(const DirectusUser &user)
{
    m_preferences.setString(StorageKey::CachedUser, QString::fromStdString(user.toJson().dump()));
    // Stamped on every save, so saving an unchanged user still renews the validation time.
    m_preferences.setInt(StorageKey::SessionValidatedAt, Clock::nowMs());
}

void SessionCache::clear()
{
    m_preferences.remove(StorageKey::CachedUser);
    m_preferences.remove(StorageKey::CachedSubscription);
    m_preferences.remove(StorageKey::SessionValidatedAt);
}
