#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/local/tables/loyalty_tables.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AppDatabase;
class DirectusClient;

// The client of the server's loyalty actions ("/brindo-checkout/loyalty/<action>") for one
// tenant, with the device's copies of the tenant's programme and accounts so that a balance can
// be shown offline. HTTP failures reach the caller unchanged and touch no cache; a reply of the
// wrong shape throws LoyaltyTypeError. Every call blocks; call it off the GUI thread.
class LoyaltyRepository final
{
public:
    LoyaltyRepository(std::shared_ptr<DirectusClient> client, std::shared_ptr<AppDatabase> db,
                      QString tenant);

    [[nodiscard]] const QString &tenant() const { return m_tenant; }

    // Posts body to the action and returns the reply's "data" as it is (object, list or null).
    // An action the server does not serve throws std::invalid_argument and sends nothing.
    Json readData(const QString &action, const Json &body);
    // readData whose "data" must be an object.
    Json request(const QString &action, const Json &body);

    // The tenant's programme record: online from the server (refreshing or deleting the cached
    // copy), offline the cached copy; none when the tenant has no programme. A programme of
    // another tenant throws AppException and leaves the cache as it was.
    std::optional<Json> program(bool online = true);
    // The customer's account record, or none when the customer is not a member.
    std::optional<Json> customer(const QString &customerCloudId, bool online);
    // Fetches, checks and caches one account; returns the cached row. An account of another
    // tenant, or another id, throws AppException and writes nothing.
    LoyaltyAccount refreshAccount(const QString &accountId);
    [[nodiscard]] std::optional<LoyaltyAccount> cachedAccount(const QString &accountId) const;
    // The account's point events as the server orders them; never cached.
    QList<Json> ledger(const QString &accountId);
    // Enrols the customer (a new request id each call) and returns the new account's cached row.
    LoyaltyAccount enroll(const QString &customerCloudId, const std::optional<QString> &branchId);

private:
    std::shared_ptr<DirectusClient> m_client;
    std::shared_ptr<AppDatabase> m_db;
    QString m_tenant;
};
