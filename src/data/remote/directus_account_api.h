#pragma once

#include "foundation/models/subscription_info.h"

#include <QString>

#include <optional>

class DirectusClient;

// The tenant record and the signed-in user's profile on the cloud server. Blocking; lets the
// client's HttpException through.
class DirectusAccountApi final
{
public:
    explicit DirectusAccountApi(DirectusClient &client);

    // None when the server answers no record; throws for a record that is not an object.
    [[nodiscard]] std::optional<SubscriptionInfo> subscriptionInfo(const QString &tenantId);
    [[nodiscard]] std::optional<QString> subscriptionBusinessName(const QString &tenantId);
    void updateProfile(const QString &email, const QString &firstName);
    void updatePassword(const QString &password);

private:
    DirectusClient &m_client;
};
