/*
 * Reads the tenant's subscription record and changes the signed-in user's profile through the
 * shared client. Both reads ask for the record by tenant id and name the fields they need; both
 * updates patch "/users/me", so no user id is passed.
 */
#include "data/remote/directus_account_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/remote/directus_client.h"

DirectusAccountApi::DirectusAccountApi(DirectusClient &client)
    : m_client(client)
{}

std::optional<SubscriptionInfo> DirectusAccountApi::subscriptionInfo(const QString &tenantId)
{
    const Json answer = m_client.get(
        DirectusClient::path(
            {QStringLiteral("items"), QString(Collection::Subscriptions), tenantId}),
        {{QStringLiteral("fields"), QStringLiteral("business_name,package,has_cloud_migration")}});
    // A missing or null "data" means there is no record, which is an ordinary result and not an
    // error.
    if (!answer.is_object() || !answer.contains("data") || answer.at("data").is_null())
        return std::nullopt;
    // A record of another shape is a failed read, not a record without a package: the stored
    // record must stay in effect rather than fall back to lite.
    if (!answer.at("data").is_object())
        throw AppException(QStringLiteral("Data langganan dari server tidak valid."));
    return SubscriptionInfo::fromJson(answer.at("data"));
}

std::optional<QString> DirectusAccountApi::subscriptionBusinessName(const QString &tenantId)
{
    const Json answer =
        m_client.get(DirectusClient::path(
                         {QStringLiteral("items"), QString(Collection::Subscriptions), tenantId}),
                     {{QStringLiteral("fields"), QStringLiteral("business_name")}});
    // More lenient than subscriptionInfo(): data of another shape gives no name instead of
    // throwing.
    if (!answer.is_object() || !answer.contains("data") || !answer.at("data").is_object())
        return std::nullopt;
    return SubscriptionInfo::fromJson(answer.at("data")).businessName;
}

// Both fields are sent each time, so a caller changing one must pass the current value of the
// other.
void DirectusAccountApi::updateProfile(const QString &email, const QString &firstName)
{
    (void)m_client.patch(QStringLiteral("/users/me"),
                         Json{{"first_name", firstName}, {"email", email}});
}

void DirectusAccountApi::updatePassword(const QString &password)
{
    (void)m_client.patch(QStringLiteral("/users/me"), Json{{"password", password}});
}
