#pragma once

#include "foundation/models/directus_user.h"
#include "foundation/utils/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <type_traits>

class Preferences;

// The last confirmed user (and tenant record) in the device preferences, so the application can
// start signed in without a network.
class SessionCache final
{
public:
    explicit SessionCache(Preferences &preferences);

    // The cached user, or none when missing, damaged or foreign.
    [[nodiscard]] std::optional<DirectusUser> user() const;
    // Stores the user, then the time of this validation.
    void saveUser(const DirectusUser &user);
    // Removes the cached user, the cached tenant record and the validation time.
    void clear();

    // The JSON object stored under `key` mapped by `map`; none when the text is absent, empty,
    // not a JSON object, or when `map` throws. Never throws.
    template<typename Map>
    [[nodiscard]] auto decode(const QString &key, Map &&map) const
        -> std::optional<std::invoke_result_t<Map, const Json &>>
    {
        const std::optional<Json> object = storedObject(key);
        if (!object)
            return std::nullopt;
        try {
            return map(*object);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

private:
    [[nodiscard]] std::optional<Json> storedObject(const QString &key) const;

    Preferences &m_preferences;
};
