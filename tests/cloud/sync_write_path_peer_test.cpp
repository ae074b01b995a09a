// The sync engine's write path against the real local server: direct writes, the checkout
// endpoint and the recorder. Skipped unless ./scripts/test started the server.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Path that an order with a UUID as its local id is posted to, in place of the collection's own
// path.
const QString kComplete = QStringLiteral("/brindo-checkout/complete");

// Calls the service or a recorder and then checks three things: the requests that left the device,
// the rows the cloud holds, and the local-to-cloud id pairs in the store. The main and sync
// databases start fresh for each test, but the server keeps its rows, so tests use new random ids.
class SyncWritePathPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        if (IsSkipped())
            return;
        m_device = signedIn("demo", "owner");
        m_branch = tenant("demo")["branch"].get<QString>();
        m_service = std::make_unique<SyncService>(
            m_store, m_device->client, m_mainDb,
            syncSourceList(m_device->client, m_prices, AttachmentStorage(QString()), {}),
            SyncService::Account{tenant("demo")["subscription"].get<QString>(),
                                 user("demo", "owner")["id"].get<QString>()});
        (void)newWrites(); // the sign-in
    }

    // Builds a new recorder on the shared store and service. With online false it queues writes in
    // the outbox; with true it sends them and reports a conflict by throwing.
    [[nodiscard]] SyncRecorder recorder(bool online)
    {
        return SyncRecorder(m_store, m_branch, {}, m_service.get(), true, online);
    }

    // The tenant's rows of a collection with that local id.
    [[nodiscard]] Json byLocalId(const char *collection, const QString &localId,
                                 const char *fields = "*") const
    {
        return m_device->client.get(
            QStringLiteral("/items/") + collection,
            {DirectusClient::filterParam({{"local_id", {{"_eq", localId}}}}),
             {QStringLiteral("fields"), QString::fromLatin1(fields)}})["data"];
    }

    // A row as an earlier send would have left it.
    [[nodiscard]] QString created(const char *collection, const Json &payload) const
    {
        // This goes through the client directly, so the store learns no cloud id for the row. The
        // request still lands in the transport's log, so tests call newWrites() afterwards to drop
        // it before they count.
        return m_device->client.post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    // Requests that wrote to the server since the call before.
    [[nodiscard]] QList<HttpRequest> newWrites()
    {
        // m_seen is the length of the log at the previous call. With 3 requests logged and m_seen
        // at 1, only entries 1 and 2 are looked at; GETs among them are passed over, so lookups
        // made by the service do not disturb the counts.
        QList<HttpRequest> found;
        const QList<HttpRequest> all = m_device->transport.requests();
        for (qsizetype i = m_seen; i < all.size(); ++i) {
            if (all[i].method != "GET")
                found.append(all[i]);
        }
        // Moves past the GETs as well, so that each request is examined once.
        m_seen = all.size();
        return found;
    }

    // Gives the till its own copy of an order, which is where the number assigned by the server is
    // written back.
    void addLocalOrder(const QString &id, const QString &number)
    {
        m_mainDb.connection().execute(
            QStringLiteral("INSERT INTO orders (id, number, subtotal, total) VALUES (?, ?, 0, 0)"),
            {id, number});
    }

    // The service is declared after the session, databases, store and price store it is built on,
    // so it is destroyed before them.
    std::unique_ptr<PeerDevice> m_device;
    QString m_branch;
    TestDatabase m_mainDb;
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    BranchPriceStore m_prices{m_syncDb};
    std::unique_ptr<SyncService> m_service;
    qsizetype m_seen = 0;
};

TEST_F(SyncWritePathPeerTest, WritesFollowWhatTheCloudAlreadyHolds)
{
    // A create whose row the cloud already holds under its local id updates that row.
    const QString customer = IdGen::v4();
    // The store has no cloud id for this customer, so the service has to find the row on the
    // server by its local_id.
    const QString cloudId = created("Customers", {{"name", "Budi"}, {"local_id", customer}});
    (void)newWrites();
    EXPECT_TRUE(m_service->writeDirect(m_branch, "Customers", customer, "create",
                                       {{"name", "Budi Santoso"}, {"local_id", customer}}));
    QList<HttpRequest> sent = newWrites();
    // The search for the existing row is a GET and is not counted, which leaves the PATCH as the
    // single write.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "PATCH");
    EXPECT_EQ(sent[0].path, "/items/Customers/" + cloudId);
    EXPECT_FALSE(requestJson(sent[0]).contains("branch")); // customers belong to no branch
    EXPECT_EQ(byLocalId("Customers", customer, "id,name"),
              Json::array({{{"id", cloudId}, {"name", "Budi Santoso"}}}));
    // The update also recorded the pair of ids, although the row was not created by this device's
    // service.
    EXPECT_EQ(m_store.cloudIdFor("Customers", customer), cloudId);

    // A delete sends the soft-delete flag alone.
    EXPECT_TRUE(m_service->writeDirect(m_branch, "Customers", customer, "delete", Json::object()));
    sent = newWrites();
    ASSERT_EQ(sent.size(), 1);
    // The whole body is compared, so any extra field sent along with the flag would fail here.
    EXPECT_EQ(requestJson(sent[0]), Json({{"is_deleted", true}}));
    EXPECT_EQ(byLocalId("Customers", customer, "is_deleted")[0]["is_deleted"], true);

    // A row the cloud never had: an update waits, a delete has nothing to do.
    const QString unknown = IdGen::v4();
    // The result tells whether the write is settled: false means it still has to be sent later,
    // true means nothing is left to do. An update cannot be dropped while its row may yet arrive,
    // but deleting a row the cloud lacks already has its outcome.
    EXPECT_FALSE(m_service->writeDirect(m_branch, "Customers", unknown, "update", {{"name", "x"}}));
    EXPECT_TRUE(m_service->writeDirect(m_branch, "Customers", unknown, "delete", Json::object()));
    EXPECT_TRUE(newWrites().isEmpty());
    EXPECT_EQ(m_store.cloudIdFor("Customers", unknown), std::nullopt);
}

TEST_F(SyncWritePathPeerTest, StockRowsCarryTheirBranchAndWaitForTheirOrder)
{
    const QString stock = QStringLiteral("s-") + IdGen::v4();
    EXPECT_TRUE(m_service->writeDirect(m_branch, "Stocks", stock, "create",
                                       {{"local_id", stock}, {"type", "In"}, {"qty", 5}}));
    const QList<HttpRequest> sent = newWrites();
    ASSERT_EQ(sent.size(), 1);
    // The payload above names no branch; the service adds it for stock rows, unlike for the
    // customer rows of the test before.
    EXPECT_EQ(requestJson(sent[0])["branch"], Json(m_branch));
    EXPECT_EQ(byLocalId("Stocks", stock, "branch")[0]["branch"], Json(m_branch));

    // A sale line whose order is not in the cloud yet is not sent.
    const QString line = IdGen::v4();
    // The order id is new and unknown to both store and cloud, so the link cannot be translated.
    // The line is refused before anything is sent, rather than stored without its order.
    EXPECT_FALSE(m_service->writeDirect(
        m_branch, "OrderItems", line, "create",
        {{"local_id", line}, {"orders", IdGen::v4()}, {"qty", 1}, {"price", 5000}}));
    EXPECT_TRUE(newWrites().isEmpty());
    EXPECT_EQ(byLocalId("OrderItems", line, "id"), Json::array());
}

TEST_F(SyncWritePathPeerTest, AHeldOrderClaimsItsTableUntilItIsPaid)
{
    const QString table = IdGen::v4();
    // The table exists only in the cloud, so the service must look up its cloud id from the local
    // id that the orders below carry.
    const QString tableCloudId =
        created("DiningTables", {{"name", "Meja 3"}, {"branch", m_branch}, {"local_id", table}});
    // Seeded ids go the REST way.
    const QString held = QStringLiteral("pesanan-") + IdGen::v4();
    const Json order = {{"local_id", held},      {"number", "SO-250617101"}, {"status", "Saved"},
                        {"dining_table", table}, {"total", 20000},           {"is_deleted", false}};
    (void)newWrites();

    EXPECT_TRUE(m_service->writeDirect(m_branch, "Orders", held, "create", order));
    const QList<HttpRequest> sent = newWrites();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, QStringLiteral("/items/Orders"));
    // The claim key is not in the payload: for an order with status "Saved" the service derives it
    // from the table, as the table's cloud id.
    EXPECT_EQ(requestJson(sent[0])["dining_table_claim_key"], Json(tableCloudId));
    // The table link was sent as a local id and is stored as the cloud id, the same value as the
    // claim.
    EXPECT_EQ(byLocalId("Orders", held, "dining_table,dining_table_claim_key")[0],
              Json({{"dining_table", tableCloudId}, {"dining_table_claim_key", tableCloudId}}));

    // A second held order on the table is a conflict, by either road, and is not queued.
    SyncRecorder online = recorder(true);
    // The two ids take different roads: the prefixed one is posted to the collection and the plain
    // UUID goes through the checkout endpoint. Both must report the conflict in the same way.
    const QString second = QStringLiteral("pesanan-") + IdGen::v4();
    const QString secondUuid = IdGen::v4();
    EXPECT_THROW(
        online.enqueue("Orders", second, "create", std::nullopt,
                       {{"local_id", second}, {"status", "Saved"}, {"dining_table", table}}),
        DirectWriteConflict);
    EXPECT_THROW(online.enqueue("Orders", secondUuid, "create", std::nullopt,
                                {{"local_id", secondUuid},
                                 {"number", "SO-250617102"},
                                 {"status", "Saved"},
                                 {"dining_table", table}}),
                 DirectWriteConflict);
    // A conflict must reach the caller instead of the outbox, since resending cannot succeed while
    // the first order holds the table.
    EXPECT_EQ(m_store.pendingCount(), 0);
    EXPECT_EQ(byLocalId("Orders", second, "id"), Json::array());

    // Paid, the order lets the table go, and the next held order may claim it.
    EXPECT_TRUE(m_service->writeDirect(m_branch, "Orders", held, "update",
                                       {{"status", "Completed"}, {"dining_table", table}}));
    // The update still names the table, so it is the status "Completed" that clears the claim, not
    // a missing table.
    EXPECT_EQ(byLocalId("Orders", held, "dining_table_claim_key")[0]["dining_table_claim_key"],
              nullptr);
    // This is the same local id that was refused above. The refusal left nothing behind that would
    // block a later attempt.
    EXPECT_NO_THROW(
        online.enqueue("Orders", second, "create", std::nullopt,
                       {{"local_id", second}, {"status", "Saved"}, {"dining_table", table}}));
    EXPECT_EQ(byLocalId("Orders", second, "dining_table_claim_key")[0]["dining_table_claim_key"],
              Json(tableCloudId));
}

TEST_F(SyncWritePathPeerTest, AnOrderGoesThroughTheCheckoutEndpointAndTakesTheServersNumber)
{
    const QString orderId = IdGen::v4();
    // The local row must exist before the write, because the number from the server is stored in
    // it and read back from it below.
    addLocalOrder(orderId, QStringLiteral("SO-250617001"));
    (void)newWrites();

    EXPECT_TRUE(m_service->writeDirect(m_branch, "Orders", orderId, "create",
                                       {{"local_id", orderId},
                                        {"number", "SO-250617001"},
                                        {"status", "Completed"},
                                        {"total", 15000},
                                        {"created_at", "2025-06-17T03:00:00.000Z"}}));

    const QList<HttpRequest> sent = newWrites();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, kComplete);
    // The endpoint takes a list of operations, even for one order. The branch stands on the
    // operation itself and must not be repeated in the payload.
    const Json operations = requestJson(sent[0])["operations"];
    ASSERT_EQ(operations.size(), 1U);
    EXPECT_EQ(operations[0]["collection"], "Orders");
    EXPECT_EQ(operations[0]["branch"], Json(m_branch));
    EXPECT_FALSE(operations[0]["payload"].contains("branch"));

    const Json row = byLocalId("Orders", orderId, "id,number,branch")[0];
    // Read from the till's own database, to show that the server's number replaced the one the
    // till had given.
    const QString number = OrderDao(m_mainDb).getOrder(orderId)->number;
    EXPECT_EQ(Json(number), row["number"]);
    // The exact number depends on what the server has already handed out, so only its form is
    // checked: the date 2025-06-17 as 250617, then at least three digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SO-250617[0-9]{3,}$")).match(number).hasMatch())
        << number.toStdString();
    EXPECT_EQ(row["branch"], Json(m_branch));
    EXPECT_EQ(m_store.cloudIdFor("Orders", orderId), row["id"].get<QString>());

    // A stock row queued with the old number goes out with the server's.
    const QString stock = QStringLiteral("s-") + IdGen::v4();
    // The note still holds the till's old number. If the server had assigned SO-250617004, the
    // note would be sent as "Penjualan SO-250617004".
    EXPECT_TRUE(m_service->writeDirect(m_branch, "Stocks", stock, "create",
                                       {{"local_id", stock},
                                        {"orders", orderId},
                                        {"type", "Out"},
                                        {"qty", -1},
                                        {"note", "Penjualan SO-250617001"}}));
    // The order link is translated too, from the till's local id to the cloud id of the order.
    EXPECT_EQ(byLocalId("Stocks", stock, "note,orders")[0],
              Json({{"note", "Penjualan " + number}, {"orders", row["id"]}}));
}

TEST_F(SyncWritePathPeerTest, ASaleIsSentAsOneBatchAndRetriedSafelyFromTheOutbox)
{
    const QString orderId = IdGen::v4();
    // The order comes first and the other rows point to it by its local id, as none has a cloud id
    // yet. The stock rows are known only by their ledger numbers, 41 and 42, and carry no local_id
    // in their payloads.
    const QList<SyncWriteOperation> sale = {
        {"Orders",
         "create",
         orderId,
         {{"local_id", orderId},
          {"number", "SO-250617001"},
          {"status", "Completed"},
          {"total", 10000},
          {"created_at", "2025-06-17T03:00:00.000Z"}},
         std::nullopt},
        {"OrderItems",
         "create",
         orderId + "-1",
         {{"local_id", orderId + "-1"}, {"orders", orderId}, {"qty", 2}, {"subtotal", 10000}},
         std::nullopt},
        {"Stocks",
         "create",
         "41",
         {{"orders", orderId}, {"type", "Out"}, {"qty", -1}},
         std::nullopt},
        {"Stocks",
         "create",
         "42",
         {{"orders", orderId}, {"type", "Out"}, {"qty", -1}},
         std::nullopt},
    };

    // A value comes back only when the batch has reached the server, and it is the number the
    // server gave the order.
    const std::optional<QString> number = recorder(true).enqueueCheckoutBatch(orderId, sale);

    ASSERT_TRUE(number);
    EXPECT_EQ(byLocalId("Orders", orderId, "number")[0]["number"], Json(*number));
    // In the cloud a stock row's local_id is built from the order id and the ledger number. A
    // plain "41" could also be the number of a row from another till.
    const QString stockKey = "checkout:" + orderId + ":stock:41";
    const Json stock = byLocalId("Stocks", stockKey, "id");
    ASSERT_EQ(stock.size(), 1U);
    EXPECT_EQ(byLocalId("Stocks", stockKey, "branch")[0]["branch"], Json(m_branch));
    // The store keeps the pair under the till's own key, "41", not under the longer key used in
    // the cloud.
    EXPECT_EQ(m_store.cloudIdFor("Stocks", "41"), stock[0]["id"].get<QString>());
    EXPECT_TRUE(m_store.cloudIdFor("OrderItems", orderId + "-1"));
    EXPECT_EQ(m_store.pendingCount(), 0);

    // The device never heard the answer: the sale waits in the outbox, and its later sends
    // find the rows the server wrote instead of writing them again.
    m_store.clearAllSyncData();
    // Clearing the store removed the known cloud ids, so this sale looks unsent to the device.
    // Offline, the batch is queued and there is no server number to return.
    EXPECT_EQ(recorder(false).enqueueCheckoutBatch(orderId, sale), std::nullopt);
    m_service->outboxPusher().push();
    EXPECT_EQ(m_store.pendingCount(), 0);
    // An empty outbox alone could also mean the rows were given up on; a dead count of zero rules
    // that out.
    EXPECT_EQ(m_store.deadCount(), 0);
    // The repeated send must neither add a second order nor give the first one a new number.
    EXPECT_EQ(byLocalId("Orders", orderId, "number"), Json::array({{{"number", *number}}}));
    EXPECT_EQ(byLocalId("OrderItems", orderId + "-1", "id").size(), 1U);
    // Comparing the whole result with the one from before the retry checks both that there is one
    // row and that it is the same one.
    EXPECT_EQ(byLocalId("Stocks", stockKey, "id"), stock);
    // The retry also brings back the id pair that was cleared, so later writes to this row can
    // find it.
    EXPECT_EQ(m_store.cloudIdFor("Stocks", "41"), stock[0]["id"].get<QString>());
}

} // namespace
