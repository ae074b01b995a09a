#include "data/remote/session_cache.h"

#include "core/storage/preferences.h"
#include "core/utils/app_constants.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

SessionCache::SessionCache(Preferences &preferences)
    : m_preferences(preferences)
{}

std::optional<Json> SessionCache::storedObject(const QString &key) const
{
    const std::optional<QString> text = m_preferences.getString(key);
    if (!text || text->isEmpty())
        return std::nullopt;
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
    m_preferences.setInt(StorageKey::SessionValidatedAt, Clock::nowMs());
}

void SessionCache::clear()
{
    m_preferences.remove(StorageKey::CachedUser);
    m_preferences.remove(StorageKey::CachedSubscription);
    m_preferences.remove(StorageKey::SessionValidatedAt);
}
