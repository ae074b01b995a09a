// The default data of a new cloud branch against the real local server. The tenant "defaults"
// is this test's own and starts with a branch and nothing else. Skipped unless ./scripts/test
// started the server.

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/attachment_storage.h"
#include "data/local/default_data_seeds.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/pro_default_data_bootstrap.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ProDefaultDataBootstrapPeerTest : public CloudPeerTest
{
protected:
    // One device's bootstrap: its own sync database, so each run starts with no id map.
    struct Device
    {
        Device(PeerDevice &peer, const QString &tenantId, const QString &userId)
            : syncDb(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")))
            , store(syncDb)
            , sync(store, peer.client, mainDb,
                   syncSourceList(peer.client, prices, AttachmentStorage(documents.path()), {}),
                   SyncService::Account{tenantId, userId})
            , api(peer.client, CloudReadApi::Scope{tenantId, std::nullopt, false})
        {}

        ProDefaultDataBootstrapResult ensure(const QString &branch)
        {
            return ProDefaultDataBootstrapService::directus(api, store, sync)
                .ensureForBranch(branch);
        }

        TestDatabase mainDb;
        SyncDatabase syncDb;
        SyncStore store;
        BranchPriceStore prices{syncDb};
        QTemporaryDir documents;
        SyncService sync;
        CloudReadApi api;
    };

    // cloud id -> the tenant's record of the collection.
    QHash<QString, Json> records(PeerDevice &peer, const char *collection, const char *fields)
    {
        const Json filter = {{"subscription", {{"_eq", tenant("defaults")["subscription"]}}}};
        const Json answer =
            peer.client.get(QStringLiteral("/items/") + collection,
                            {DirectusClient::filterParam(filter),
                             {QStringLiteral("fields"), QString::fromLatin1(fields)},
                             {QStringLiteral("limit"), QStringLiteral("-1")}});
        QHash<QString, Json> found;
        for (const Json &row : answer.at("data"))
            found.insert(row.at("local_id").get<QString>(), row);
        return found;
    }
};

TEST_F(ProDefaultDataBootstrapPeerTest, AFreshTenantGetsTheDefaultsOnceWithLinkedAccounts)
{
    const std::unique_ptr<PeerDevice> peer = signedIn("defaults", "owner");
    const QString tenantId = tenant("defaults")["subscription"].get<QString>();
    const QString userId = user("defaults", "owner")["id"].get<QString>();
    const QString branch = tenant("defaults")["branch"].get<QString>();

    // Fresh on a new server; a run against a server kept from before finds its own records.
    const auto before = [&](const char *collection) {
        return int(records(*peer, collection, "id,local_id").size());
    };
    const ProDefaultDataBootstrapResult expected{10 - before("Units"), 3 - before("Accounts"),
                                                 5 - before("SettingPaymentMethods"), false, false};
    Device first(*peer, tenantId, userId);
    EXPECT_EQ(first.ensure(branch), expected);

    const QHash<QString, Json> units = records(*peer, "Units", "id,local_id,name,symbol,sort");
    ASSERT_EQ(units.size(), 10);
    EXPECT_EQ(units.value("unit-kilogram").at("symbol"), "kg");
    const QHash<QString, Json> accounts =
        records(*peer, "Accounts", "id,local_id,name,type,subtype,branch");
    ASSERT_EQ(accounts.size(), 3);
    const QHash<QString, Json> methods =
        records(*peer, "SettingPaymentMethods", "id,local_id,name,label,status,receipt_account");
    ASSERT_EQ(methods.size(), 5);
    for (const DefaultAccountSeed &seed : defaultAccountSeeds()) {
        SCOPED_TRACE(seed.name.toStdString());
        const Json account = accounts.value(seed.localId);
        EXPECT_EQ(account.at("name").get<QString>(), seed.name);
        EXPECT_EQ(account.at("type"), "Asset");
        EXPECT_EQ(account.at("branch").get<QString>(), branch);
        EXPECT_EQ(first.store.cloudIdFor("Accounts", seed.localId),
                  account.at("id").get<QString>());
    }
    // Each method names the cloud record of its account, not the account's local id.
    for (const DefaultPaymentMethodSeed &seed : defaultPaymentMethodSeeds()) {
        SCOPED_TRACE(seed.name.toStdString());
        const Json method = methods.value(seed.name);
        EXPECT_EQ(method.at("label").get<QString>(), seed.label);
        EXPECT_EQ(method.at("status"), "Active");
        EXPECT_EQ(method.at("receipt_account"), accounts.value(seed.receiptAccount).at("id"));
    }

    // Another device later: everything is found and mapped, nothing created.
    Device second(*peer, tenantId, userId);
    EXPECT_EQ(second.ensure(branch), ProDefaultDataBootstrapResult{});
    EXPECT_EQ(records(*peer, "Units", "id,local_id").size(), 10);
    EXPECT_EQ(records(*peer, "Accounts", "id,local_id").size(), 3);
    EXPECT_EQ(records(*peer, "SettingPaymentMethods", "id,local_id").size(), 5);
    EXPECT_EQ(second.store.cloudIdFor("Units", "unit-pcs"),
              units.value("unit-pcs").at("id").get<QString>());
    EXPECT_EQ(second.store.allMappings("Accounts").size(), 3);
}

} // namespace
