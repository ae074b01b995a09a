// Branch prices against the real local server: set, cleared and set again at one branch through
// the app's repository, writing straight to the cloud. Skipped unless ./scripts/test started the
// server.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/attachment_storage.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_store.h"
#include "application/branches/data/branch_price_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A device at one branch: its own databases, online on the cloud.
struct PricingDevice
{
    PricingDevice(std::unique_ptr<PeerDevice> signedIn, const QString &tenantId,
                  const QString &userId, const QString &branch, bool includeCost = true)
        : device(std::move(signedIn))
        , service(store, device->client, mainDb,
                  syncSourceList(device->client, prices, AttachmentStorage(QString()), {}),
                  {tenantId, userId})
        , recorder(std::make_shared<SyncRecorder>(store, branch, SyncRecorder::Signals{}, &service,
                                                  true, true))
        , reader(std::make_shared<CloudReadApi>(device->client,
                                                CloudReadApi::Scope{tenantId, branch, false}))
        , repository(std::shared_ptr<BranchPriceStore>(&prices, [](BranchPriceStore *) {}),
                     recorder, reader, true, branch, includeCost)
    {}

    std::unique_ptr<PeerDevice> device;
    TestDatabase mainDb;
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{syncDb};
    BranchPriceStore prices{syncDb};
    SyncService service;
    std::shared_ptr<SyncRecorder> recorder;
    std::shared_ptr<CloudReadApi> reader;
    BranchPriceRepository repository;
};

class BranchPricesPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        if (IsSkipped())
            return;
        m_branch = tenant("demo")["branch"].get<QString>();
        m_owner = std::make_unique<PricingDevice>(
            signedIn("demo", "owner"), tenant("demo")["subscription"].get<QString>(),
            user("demo", "owner")["id"].get<QString>(), m_branch);
        // The item reached the cloud under the id this device knows it by.
        const QString product =
            created("Products", {{"name", "Es Teh"}, {"local_id", IdGen::v4()}});
        m_itemCloudId = created(
            "Items",
            {{"product", product}, {"name", "Es Teh"}, {"price", 5000}, {"local_id", m_item}});
        m_owner->store.putMapping(QStringLiteral("Items"), m_item, m_itemCloudId);
    }

    QString created(const char *collection, const Json &payload) const
    {
        return m_owner->device->client
            .post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    // The cloud records of the branch price with that local id, as a device of the tenant reads.
    [[nodiscard]] static Json records(PeerDevice &device, const QString &localId)
    {
        return device.client.get(
            QStringLiteral("/items/BranchItemPrice"),
            {DirectusClient::filterParam({{"local_id", {{"_eq", localId}}}}),
             {QStringLiteral("fields"),
              QStringLiteral("id,branch,item,price,cost,is_deleted,subscription")}})["data"];
    }

    [[nodiscard]] QString localId() const
    {
        return m_owner->prices.idOf(m_branch, m_item).value_or(QString());
    }

    QString m_branch;
    QString m_item = IdGen::v4();
    QString m_itemCloudId;
    std::unique_ptr<PricingDevice> m_owner;
};

} // namespace

TEST_F(BranchPricesPeerTest, APriceReachesTheCloudUnderTheItemsCloudIdAndStaysInItsTenant)
{
    m_owner->repository.setPrice(m_item, 12000, 7000.5);

    const Json rows = records(*m_owner->device, localId());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["item"].get<QString>(), m_itemCloudId);
    EXPECT_EQ(rows[0]["branch"].get<QString>(), m_branch);
    EXPECT_EQ(rows[0]["price"].get<qint64>(), 12000);
    EXPECT_EQ(rows[0]["cost"].get<double>(), 7000.5);
    EXPECT_EQ(rows[0]["is_deleted"], false);
    EXPECT_EQ(rows[0]["subscription"], tenant("demo")["subscription"]);
    // Read back from the cloud, by the local or the cloud id of the item.
    const std::optional<BranchItemPrice> read = m_owner->repository.priceFor(m_itemCloudId);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, localId());
    EXPECT_EQ(read->price, 12000);
    EXPECT_EQ(read->cost, 7000.5);

    // Another tenant never reads it, neither by filter nor by id.
    const auto stranger = signedIn("other", "owner");
    EXPECT_TRUE(records(*stranger, localId()).empty());
    const QString cloudId = rows[0]["id"].get<QString>();
    EXPECT_NE(statusOf([&] {
                  (void)stranger->client.get(QStringLiteral("/items/BranchItemPrice/") + cloudId);
              }),
              0);
    // Nor does it change it.
    EXPECT_NE(statusOf([&] {
                  (void)stranger->client.patch(QStringLiteral("/items/BranchItemPrice/") + cloudId,
                                               Json{{"price", 1}});
              }),
              0);
    EXPECT_EQ(records(*m_owner->device, localId())[0]["price"].get<qint64>(), 12000);
}

TEST_F(BranchPricesPeerTest, AClearedPriceCanBeSetAgainAndIsLiveInTheCloud)
{
    m_owner->repository.setPrice(m_item, 12000, std::nullopt);
    const QString id = localId();
    m_owner->repository.clear(m_item);
    Json rows = records(*m_owner->device, id);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["is_deleted"], true);
    EXPECT_EQ(m_owner->repository.priceFor(m_item), std::nullopt);

    m_owner->repository.setPrice(m_item, 13000, 6000);
    EXPECT_EQ(localId(), id);
    EXPECT_EQ(m_owner->prices.get(m_branch, m_item)->price, 13000);
    rows = records(*m_owner->device, id);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["is_deleted"], false);
    EXPECT_EQ(rows[0]["price"].get<qint64>(), 13000);
    EXPECT_EQ(rows[0]["cost"].get<double>(), 6000.0);
    EXPECT_EQ(m_owner->repository.priceFor(m_item)->price, 13000);
    // Nothing waits in the outbox: every write went straight through.
    EXPECT_EQ(m_owner->store.pendingCount(), 0);
}

// A cashier's till that has not mirrored the price yet sells at the one the cloud holds: her
// read names no cost, which the server would refuse.
TEST_F(BranchPricesPeerTest, ACashierReadsTheBranchPriceFromTheCloud)
{
    m_owner->repository.setPrice(m_item, 12000, 7000.5);
    PricingDevice cashier(signedIn("demo", "kasir"), tenant("demo")["subscription"].get<QString>(),
                          user("demo", "kasir")["id"].get<QString>(), m_branch, false);
    cashier.store.putMapping(QStringLiteral("Items"), m_item, m_itemCloudId);
    const std::optional<BranchItemPrice> read = cashier.repository.priceFor(m_item);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->price, 12000);
    EXPECT_EQ(read->cost, std::nullopt);
    EXPECT_EQ(cashier.prices.get(m_branch, m_item), std::nullopt);
}
