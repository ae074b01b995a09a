#pragma once

#include "foundation/utils/json.h"

#include <QString>

#include <optional>

// The text form of a server value: text as it is, numbers and booleans as written, null (or a
// missing key) as none.
[[nodiscard]] inline std::optional<QString> jsonTextOf(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return value.get<QString>();
    return QString::fromStdString(value.dump());
}

[[nodiscard]] inline std::optional<QString> jsonTextOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : jsonTextOf(*found);
}
