// The mirror side of the sync engine against the real local server: a stock ledger mirror with
// what it refers to, a held order, the collection push of the cloud migration and the full
// re-sync. The tenant "mirror" is these tests' own. Skipped unless ./scripts/test started the
// server.

#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/attachment_storage.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MirrorEnginePeerTest : public CloudPeerTest
{
protected:
    // Prepares a service for the owner, costs included. A test that needs another role builds a
    // second one with serviceFor().
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // The skip raised in the base only ends the base function, so it is checked here before
        // the accounts are read.
        if (IsSkipped())
            return;
        m_branch = tenant("mirror")["branch"].get<QString>();
        m_device = signedIn("mirror", "owner");
        m_service = serviceFor(*m_device, "owner", true);
    }

    // Every service made here works on the same local database and sync store; they differ in
    // client, account and whether costs are asked for. The device is held by reference and must
    // outlive the service.
    [[nodiscard]] std::unique_ptr<SyncService> serviceFor(PeerDevice &device, const char *role,
                                                          bool includeCost)
    {
        SyncSourceOptions options{includeCost, m_accounts["flows"]["jobs"].get<QString>()};
        return std::make_unique<SyncService>(
            m_store, device.client, m_mainDb,
            syncSourceList(device.client, m_prices, AttachmentStorage(m_documents.path()), options),
            SyncService::Account{tenant("mirror")["subscription"].get<QString>(),
                                 user("mirror", role)["id"].get<QString>()});
    }

    // A row made in the cloud by another device, carrying that device's local id.
    QString created(const char *collection, Json payload, const QString &localId)
    {
        // The payload is a copy, so the caller's value stays as it was. The function returns the
        // cloud id, which later rows need for their references, while the local id is what the
        // mirror should keep on this device.
        payload["local_id"] = localId;
        return m_device->client.post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    // Gives each row as one text with its columns separated by a space, which is the form the
    // expectations below are written in.
    QStringList rows(const char *sql, const SqlArgs &args = {})
    {
        return rowTexts(m_mainDb.connection(), sql, args);
    }

    // Waiting on the future rethrows what the task threw. An AppException becomes its user text
    // and success an empty string; other exceptions pass through and fail the test.
    static QString failureOf(QFuture<void> future)
    {
        try {
            future.waitForFinished();
        } catch (const AppException &error) {
            return error.userText();
        }
        return {};
    }

    QString m_branch;
    std::unique_ptr<PeerDevice> m_device;
    // Gives the attachment source a directory of its own that is removed with the fixture.
    QTemporaryDir m_documents;
    TestDatabase m_mainDb;
    // Must precede the store and the price store, which are constructed from it.
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    BranchPriceStore m_prices{m_syncDb};
    std::unique_ptr<SyncService> m_service;
};

TEST_F(MirrorEnginePeerTest, AStockMirrorBringsTheLedgerAndEverythingItRefersTo)
{
    // The server keeps rows from earlier runs, so a random tag makes this run's names distinct.
    const QString tag = IdGen::v4().left(8);
    // These are the local ids of the device that made the rows. The cloud gives each row another
    // id, and the test checks that the mirror translates one into the other.
    const QString unit = IdGen::v4();
    const QString product = IdGen::v4();
    const QString item = IdGen::v4();
    const QString order = IdGen::v4();
    // Rows are created from the referred to the referring, since each payload needs the cloud id
    // of the row before it.
    const QString unitId = created("Units", {{"name", "Karung " + tag}}, unit);
    const QString productId =
        created("Products", {{"name", "Beras " + tag}, {"unit", unitId}}, product);
    // A whole price: the server's money columns hold no fraction on PostgreSQL (how the mirror
    // rounds one that SQLite kept is the catalogue sources' test).
    const QString itemId = created("Items", {{"product", productId}, {"price", 12501}}, item);
    const QString orderId = created(
        "Orders",
        {{"number", "MIR-" + tag}, {"status", "Completed"}, {"branch", m_branch}, {"total", 25000}},
        order);
    const QString stockId = created("Stocks",
                                    {{"item", itemId},
                                     {"orders", orderId},
                                     {"type", "Out"},
                                     {"qty", -2},
                                     {"note", "Penjualan MIR-" + tag},
                                     {"branch", m_branch}},
                                    IdGen::v4());

    // Only the stock ledger is asked for. The unit, product, item and order have to come along
    // because the stock row leads to them.
    ASSERT_EQ(failureOf(m_service->mirrorAfterRead("Stocks")), "");

    // The stock row's local id was not kept, so it is looked up by its cloud id. If the pair is
    // missing, "?" matches no row and the comparison fails.
    const QString stock = m_store.localIdFor("Stocks", stockId).value_or("?");
    // Item and order were sent as cloud ids and must be stored as local ones, while the branch
    // keeps the id it was sent with.
    EXPECT_EQ(rows("SELECT item, orders, qty, branch FROM stocks WHERE id = ?", {stock}),
              QStringList({item + " " + order + " -2 " + m_branch}));
    EXPECT_EQ(rows("SELECT product, price FROM items WHERE id = ?", {item}),
              QStringList({product + " 12501"}));
    // The unit is two steps further on, reached from the item through its product, so references
    // are followed beyond the first level.
    EXPECT_EQ(rows("SELECT unit FROM products WHERE id = ?", {product}), QStringList({unit}));
    // Each collection that was brought along must have its own watermark, not just the one asked
    // for.
    for (const char *collection : {"Units", "Products", "Items", "Orders", "Stocks"})
        EXPECT_TRUE(m_store.watermark(collection)) << collection;
    // No row here refers to an account, so that collection must not have been touched.
    EXPECT_FALSE(m_store.watermark("Accounts"));
}

TEST_F(MirrorEnginePeerTest, ACashiersMirrorAsksForNoCostAndKeepsNone)
{
    const QString item = IdGen::v4();
    // The cloud row has a cost of 4 000, so an empty cost on the device cannot come from missing
    // data. The product is null to keep the row free of references.
    created("Items", {{"product", nullptr}, {"cost", 4000}, {"price", 6000}}, item);
    const std::unique_ptr<PeerDevice> cashierDevice = signedIn("mirror", "kasir");
    // The cashier has a login and a client of their own, and the service is told to leave costs
    // out.
    const std::unique_ptr<SyncService> cashier = serviceFor(*cashierDevice, "kasir", false);
    ASSERT_EQ(failureOf(cashier->mirrorAfterRead("Items")), "");
    // COALESCE turns an SQL NULL into visible text, so a missing cost cannot be mistaken for 0 or
    // an empty string. The price proves that the row itself arrived.
    EXPECT_EQ(rows("SELECT COALESCE(cost, 'NULL'), price FROM items WHERE id = ?", {item}),
              QStringList({"NULL 6000"}));
}

TEST_F(MirrorEnginePeerTest, AHeldOrderFromAnotherDeviceComesWithWhatItPointsAt)
{
    const QString tag = IdGen::v4().left(8);
    const QString root = IdGen::v4();
    const QString child = IdGen::v4();
    const QString product = IdGen::v4();
    const QString held = IdGen::v4();
    // The categories form a chain: the product names the child, and only the child names the root.
    const QString rootId = created("Categories", {{"name", "Minuman " + tag}}, root);
    const QString childId =
        created("Categories", {{"name", "Kopi " + tag}, {"parent", rootId}}, child);
    const QString productId =
        created("Products", {{"name", "Es kopi " + tag}, {"category", childId}}, product);
    const QString itemId =
        created("Items", {{"product", productId}, {"price", 18000}}, IdGen::v4());
    const QString customerId = created("Customers", {{"name", "Budi " + tag}}, IdGen::v4());
    const QString tableId =
        created("DiningTables", {{"name", "Meja " + tag}, {"branch", m_branch}}, IdGen::v4());
    const QString orderId = created("Orders",
                                    {{"number", "HELD-" + tag},
                                     {"status", "Saved"},
                                     {"branch", m_branch},
                                     {"customer", customerId},
                                     {"dining_table", tableId}},
                                    held);
    const QString line = IdGen::v4();
    created("OrderItems",
            {{"orders", orderId},
             {"product", productId},
             {"item", itemId},
             {"qty", 2},
             {"branch", m_branch}},
            line);

    // The order is asked for by its local id here; the call at the end passes the cloud id
    // instead.
    ASSERT_EQ(failureOf(m_service->mirrorSavedOrder(held)), "");
    // Inner joins give no row unless customer and table exist locally under the ids the order
    // holds, so one query checks the rows and the links together.
    EXPECT_EQ(rows("SELECT o.status, c.name, t.name FROM orders o JOIN customers c ON "
                   "c.id = o.customer JOIN dining_tables t ON t.id = o.dining_table WHERE o.id = ?",
                   {held}),
              QStringList({"Saved Budi " + tag + " Meja " + tag}));
    // The line points at the order, not the other way round, so it has to be fetched as part of
    // the held order.
    EXPECT_EQ(rows("SELECT orders, product, qty FROM order_items WHERE id = ?", {line}),
              QStringList({held + " " + product + " 2"}));
    EXPECT_EQ(rows("SELECT category FROM products WHERE id = ?", {product}), QStringList({child}));
    // The root category is reached only through its child, so finding it shows that the parent
    // link was followed.
    EXPECT_EQ(rows("SELECT name FROM categories WHERE id = ?", {root}),
              QStringList({"Minuman " + tag}));

    // Paid meanwhile on the other device: no longer to be opened here.
    m_device->client.patch("/items/Orders/" + orderId, {{"status", "Completed"}});
    // The local copy still says "Saved" from the first call, so the refusal must come from asking
    // the server again.
    EXPECT_EQ(failureOf(m_service->mirrorSavedOrder(orderId)),
              "Pesanan pending sudah tidak tersedia. Segarkan daftar.");
}

TEST_F(MirrorEnginePeerTest, TheMigrationPushesACollectionInBulkAndFindsItAgain)
{
    const QString tag = IdGen::v4().left(8);
    // Called twice with the same ids. The second round queues the same 250 customers again after
    // the sync data has been cleared, as a restarted migration would.
    const auto queue = [&] {
        for (int i = 0; i < 250; ++i) {
            // One local id holds a comma: the look-up must keep it whole.
            const QString id =
                tag + (i == 0 ? QStringLiteral("-a,b") : QStringLiteral("-%1").arg(i));
            // The last argument rises with each row, giving the entries distinct positions in the
            // outbox.
            m_store.enqueue("e-" + id, "Customers", "create", id,
                            QString::fromStdString(
                                Json({{"local_id", id}, {"name", "Pelanggan " + id}}).dump()),
                            std::nullopt, i);
        }
    };
    // Gathers the size of each bulk create since the device was signed in, so the list grows if a
    // later push creates anything. Each request must ask for id and local_id, the pair needed to
    // match the answers to the rows.
    const auto bulkCreates = [&] {
        QList<int> sizes;
        for (const HttpRequest &request : m_device->transport.requests()) {
            if (request.method == "POST" && request.path == "/items/Customers") {
                EXPECT_EQ(queryValue(request, "fields"), "id,local_id");
                sizes << int(requestJson(request).size());
            }
        }
        return sizes;
    };

    queue();
    int calls = 0;
    // All 250 rows end up in the second count; the other two stay at 0.
    EXPECT_EQ(m_service->pushCollection("Customers", [&] { ++calls; }),
              (CollectionPushResult{0, 250, 0}));
    // The callback fires once for each row, not once for each request.
    EXPECT_EQ(calls, 250);
    // 250 rows go out in batches of at most 100: 100 + 100 + 50.
    EXPECT_EQ(bulkCreates(), QList<int>({100, 100, 50}));
    // This id is checked by name, because splitting it at the comma would look for two ids that do
    // not exist.
    const std::optional<QString> comma = m_store.cloudIdFor("Customers", tag + "-a,b");
    ASSERT_TRUE(comma);

    // Interrupted before the pairs were kept: the re-run pairs every row and creates none.
    m_store.clearAllSyncData();
    queue();
    // The result equals that of the first push, so rows found again count the same as rows
    // created.
    EXPECT_EQ(m_service->pushCollection("Customers", {}), (CollectionPushResult{0, 250, 0}));
    // The list still has the three requests of the first push, so the second one sent no bulk
    // create.
    EXPECT_EQ(bulkCreates(), QList<int>({100, 100, 50}));
    // The same cloud id as before means the row was found again and not replaced by a duplicate.
    EXPECT_EQ(m_store.cloudIdFor("Customers", tag + "-a,b"), comma);
}

TEST_F(MirrorEnginePeerTest, AFullResyncWaitsForUnsentWritesThenReplacesTheLocalData)
{
    const QString customer = IdGen::v4();
    // This customer exists only in the cloud, so it can reach the local table only through the
    // re-sync.
    created("Customers", {{"name", "Dari cloud"}}, customer);
    DatabaseConnection &db = m_mainDb.connection();
    db.execute("INSERT INTO customers (id, name) VALUES ('local-only', 'Hanya di sini')");
    db.execute("INSERT INTO suppliers (id, name) VALUES ('supplier-kept', 'Pemasok')");
    // The unsent write belongs to the customer that exists only here. Replacing the table now
    // would lose the row before the cloud had it.
    m_store.enqueue("e1", "Customers", "create", "local-only", R"({"name":"Hanya di sini"})",
                    std::nullopt, 1);

    // The refusal has to come before anything is deleted, which the next two checks confirm for
    // the row and for its queued write.
    EXPECT_THROW(m_service->fullMirrorResync(), AppException);
    EXPECT_EQ(rows("SELECT name FROM customers WHERE id = 'local-only'"),
              QStringList({"Hanya di sini"}));
    EXPECT_EQ(m_store.pendingCount(), 1);

    // Marking the entry done empties the outbox without sending it. The cloud still does not know
    // the customer, so the re-sync must remove it.
    m_store.markDone("e1");
    m_service->fullMirrorResync();
    EXPECT_TRUE(rows("SELECT name FROM customers WHERE id = 'local-only'").isEmpty());
    EXPECT_EQ(rows("SELECT name FROM customers WHERE id = ?", {customer}),
              QStringList({"Dari cloud"}));
    // The supplier is just as unknown to the cloud, yet it stays: the re-sync does not empty every
    // local table.
    EXPECT_EQ(rows("SELECT name FROM suppliers WHERE id = 'supplier-kept'"),
              QStringList({"Pemasok"}));
    // A watermark for a collection this test never wrote to shows that the re-sync went beyond
    // customers.
    EXPECT_TRUE(m_store.watermark("SettingPaymentMethods"));
}

} // namespace
