// The production repository against the real local server: a recipe, a batch and its void sent
// straight to the cloud through the sync engine, and the production mirror pulling them back.
// Skipped unless ./scripts/test started the server.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/production/data/production_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives recipe and batch writes through the production repository, then compares what the local
// DAOs hold with the rows the server returns. A write passes from the repository to the recorder,
// which was given the sync service to send with. The tests read the server right after a call,
// with no wait, so sending has to finish before that call returns. SetUp builds this chain from
// the signed-in device upwards, and item() needs the recorder and the marker in place. Local ids
// find a row on the server, while relations between server rows use the cloud's own ids.
class ProductionPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so without this check the
        // sign-in below would run with no server.
        if (IsSkipped())
            return;
        m_device = signedIn("demo", "owner");
        m_branch = tenant("demo")["branch"].get<QString>();
        // Set before the repository exists, so the branch is in place for its first write.
        m_mainDb.setBranch(m_branch);
        m_service = std::make_unique<SyncService>(
            m_store, m_device->client, m_mainDb,
            syncSourceList(m_device->client, m_prices, AttachmentStorage(m_documents.path()),
                           {true, m_accounts["flows"]["jobs"].get<QString>()}),
            SyncService::Account{tenant("demo")["subscription"].get<QString>(),
                                 user("demo", "owner")["id"].get<QString>()});
        // The recorder and the mirrors below take a raw pointer from m_service, so the service
        // must be built first and outlive them.
        m_recorder = std::make_shared<SyncRecorder>(m_store, m_branch, SyncRecorder::Signals{},
                                                    m_service.get(), true, true);
        m_repository = std::make_unique<ProductionRepository>(
            m_production, m_stock, m_recorder, ProductionRepository::mirrorsOf(m_service.get()));
        m_marker = IdGen::v4().left(8);
    }

    // A product with one item, written locally and sent as the catalogue would send it.
    QString item(const char *name, const char *role, double cost)
    {
        // The ids are made on the device and travel as local_id, which is how cloudRow finds the
        // server's copy later.
        const QString product = IdGen::v4();
        const QString id = IdGen::v4();
        const QString label = m_marker + ' ' + QString::fromLatin1(name);
        m_mainDb.connection().execute(
            QStringLiteral("INSERT INTO products (id, name, type) VALUES (?, ?, 'Single')"),
            {product, label});
        m_mainDb.connection().execute(
            QStringLiteral("INSERT INTO items (id, product, name, cost, price, item_role)"
                           " VALUES (?, ?, ?, ?, 1000, ?)"),
            {id, product, label, cost, QString::fromLatin1(role)});
        // The product is recorded before the item because the item's payload refers to it by id.
        m_recorder->enqueue("Products", product, "create", std::nullopt,
                            {{"local_id", product}, {"name", label}, {"type", "Single"}});
        m_recorder->enqueue("Items", id, "create", std::nullopt,
                            {{"local_id", id},
                             {"product", product},
                             {"name", label},
                             {"cost", cost},
                             {"price", 1000},
                             {"item_role", role},
                             {"stock_enabled", true},
                             {"is_deleted", false}});
        return id;
    }

    // The tenant's row of the collection with that local id.
    [[nodiscard]] Json cloudRow(const char *collection, const QString &localId,
                                const char *fields = "*") const
    {
        // Only the first match is returned, and no match gives a null Json, which callers assert
        // on before using the fields.
        const Json rows =
            m_device->client.get(QStringLiteral("/items/") + collection,
                                 {DirectusClient::filterParam({{"local_id", {{"_eq", localId}}}}),
                                  {QStringLiteral("fields"), QString::fromLatin1(fields)}})["data"];
        return rows.empty() ? Json() : rows[0];
    }

    // Filters on a relation need the cloud id of the parent, not its local id. Sorting by id keeps
    // the order steady between calls.
    [[nodiscard]] Json cloudRows(const char *collection, const Json &filter,
                                 const char *fields) const
    {
        return m_device->client.get(QStringLiteral("/items/") + collection,
                                    {DirectusClient::filterParam(filter),
                                     {QStringLiteral("fields"), QString::fromLatin1(fields)},
                                     {QStringLiteral("sort"), QStringLiteral("id")}})["data"];
    }

    // Declared ahead of m_service so that it is destroyed after it; the service is built on this
    // device's client.
    std::unique_ptr<PeerDevice> m_device;
    QString m_branch;
    QString m_marker;
    QTemporaryDir m_documents;
    TestDatabase m_mainDb;
    // In memory, so each test starts with no queue or id mapping left from another; the store and
    // price store below are built on it and must follow it.
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    BranchPriceStore m_prices{m_syncDb};
    std::unique_ptr<SyncService> m_service;
    std::shared_ptr<SyncRecorder> m_recorder;
    ProductionDao m_production{m_mainDb};
    StockDao m_stock{m_mainDb};
    std::unique_ptr<ProductionRepository> m_repository;
};

} // namespace

TEST_F(ProductionPeerTest, ARecipeABatchAndItsVoidReachTheCloudAndComeBack)
{
    const QString flour = item("Tepung", "raw_material", 1000.4);
    const QString sugar = item("Gula", "raw_material", 333);
    const QString bread = item("Roti", "sellable", 2000);
    for (const QString &material : {flour, sugar}) {
        // Opening stock goes straight into the local table, not through the recorder. 100 of each
        // covers the batch below: 3 breads use 6 flour and 3 sugar.
        m_mainDb.connection().execute(
            QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, branch)"
                           " VALUES (?, 'In', 100, 100, 1700000000, ?)"),
            {material, m_branch});
    }

    // Quantities are per bread: 2 flour and 1 sugar. The nullopt ids mark lines that have not been
    // saved before.
    m_repository->saveRecipe(bread, ProductionMode::Stock, true,
                             {{std::nullopt, flour, 2}, {std::nullopt, sugar, 1}});
    const QString recipe = m_production.recipeForItem(bread)->id;
    const Json cloudRecipe = cloudRow("ProductionRecipes", recipe, "id,mode,auto_update_cost,item");
    ASSERT_FALSE(cloudRecipe.is_null());
    EXPECT_EQ(cloudRecipe["mode"], "stock");
    // The recipe's item relation holds the cloud id, so the local id is translated through the
    // mapping the sync store kept when the item was sent.
    EXPECT_EQ(cloudRecipe["item"], m_store.cloudIdFor("Items", bread)->toStdString());
    EXPECT_EQ(cloudRows("ProductionRecipeItems", {{"recipe", {{"_eq", cloudRecipe["id"]}}}}, "qty")
                  .size(),
              2);

    ProductionCandidate candidate;
    for (const ProductionCandidate &c : m_repository->stockCandidates()) {
        if (c.itemId == bread)
            candidate = c;
    }
    // If no candidate matched the bread, the default one is still here; stopping now keeps
    // createBatch from running on it.
    ASSERT_EQ(candidate.recipeId, recipe);
    const QString batch = m_repository->createBatch(candidate, 3);

    const Json cloudBatch =
        cloudRow("Productions", batch, "id,number,status,total_cost,unit_cost,branch,item");
    ASSERT_FALSE(cloudBatch.is_null());
    EXPECT_EQ(cloudBatch["status"], "Completed");
    // Whole-number costs give 2 × 1000 + 333 = 2333 per bread and 3 × 2333 = 6999. Carrying the
    // 0.4 of the flour cost through would give 7001.4 instead.
    EXPECT_EQ(cloudBatch["total_cost"], 6999);
    EXPECT_EQ(cloudBatch["unit_cost"], 2333);
    EXPECT_EQ(cloudBatch["branch"], m_branch.toStdString());
    const Json materials = cloudRows(
        "ProductionMaterials", {{"production", {{"_eq", cloudBatch["id"]}}}}, "qty,total_cost");
    EXPECT_EQ(materials.size(), 2);
    const Json moves =
        cloudRows("Stocks", {{"production", {{"_eq", cloudBatch["id"]}}}}, "qty,note,branch");
    // One movement for each of the two materials and one for the bread. The count is asserted so
    // that the loop cannot pass on an empty list.
    ASSERT_EQ(moves.size(), 3);
    for (const Json &move : moves) {
        EXPECT_EQ(move["note"], ("Produksi " + cloudBatch["number"].get<QString>()).toStdString());
        EXPECT_EQ(move["branch"], m_branch.toStdString());
    }
    // The bread was created with cost 2000, so 2333 shows that the batch's unit cost replaced it
    // on the server too.
    EXPECT_EQ(cloudRow("Items", bread, "cost")["cost"], 2333);

    ASSERT_TRUE(m_repository->voidBatch(batch, true));
    EXPECT_EQ(cloudRow("Productions", batch, "status")["status"], "Void");
    // Voiding keeps the three movements and adds three more under the same production, so the
    // stock history stays complete.
    EXPECT_EQ(cloudRows("Stocks", {{"production", {{"_eq", cloudBatch["id"]}}}}, "qty").size(), 6);

    // The checkout's pull of the items and recipes comes back and keeps what this device wrote.
    EXPECT_TRUE(m_repository->prepareCheckoutMirror(true));
    // Pulling must neither revive the voided batch nor put the recipe under a new id.
    EXPECT_EQ(m_production.getProduction(batch)->status, "Void");
    EXPECT_EQ(m_production.recipeForItem(bread)->id, recipe);
}
