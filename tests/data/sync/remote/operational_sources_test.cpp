/*
 * Pulls cloud rows of orders, purchases, statements, recipes and productions into the main
 * database and reads the stored columns back as text. The mapping tests give expectStored a table
 * of cases, which it applies as one batch, so the base rows have to keep the cases from disturbing
 * each other. The tests about dining tables and renumbering seed local rows first and build their
 * batches by hand, because the outcome depends on what the device already holds and on the order
 * of the rows. The last test stores nothing and compares the field lists that a flag gives the
 * sources.
 */
#include "data/sync/remote/operational_sources.h"

#include "foundation/utils/json.h"
#include "data/sync/remote/branch_item_price_remote_source.h"
#include "data/sync/remote/catalogue_sources.h"
#include "data/sync/remote/mapping_cases.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A test body is a member of a class derived from this one, so protected inheritance still lets it
// pass *this where expectStored takes a SyncTestbed&.
class OperationalSourcesTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // Row 3 gets "NO-3". The rows of a case table share one batch, and a number used twice would
    // make one row move aside for another, so each row has its own.
    static Json numbered(int i) { return {{"number", "NO-" + std::to_string(i)}}; }
    // Row i refers to a parent of its own, paired in the id map under that collection.
    std::function<Json(int)> ownParent(const char *field, const char *collection)
    {
        // expectStored calls this for each row while it builds the batch, before applyRows runs,
        // so the pair local-2/cloud-2 is in the id map by the time row 2 is pulled.
        return [this, field, collection](int i) {
            const QString index = QString::number(i);
            store.putMapping(collection, "local-" + index, "cloud-" + index);
            return Json{{field, "cloud-" + index.toStdString()}};
        };
    }
    QStringList rows(const char *sql) { return rowTexts(mainDb.connection(), sql); }
};

// Absent and unusable values are stored differently: an absent created_at is NULL, while an empty
// or unreadable one is 0. Likewise an absent subtotal is 0 and an absent discount NULL. Halves
// round up, so 1500.5 becomes 1501, and a time is stored as UTC seconds since 1970.
TEST_F(OperationalSourcesTest, Orders)
{
    OrdersRemoteDataSource orders{client};
    expectStored(
        orders, *this, "orders",
        {{"absent subtotal", {}, "subtotal", "0"},
         {"total 12.0", {{"total", 12.0}}, "total", "12"},
         {"absent discount", {}, "discount_amount", "NULL"},
         {"fractional discount", {{"discount_amount", 1500.5}}, "discount_amount", "1501"},
         {"absent time", {}, "created_at", "NULL"},
         {"empty time", {{"created_at", ""}}, "created_at", "0"},
         {"unreadable time", {{"created_at", "kemarin"}}, "created_at", "0"},
         {"time", {{"created_at", "2025-01-02T03:04:05.000Z"}}, "created_at", "1735787045"},
         {"job status not on this device", {{"job_status", "js-x"}}, "job_status", "NULL"},
         {"loyalty account kept", {{"loyalty_account", "la-1"}}, "loyalty_account", "la-1"},
         {"branch kept", {{"branch", "b-1"}}, "branch", "b-1"},
         {"deleted as 1", {{"is_deleted", 1}}, "is_deleted", "1"}},
        numbered);
    // Without a base the row carries no number at all. It reuses ids "r0" and "l0", so it also
    // shows that an absent number replaces the stored "NO-0" with empty text.
    expectStored(orders, *this, "orders", {{"absent number", {}, "number", ""}});
}

TEST_F(OperationalSourcesTest, AHeldOrderNeverTakesATableAnotherHeldOrderHolds)
{
    store.putMapping("DiningTables", "meja-1", "t-1");
    store.putMapping("DiningTables", "meja-2", "t-2");
    // The row is on the device before the pull, with its table stored under the local id, so the
    // batch has to respect a holder it did not bring itself.
    mainDb.connection().execute(
        "INSERT INTO orders (id, number, subtotal, total, status, dining_table) VALUES "
        "('held', 'SO-1', 0, 0, 'Saved', 'meja-1')");
    // The cloud id is the local id with "c-" in front, so the expected rows below can be read by
    // local id alone.
    const auto order = [](const char *id, const char *status, const char *table,
                          bool deleted = false) {
        return Json{{"id", std::string("c-") + id},
                    {"local_id", id},
                    {"number", std::string("N-") + id},
                    {"status", status},
                    {"dining_table", table},
                    {"is_deleted", deleted}};
    };
    OrdersRemoteDataSource orders{client};
    // "held" comes back with its own table and keeps it, so an order is no rival to itself.
    // "other" loses t-1 to it. "paid", "voided" and "removed" keep t-1 because they are no longer
    // open orders. "unknown" gets NULL since t-9 has no pair. Between two new orders the earlier
    // in the batch wins: "first" takes meja-2 and "second" gets NULL.
    orders.applyRows(mainDb, store,
                     {order("held", "Saved", "t-1"), order("other", "Saved", "t-1"),
                      order("paid", "Completed", "t-1"), order("voided", "Void", "t-1"),
                      order("removed", "Saved", "t-1", true), order("unknown", "Saved", "t-9"),
                      order("first", "Saved", "t-2"), order("second", "Saved", "t-2")});
    EXPECT_EQ(rows("SELECT id, COALESCE(dining_table, 'NULL') FROM orders ORDER BY id"),
              QStringList({"first meja-2", "held meja-1", "other NULL", "paid meja-1",
                           "removed meja-1", "second NULL", "unknown NULL", "voided meja-1"}));
}

TEST_F(OperationalSourcesTest, LinesPurchasesAndStatements)
{
    // With true the source includes the cost fields; the last test here compares both settings.
    OrderItemsRemoteDataSource lines{client, true};
    // 2.5 rounds up to 3, and a price sent as text is parsed before it is rounded. An order
    // without a pair in the id map leaves NULL, not the cloud id.
    expectStored(lines, *this, "order_items",
                 {{"fractional quantity", {{"qty", 2.5}}, "qty", "3"},
                  {"price as text", {{"price", "12000.4"}}, "price", "12000"},
                  {"absent cost", {}, "cost", "NULL"},
                  {"order not on this device", {{"orders", "o-x"}}, "orders", "NULL"}});

    PurchaseRemoteDataSource purchases{client};
    // "average" and an absent value both end as "Average", while "Last" and "None" pass through.
    // An absent time is 0 here, unlike in orders and statements, where it is NULL.
    expectStored(
        purchases, *this, "purchase",
        {{"lower-case average", {{"cost_adjustment", "average"}}, "cost_adjustment", "Average"},
         {"absent adjustment", {}, "cost_adjustment", "Average"},
         {"last", {{"cost_adjustment", "Last"}}, "cost_adjustment", "Last"},
         {"none", {{"cost_adjustment", "None"}}, "cost_adjustment", "None"},
         {"absent stock adjustment", {}, "stock_adjustment", "0"},
         {"absent time", {}, "created_at", "0"},
         {"absent total", {}, "total", "NULL"}});

    PurchaseItemsRemoteDataSource purchaseLines{client};
    // A purchase without a pair is stored as empty text, where the order of an order line becomes
    // NULL.
    expectStored(purchaseLines, *this, "purchase_items",
                 {{"fractional base quantity", {{"base_qty", 1.5}}, "base_qty", "2"},
                  {"purchase not on this device", {{"purchase", "x"}}, "purchase", ""}});

    AccountStatementsRemoteDataSource statements{client};
    // entity_id is not looked up in the id map: "c-order" goes in just as the cloud sent it.
    expectStored(statements, *this, "account_statements",
                 {{"entity id kept as sent", {{"entity_id", "c-order"}}, "entity_id", "c-order"},
                  {"absent amount", {}, "amount", "NULL"},
                  {"absent time", {}, "created_at", "NULL"}},
                 numbered);

    StockCardsRemoteDataSource cards{client};
    expectStored(cards, *this, "stock_cards",
                 {{"absent time", {}, "created_at", "NULL"},
                  {"title", {{"title", "Opname"}}, "title", "Opname"}});
}

TEST_F(OperationalSourcesTest, AStatementNumberTheCloudGaveMovesItsLocalHolderAside)
{
    // This till's statements, numbered here: one not sent yet, one the cloud has renumbered.
    mainDb.connection().execute(
        "INSERT INTO account_statements (id, number, type, amount, created_at, entity) VALUES "
        "('unsent', 'TRX/250115/001', 'Debit', 5, 1, 'Manual'), "
        "('renumbered', 'TRX/250115/002', 'Debit', 5, 1, 'Manual')");
    const auto statement = [](const char *localId, const char *number) {
        return Json{{"id", std::string("c-") + localId},
                    {"local_id", localId},
                    {"number", number},
                    {"type", "Debit"},
                    {"amount", 5}};
    };
    AccountStatementsRemoteDataSource statements{client};
    // "other-till" needs 001, which "unsent" holds, and "third-till" needs 002, which "renumbered"
    // gives up when its own row brings 003. "unsent" has no row in the batch and ends on 004, the
    // next number after the highest one pulled.
    statements.applyRows(mainDb, store,
                         {statement("other-till", "TRX/250115/001"),
                          statement("renumbered", "TRX/250115/003"),
                          statement("third-till", "TRX/250115/002")});
    EXPECT_EQ(rows("SELECT id || ' ' || number FROM account_statements ORDER BY id"),
              QStringList({"other-till TRX/250115/001", "renumbered TRX/250115/003",
                           "third-till TRX/250115/002", "unsent TRX/250115/004"}));
}

// The cloud gives each order number once. A sale of this till whose number the cloud replaced
// (the step that would have taken it never ran) takes the cloud's with its texts; an order here
// holding a number another till's sale has in the cloud steps aside.
TEST_F(OperationalSourcesTest, AnOrderNumberTheCloudGaveMovesItsLocalHolderAside)
{
    // The stock notes quote the order number as text and the orders column links them to the
    // order, so a changed number has to reach both tables.
    mainDb.connection().executeScript(
        "INSERT INTO orders (id, number, subtotal, total) VALUES "
        "('renumbered', 'SO-250115001', 5, 5), ('unsent', 'SO-250115002', 5, 5);"
        "INSERT INTO stocks (item, type, qty, stock, note, created_at, orders) VALUES "
        "('kopi', 'Out', -1, 9, 'Penjualan SO-250115001', 1, 'renumbered'),"
        "('kopi', 'Out', -1, 8, 'Penjualan SO-250115002', 1, 'unsent');");
    const auto order = [](const char *localId, const char *number) {
        return Json{{"id", std::string("c-") + localId},
                    {"local_id", localId},
                    {"number", number},
                    {"total", 5}};
    };
    OrdersRemoteDataSource orders{client};
    // Two of the pulled numbers are held by local orders when the batch starts. "other-till" takes
    // 001 while "renumbered" still holds it, and the row that moves "renumbered" to 003 comes
    // later in the same batch.
    ASSERT_NO_THROW(
        orders.applyRows(mainDb, store,
                         {order("other-till", "SO-250115001"), order("renumbered", "SO-250115003"),
                          order("third-till", "SO-250115002")}));
    EXPECT_EQ(rows("SELECT id || ' ' || number FROM orders ORDER BY id"),
              QStringList({"other-till SO-250115001", "renumbered SO-250115003",
                           "third-till SO-250115002", "unsent SO-250115004"}));
    // Both notes follow their orders: 001 becomes 003 as the cloud gave it, and 002 becomes 004 as
    // this till chose it.
    EXPECT_EQ(rows("SELECT orders || ' ' || note FROM stocks ORDER BY id"),
              QStringList({"renumbered Penjualan SO-250115003", "unsent Penjualan SO-250115004"}));
}

TEST_F(OperationalSourcesTest, RecipesAndProductions)
{
    ProductionRecipesRemoteDataSource recipes{client};
    // Each row gets an item of its own because a recipe whose item already has a live recipe can
    // be held back, and expectStored needs each row to be stored.
    expectStored(recipes, *this, "production_recipes",
                 {{"absent active flag", {}, "is_active", "1"},
                  {"absent auto cost", {}, "auto_update_cost", "0"},
                  {"mode", {{"mode", "on_sale"}}, "mode", "on_sale"}},
                 ownParent("item", "Items"));

    ProductionRecipeItemsRemoteDataSource components{client};
    expectStored(components, *this, "production_recipe_items",
                 {{"fractional quantity", {{"qty", 1.5}}, "qty", "2"}},
                 ownParent("recipe", "ProductionRecipes"));

    ProductionsRemoteDataSource productions{client, true};
    expectStored(productions, *this, "productions",
                 {{"absent status", {}, "status", "Completed"},
                  {"absent cost", {}, "total_cost", "NULL"},
                  {"fractional cost", {{"unit_cost", 99.5}}, "unit_cost", "100"},
                  {"absent time", {}, "created_at", "0"},
                  {"absent cost flag", {}, "cost_auto_updated", "0"}},
                 numbered);

    ProductionMaterialsRemoteDataSource materials{client, true};
    // Absent material costs are stored as 0, whereas the absent total cost of a production above
    // stays NULL.
    expectStored(
        materials, *this, "production_materials",
        {{"absent unit cost", {}, "unit_cost", "0"}, {"absent total cost", {}, "total_cost", "0"}});
}

TEST_F(OperationalSourcesTest, ACashiersSourcesNeitherAskForNorKeepCosts)
{
    // Declared before the sources built with it, so it is destroyed after them.
    BranchPriceStore prices{syncDb};
    // Each case pairs two sources that differ in the flag alone, held through the base class so
    // that one loop serves the different types. costs names the fields that must vanish when the
    // flag is false.
    const struct
    {
        const char *name;
        std::shared_ptr<RemoteCollectionSource> owner;
        std::shared_ptr<RemoteCollectionSource> cashier;
        QStringList costs;
    } cases[] = {
        {"items",
         std::make_shared<ItemsRemoteDataSource>(client, true),
         std::make_shared<ItemsRemoteDataSource>(client, false),
         {"cost"}},
        {"order lines",
         std::make_shared<OrderItemsRemoteDataSource>(client, true),
         std::make_shared<OrderItemsRemoteDataSource>(client, false),
         {"cost", "total_cost"}},
        {"productions",
         std::make_shared<ProductionsRemoteDataSource>(client, true),
         std::make_shared<ProductionsRemoteDataSource>(client, false),
         {"total_cost", "unit_cost", "previous_cost"}},
        {"materials",
         std::make_shared<ProductionMaterialsRemoteDataSource>(client, true),
         std::make_shared<ProductionMaterialsRemoteDataSource>(client, false),
         {"unit_cost", "total_cost"}},
        {"branch prices",
         std::make_shared<BranchItemPriceRemoteSource>(client, prices, true),
         std::make_shared<BranchItemPriceRemoteSource>(client, prices, false),
         {"cost"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Splitting at the commas compares whole names; a text search for "cost" would also hit
        // "total_cost" and "unit_cost".
        const QStringList owner = c.owner->fields().split(',');
        const QStringList cashier = c.cashier->fields().split(',');
        for (const QString &cost : c.costs) {
            EXPECT_TRUE(owner.contains(cost));
            EXPECT_FALSE(cashier.contains(cost));
        }
        // Catches the flag dropping some other field along with the costs: for order lines the
        // lists must differ by exactly 2 in length.
        EXPECT_EQ(owner.size() - cashier.size(), c.costs.size());
    }
}

} // namespace
