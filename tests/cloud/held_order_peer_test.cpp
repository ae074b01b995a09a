// Held orders against the real local server: one pending order per dining table across
// devices, and a held order resumed and held again in place. Skipped unless ./scripts/test
// started the server.

#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"
#include "domain/checkout/dining_table_claim_conflict.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// 10:00 on 15 January 2025 in Jakarta.
constexpr qint64 HoldTime = 1736910000;

// One till: its own databases, signed in to the shared tenant and writing straight to the cloud.
struct Till
{
    // Members are built in the order they are declared below, not as listed here: the service
    // needs the store, both databases and the client, and the recorder needs the service. The
    // recorder and the callback keep pointers into this object, so a till must stay where it was
    // built; the fixture holds it by unique_ptr.
    Till(std::unique_ptr<PeerDevice> signedIn, const QString &tenantId, const QString &userId,
         const QString &branch)
        : device(std::move(signedIn))
        , service(store, device->client, mainDb,
                  syncSourceList(device->client, prices, AttachmentStorage(QString()), {}),
                  {tenantId, userId})
        , recorder(std::make_shared<SyncRecorder>(store, branch, SyncRecorder::Signals{}, &service,
                                                  true, true))
        , repository(
              {.orders = orders,
               .stock = stock,
               .production = production,
               .recorder = recorder,
               .isPro = true,
               .productionMirror = [] { return true; },
               .onSyncPending = [this](const QString &, const QString &text) { notices << text; }})
    {}

    // Values come back as text, so a count is compared with "0" and not with a number.
    [[nodiscard]] QStringList rows(const char *sql)
    {
        return rowTexts(mainDb.connection(), QString::fromUtf8(sql));
    }

    std::unique_ptr<PeerDevice> device;
    TestDatabase mainDb;
    OrderDao orders{mainDb};
    StockDao stock{mainDb};
    ProductionDao production{mainDb};
    // A second in-memory database, apart from mainDb, for the sync store and the branch prices.
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{syncDb};
    BranchPriceStore prices{syncDb};
    SyncService service;
    std::shared_ptr<SyncRecorder> recorder;
    CheckoutRepository repository;
    // Collects the texts of onSyncPending. The tests expect it to stay empty, which shows that a
    // hold reached the cloud at once, and print it if it did not.
    QStringList notices;
};

// Two tills of one tenant and branch, signed in as different users, each with its own databases,
// so all they share is the server. The first till's client also seeds the cloud and reads it back
// for the checks.
class HeldOrderPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        if (IsSkipped())
            return;
        m_branch = tenant("demo")["branch"].get<QString>();
        const QString tenantId = tenant("demo")["subscription"].get<QString>();
        // The tills come first because created() posts through the first one.
        m_first = std::make_unique<Till>(signedIn("demo", "owner"), tenantId,
                                         user("demo", "owner")["id"].get<QString>(), m_branch);
        m_second = std::make_unique<Till>(signedIn("demo", "kasir"), tenantId,
                                          user("demo", "kasir")["id"].get<QString>(), m_branch);

        // The table and the catalogue reached the cloud under the ids the devices know them by.
        m_tableCloudId = created("DiningTables",
                                 {{"name", "Meja 3"}, {"branch", m_branch}, {"local_id", m_table}});
        // Two ids are in play: the cloud id returned here links the items to their product, while
        // local_id carries the id the devices use.
        const QString product =
            created("Products", {{"name", "Kopi Susu"}, {"local_id", m_product}});
        for (const QString &item : {m_kopi, m_kopiBesar}) {
            created("Items", {{"product", product}, {"name", "Kopi Susu"}, {"local_id", item}});
        }
        // Each till has its own database, so the table has to be entered in both, under the device
        // id and not the cloud id.
        for (Till *till : {m_first.get(), m_second.get()}) {
            till->mainDb.connection().execute(
                QStringLiteral("INSERT INTO dining_tables (id, branch, name) VALUES (?, ?, ?)"),
                {m_table, m_branch, QStringLiteral("Meja 3")});
        }
    }

    QString created(const char *collection, const Json &payload) const
    {
        return m_first->device->client
            .post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    // Finds a cloud row by the id the device gave it. The answer is an array, empty when nothing
    // matches, so callers check its size before reading the first element where a miss is
    // possible.
    [[nodiscard]] Json byLocalId(const char *collection, const QString &localId,
                                 const char *fields) const
    {
        return m_first->device->client.get(
            QStringLiteral("/items/") + collection,
            {DirectusClient::filterParam({{"local_id", {{"_eq", localId}}}}),
             {QStringLiteral("fields"), QString::fromLatin1(fields)}})["data"];
    }

    // The line carries its own name, price and cost, so the product need not exist in the till's
    // database. With a price of 18000, two pieces come to 36000.
    [[nodiscard]] CartState tableCart(const QString &item, qint64 qty) const
    {
        CartState cart;
        cart.lines = {CartLine{.itemId = item,
                               .productId = m_product,
                               .name = QStringLiteral("Kopi Susu"),
                               .price = 18000,
                               .cost = 7000,
                               .qty = qty,
                               .stockEnabled = false}};
        cart.diningTableId = m_table;
        cart.diningTableName = QStringLiteral("Meja 3");
        cart.orderType = OrderType::DineIn;
        return cart;
    }

    ScopedFixedClock m_clock{HoldTime};
    QString m_branch;
    // The fixture is built anew for each test, so each has its own table id, and a table claimed
    // in one test is free in the next although the name repeats.
    QString m_table = IdGen::v4(), m_product = IdGen::v4(), m_kopi = IdGen::v4(),
            m_kopiBesar = IdGen::v4();
    QString m_tableCloudId;
    std::unique_ptr<Till> m_first;
    std::unique_ptr<Till> m_second;
};

TEST_F(HeldOrderPeerTest, ATableHeldOnOneTillIsRefusedOnAnotherWithNothingStored)
{
    const QString held = m_first->repository.holdOrder(tableCart(m_kopi, 2));
    const Json inCloud = byLocalId("Orders", held, "status,dining_table,dining_table_claim_key");
    ASSERT_EQ(inCloud.size(), 1U);
    // The claim key is the table's cloud id, not the device's m_table, so both tills arrive at the
    // same key for the same table.
    EXPECT_EQ(inCloud[0], Json({{"status", "Saved"},
                                {"dining_table", m_tableCloudId},
                                {"dining_table_claim_key", m_tableCloudId}}));

    // The refusal has to reach the caller as this exception, with the table's name in it for the
    // message, and not as a notice about pending sync.
    try {
        (void)m_second->repository.holdOrder(tableCart(m_kopi, 1));
        FAIL() << "the second till took the table too";
    } catch (const DiningTableClaimConflict &conflict) {
        EXPECT_EQ(conflict.tableName(), QStringLiteral("Meja 3"));
    }
    // The refused hold must leave nothing on the second till: no order, no lines and no queued
    // write that a later sync could send.
    EXPECT_EQ(m_second->rows("SELECT COUNT(*) FROM orders"), QStringList{"0"});
    EXPECT_EQ(m_second->rows("SELECT COUNT(*) FROM order_items"), QStringList{"0"});
    EXPECT_EQ(m_second->store.pendingCount(), 0);
    EXPECT_TRUE(m_first->notices.isEmpty()) << m_first->notices.join('\n').toStdString();
}

TEST_F(HeldOrderPeerTest, AResumedOrderHeldAgainReplacesItsLinesInTheCloud)
{
    const QString held = m_first->repository.holdOrder(tableCart(m_kopi, 2));
    // Taken before the second hold, because the device no longer offers this line afterwards and
    // its id is needed to check the cloud copy.
    const QString firstLine = m_first->rows("SELECT id FROM order_items").value(0);
    m_clock.advance(300);

    CartState resumed = m_first->repository.cartFromOrder(held);
    // Only the lines are replaced. The rest of the resumed cart, including its link to the held
    // order, stays, which is why the next hold returns the same id instead of opening a new order.
    resumed = resumed.copyWith({.lines = tableCart(m_kopiBesar, 3).lines});
    EXPECT_EQ(m_first->repository.holdOrder(resumed), held);

    const Json order = byLocalId("Orders", held, "status,total,dining_table_claim_key");
    ASSERT_EQ(order.size(), 1U);
    // 3 × 18000 = 54000, up from 36000. The claim key is unchanged: an order does not conflict
    // with the claim it already holds on its table.
    EXPECT_EQ(
        order[0],
        Json({{"status", "Saved"}, {"total", 54000}, {"dining_table_claim_key", m_tableCloudId}}));
    // In the cloud the replaced line stays as a row with its flag set, so readers there have to
    // filter on is_deleted.
    EXPECT_EQ(byLocalId("OrderItems", firstLine, "is_deleted")[0]["is_deleted"], true);
    // The query has no filter, so this relies on the new line being the first one left on the
    // device.
    const QString secondLine = m_first->rows("SELECT id FROM order_items").value(0);
    const Json line = byLocalId("OrderItems", secondLine, "qty,is_deleted");
    ASSERT_EQ(line.size(), 1U);
    EXPECT_EQ(line[0], Json({{"qty", 3}, {"is_deleted", false}}));
    EXPECT_EQ(m_first->store.pendingCount(), 0);
    EXPECT_TRUE(m_first->notices.isEmpty()) << m_first->notices.join('\n').toStdString();
}

} // namespace
