#pragma once

#include "foundation/utils/json_fwd.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// The signed-in user as the application knows it (also the cached user on the device).
struct DirectusUser
{
    QString id;
    std::optional<QString> email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> subscription; // the tenant id
    std::optional<QString> role;         // the role id on the server

    bool operator==(const DirectusUser &) const = default;

    // "id" must be text; "email", "first_name" and "last_name" text or null; "subscription" and
    // "role" take the text form of any value. Throws AppException for a value of the wrong type.
    [[nodiscard]] static DirectusUser fromJson(const Json &json);
    // The six keys, in order, with null for missing values.
    [[nodiscard]] Json toJson() const;
    // First and last name, else the e-mail, else "Pengguna".
    [[nodiscard]] QString displayName() const;
};

[[nodiscard]] size_t qHash(const DirectusUser &user, size_t seed = 0);
