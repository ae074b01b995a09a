// Direct writes against the real local server (scripts/cloud-peer start test). Skipped unless
// BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS are set, as ./scripts/test sets them.

#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/json.h"
#include "foundation/utils/id_gen.h"
#include "data/remote/curl_transport.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "data/local/attachment_storage.h"
#include "data/sync/branch_price_store.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/sync/direct_writer.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_store.h"
#include "support/test_database.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// Takes one customer row through create, repeated create, update and delete with the direct
// writer, then reads it back from the server. The test wires the parts by hand: a client with the
// owner's tokens, an in-memory sync store that maps local ids to cloud ids, and a writer over
// both. The later writes use the same local id, so they must reach the row the first one made. At
// the end the same calls are tried with a local id that was never created.
TEST(DirectWriterPeerTest, ARowIsCreatedUpdatedAndSoftDeleted)
{
    const QString url = qEnvironmentVariable("BRINDO_TEST_CLOUD_URL");
    const QString credentials = qEnvironmentVariable("BRINDO_TEST_CLOUD_CREDENTIALS");
    if (url.isEmpty() || credentials.isEmpty())
        GTEST_SKIP() << "the local cloud server is not running (see scripts/cloud-peer)";
    QFile file(credentials);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << credentials.toStdString();
    const Json accounts = Json::parse(file.readAll().toStdString());
    const Json &tenant = accounts["tenants"]["demo"];
    const Json &owner = tenant["users"]["owner"];

    MemorySecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    CurlTransport transport(url);
    DirectusClient client{transport, tokens};
    const AuthTokens signedIn = DirectusAuthApi(client).login(owner.at("email").get<QString>(),
                                                              owner.at("password").get<QString>());
    // The login itself runs before any token is stored; the client shares this token store, so the
    // requests after it can use the owner's session.
    tokens.save(signedIn.accessToken, signedIn.expiresAtMs, signedIn.refreshToken);

    TestDatabase mainDb;
    SyncDatabase syncDb(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    SyncStore store(syncDb);
    BranchPriceStore prices(syncDb);
    bool checkoutCalled = false;
    DirectWriter writer(
        client, store, mainDb, tenant["subscription"].get<QString>(),
        foreignKeyTableOf(syncSourceList(client, prices, AttachmentStorage(QString()), {})),
        [&](const QString &, const Json &, const QString &) {
            // Only records that the callback ran. Plain customer writes must not reach it, which
            // is checked after the delete.
            checkoutCalled = true;
            return std::optional<QString>();
        });

    const QString localId = IdGen::v4();
    const Json payload = {{"name", "Pelanggan langsung"}, {"local_id", localId}};
    ASSERT_TRUE(writer.writeOne("Customers", localId, "create", payload));
    const std::optional<QString> cloudId = store.cloudIdFor("Customers", localId);
    ASSERT_TRUE(cloudId);
    // Sent twice, the create finds its row by local id and makes no second one.
    SyncStore freshStore(syncDb);
    // Both stores sit on the same database, so this also empties what the first store knows. The
    // repeated create then has no local record of the cloud id and must find the row on the
    // server.
    freshStore.clearAllSyncData();
    ASSERT_TRUE(writer.writeOne("Customers", localId, "create", payload));
    EXPECT_EQ(store.cloudIdFor("Customers", localId), cloudId);

    ASSERT_TRUE(writer.writeOne("Customers", localId, "update", {{"name", "Pelanggan diubah"}}));
    ASSERT_TRUE(writer.writeOne("Customers", localId, "delete", Json::object()));

    const Json byLocalId = {{"local_id", {{"_eq", localId}}}};
    // Reads through the client, not the writer, and sets no condition on is_deleted, so the
    // soft-deleted row still comes back.
    const Json rows =
        client.get(QStringLiteral("/items/Customers"),
                   {DirectusClient::filterParam(byLocalId),
                    {QStringLiteral("fields"), QStringLiteral("id,name,is_deleted,subscription")}});
    // One row shows that the repeated create made no duplicate and that the delete kept the row.
    ASSERT_EQ(rows["data"].size(), 1U);
    const Json &row = rows["data"][0];
    EXPECT_EQ(row["id"].get<QString>(), *cloudId);
    EXPECT_EQ(row["name"], "Pelanggan diubah");
    EXPECT_EQ(row["is_deleted"], true);
    // None of the payloads names a subscription, so the value was filled in on the way to the
    // stored row.
    EXPECT_EQ(row["subscription"], tenant["subscription"]);
    EXPECT_FALSE(checkoutCalled);

    // A row the cloud never had: an update waits, a delete has nothing to do.
    const QString unknown = IdGen::v4();
    EXPECT_FALSE(writer.writeOne("Customers", unknown, "update", {{"name", "x"}}));
    EXPECT_TRUE(writer.writeOne("Customers", unknown, "delete", Json::object()));
}
