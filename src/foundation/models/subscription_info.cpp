/*
 * Converts the tenant record to and from JSON. The two directions mirror each other: an absent
 * text is written as null, and null or a missing key reads back as absent. Input that is not an
 * object yields the default record instead of an error.
 */
#include "foundation/models/subscription_info.h"

#include "foundation/utils/json.h"

namespace {

std::optional<QString> textOf(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Other types are kept as their JSON text, so the number 12 reads as "12".
    return QString::fromStdString(it->dump());
}

} // namespace

Json SubscriptionInfo::toJson() const
{
    Json json = Json::object();
    json["business_name"] = businessName ? Json(*businessName) : Json(nullptr);
    json["package"] = package ? Json(*package) : Json(nullptr);
    json["has_cloud_migration"] = hasCloudMigration;
    return json;
}

SubscriptionInfo SubscriptionInfo::fromJson(const Json &json)
{
    SubscriptionInfo info;
    if (!json.is_object())
        return info;
    info.businessName = textOf(json, "business_name");
    info.package = textOf(json, "package");
    const auto migrated = json.find("has_cloud_migration");
    // The type test must precede get<bool>, which throws on a non-boolean value.
    info.hasCloudMigration =
        migrated != json.end() && migrated->is_boolean() && migrated->get<bool>();
    return info;
}
