/*
 * Converts a user between JSON and the DirectusUser struct, and derives a display name and a hash
 * from it. fromJson checks each value's type as it reads, and a failed check throws, so callers
 * get no half-filled user. toJson writes missing values as null, which fromJson reads back as
 * missing.
 */
#include "foundation/models/directus_user.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"

#include <QStringList>

namespace {

// Being noreturn, it lets the callers read the value right after the check without a further
// branch.
[[noreturn]] void wrongType(const char *key)
{
    throw AppException(QStringLiteral("Data pengguna tidak valid (%1).").arg(QLatin1String(key)));
}

std::optional<QString> optionalText(const Json &json, const char *key)
{
    // An absent key and an explicit null both count as no value; only a present value of another
    // type is an error.
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        wrongType(key);
    return found->get<QString>();
}

// Any value as text: a role sent as a number keeps its text form.
std::optional<QString> anyText(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    // Strings are returned before dump is reached, because dump would wrap them in quotes. The
    // number 3 becomes "3".
    if (found->is_string())
        return found->get<QString>();
    return QString::fromStdString(found->dump());
}

} // namespace

DirectusUser DirectusUser::fromJson(const Json &json)
{
    if (!json.is_object())
        wrongType("user");
    // The one required field: an absent or null id throws, while an empty string is accepted.
    const auto id = json.find("id");
    if (id == json.end() || !id->is_string())
        wrongType("id");
    DirectusUser user;
    user.id = id->get<QString>();
    user.email = optionalText(json, "email");
    user.firstName = optionalText(json, "first_name");
    user.lastName = optionalText(json, "last_name");
    user.subscription = anyText(json, "subscription");
    user.role = anyText(json, "role");
    return user;
}

Json DirectusUser::toJson() const
{
    const auto orNull = [](const std::optional<QString> &value) {
        return value ? Json(*value) : Json(nullptr);
    };
    Json json = Json::object();
    json["id"] = id;
    json["email"] = orNull(email);
    json["first_name"] = orNull(firstName);
    json["last_name"] = orNull(lastName);
    json["subscription"] = orNull(subscription);
    json["role"] = orNull(role);
    return json;
}

QString DirectusUser::displayName() const
{
    QStringList parts;
    if (firstName)
        parts.append(*firstName);
    if (lastName)
        parts.append(*lastName);
    // Trimming removes the separator left by an empty part: "" and "Sari" join to " Sari" and give
    // "Sari". If both are blank, the e-mail is tried next.
    const QString name = parts.join(QLatin1Char(' ')).trimmed();
    if (!name.isEmpty())
        return name;
    if (email)
        return *email;
    return QStringLiteral("Pengguna");
}

// A missing value and an empty text hash alike although == tells them apart. That costs a
// collision at most, since equal users still get equal hashes.
size_t qHash(const DirectusUser &user, size_t seed)
{
    return qHashMulti(seed, user.id, user.email.value_or(QString()),
                      user.firstName.value_or(QString()), user.lastName.value_or(QString()),
                      user.subscription.value_or(QString()), user.role.value_or(QString()));
}
