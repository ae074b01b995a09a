#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

#include <optional>

// The tenant record as the device knows it; its JSON form is also the cached copy.
struct SubscriptionInfo
{
    std::optional<QString> businessName;
    std::optional<QString> package; // "Pro" means pro mode
    bool hasCloudMigration = false;

    bool operator==(const SubscriptionInfo &) const = default;

    [[nodiscard]] bool isPro() const { return package == QLatin1String("Pro"); }
    [[nodiscard]] Json toJson() const;
    // Reads the server's or the cached form; only a boolean true counts as migrated.
    [[nodiscard]] static SubscriptionInfo fromJson(const Json &json);
};
