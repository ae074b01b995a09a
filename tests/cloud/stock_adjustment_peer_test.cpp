// Manual stock adjustments of two tills against the real local server: each till numbers its
// ledger rows from 1, and neither may overwrite the other's row in the cloud.
// Skipped unless ./scripts/test started the server.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/stock/data/stock_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One till: its own session, main database, sync database and stock repository.
struct Till
{
    // The parameter is moved into device before the body runs, so the body must use device. The
    // other members have default initializers, which also run before the body, so store, prices
    // and stockDao are ready to be passed on here.
    Till(std::unique_ptr<PeerDevice> signedIn, const QString &branch, const QString &tenant,
         const QString &userId, const QString &jobsFlow)
        : device(std::move(signedIn))
    {
        mainDb.setBranch(branch);
        service = std::make_unique<SyncService>(store, device->client, mainDb,
                                                syncSourceList(device->client, prices,
                                                               AttachmentStorage(documents.path()),
                                                               {true, jobsFlow}),
                                                SyncService::Account{tenant, userId});
        // As the service is passed as a raw pointer, it must be created before the recorder and
        // destroyed after it. The final true makes the till online, so adjustments go straight to
        // the cloud.
        recorder = std::make_shared<SyncRecorder>(store, branch, SyncRecorder::Signals{},
                                                  service.get(), true, true);
        repository = std::make_unique<StockRepository>(stockDao, recorder);
    }

    // The order of these members is part of the design: store and prices are built from syncDb and
    // stockDao from mainDb, so each must follow its database. Reverse destruction then releases
    // the repository and recorder before what they use.
    std::unique_ptr<PeerDevice> device;
    QTemporaryDir documents;
    TestDatabase mainDb;
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{syncDb};
    BranchPriceStore prices{syncDb};
    std::unique_ptr<SyncService> service;
    std::shared_ptr<SyncRecorder> recorder;
    StockDao stockDao{mainDb};
    std::unique_ptr<StockRepository> repository;
};

class StockAdjustmentPeerTest : public CloudPeerTest
{
protected:
    // Each call signs in anew and builds empty databases, but for the same owner and branch. Two
    // tills therefore differ only in their local state, which is what makes their row numbers
    // collide.
    std::unique_ptr<Till> till()
    {
        return std::make_unique<Till>(
            signedIn("demo", "owner"), tenant("demo")["branch"].get<QString>(),
            tenant("demo")["subscription"].get<QString>(),
            user("demo", "owner")["id"].get<QString>(), m_accounts["flows"]["jobs"].get<QString>());
    }
};

} // namespace

TEST_F(StockAdjustmentPeerTest, TwoTillsAdjustingTheSameItemKeepBothRowsInTheCloud)
{
    const std::unique_ptr<Till> first = till();
    const std::unique_ptr<Till> second = till();

    // One item that both tills hold under the same local id, sent by the first.
    const QString marker = IdGen::v4().left(8);
    const QString product = IdGen::v4();
    const QString item = IdGen::v4();
    // Plain SQL goes past the recorder, so these inserts put the catalogue on each till without
    // sending anything.
    for (Till *t : {first.get(), second.get()}) {
        t->mainDb.connection().execute(
            QStringLiteral("INSERT INTO products (id, name, type) VALUES (?, ?, 'Single')"),
            {product, marker});
        t->mainDb.connection().execute(
            QStringLiteral("INSERT INTO items (id, product, name, price) VALUES (?, ?, ?, 1000)"),
            {item, product, marker});
    }
    // The product goes before the item, because the item names it by local id and that link needs
    // a cloud record to point to. The second till sends neither, so there is one cloud item for
    // both.
    first->recorder->enqueue("Products", product, "create", std::nullopt,
                             {{"local_id", product}, {"name", marker}, {"type", "Single"}});
    first->recorder->enqueue("Items", item, "create", std::nullopt,
                             {{"local_id", item},
                              {"product", product},
                              {"name", marker},
                              {"price", 1000},
                              {"stock_enabled", true},
                              {"is_deleted", false}});
    // The cloud's stock rows refer to the item by cloud id, so this value is needed for the query
    // below; the assertion guards its dereference.
    const std::optional<QString> cloudItem = first->store.cloudIdFor("Items", item);
    ASSERT_TRUE(cloudItem);

    // Different quantities let the rows be told apart and give the sorted query a fixed order.
    first->repository->adjust({.itemId = item, .qty = 7, .sourceQty = 7, .note = "Till 1"});
    second->repository->adjust({.itemId = item, .qty = 5, .sourceQty = 5, .note = "Till 2"});

    // Both tills wrote their row 1 and sent it straight to the cloud.
    for (Till *t : {first.get(), second.get()}) {
        // This is the collision the test depends on: both ledgers use local id 1. If the numbers
        // differed, two cloud rows would prove nothing.
        EXPECT_EQ(t->mainDb.connection().scalar("SELECT max(id) FROM stocks").toInt(), 1);
        EXPECT_EQ(t->store.pendingCountForCollection("Stocks"), 0);
    }
    // Sorting by qty puts the second till's 5 before the first till's 7, although the 7 was
    // written first.
    const Json rows =
        first->device->client.get(QStringLiteral("/items/Stocks"),
                                  {DirectusClient::filterParam({{"item", {{"_eq", *cloudItem}}}}),
                                   {QStringLiteral("fields"), QStringLiteral("id,qty,note")},
                                   {QStringLiteral("sort"), QStringLiteral("qty")}})["data"];
    ASSERT_EQ(rows.size(), 2u) << rows.dump();
    EXPECT_EQ(rows[0]["note"], "Till 2");
    EXPECT_EQ(rows[0]["qty"], 5);
    EXPECT_EQ(rows[1]["note"], "Till 1");
    EXPECT_EQ(rows[1]["qty"], 7);
    // Local id "1" must lead to a different cloud row in each till's store. Two missing mappings
    // would compare equal, so this also fails if neither till learned its cloud id.
    EXPECT_NE(first->store.cloudIdFor("Stocks", "1"), second->store.cloudIdFor("Stocks", "1"));
}
