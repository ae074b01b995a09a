/*
 * Exercises what the collection sources have in common: fetchRaw, which turns a tenant and a
 * watermark into one request and checks the reply, and applyRows, which writes a batch to the main
 * database and pairs cloud ids with local ids in the sync store. The read tests answer through the
 * fake transport, while the others hand rows straight to applyRows. A pull touches two databases,
 * so many tests seed both and then check the table and the id map together. The last test follows
 * the table changes that the main database reports.
 */
#include "data/sync/remote/remote_collection_source.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/sync/remote/catalogue_sources.h"
#include "data/sync/remote/operational_sources.h"
#include "data/sync/remote/stocks_remote_data_source.h"
#include "support/sync_testbed.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class RemoteCollectionSourceTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // Each row of the query, columns separated by " ".
    QStringList rows(const char *sql) { return rowTexts(mainDb.connection(), sql); }

    // The testbed is a base class, so its client is constructed before these two sources that take
    // it.
    CustomersRemoteDataSource customers{client};
    CategoriesRemoteDataSource categories{client};
};

TEST_F(RemoteCollectionSourceTest, AReadAsksForTheTenantsRowsChangedSinceTheWatermark)
{
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(200, {{"data", {{{"id", "c1"}, {"name", "Budi"}}}}});
    });
    // Without a watermark the tenant clause still sits alone inside an "_and" list; with one, the
    // time clause is added as the second entry of that list.
    const Json tenant = {{"subscription", {{"_eq", "t1"}}}};
    const Json tenantOnly = {{"_and", Json::array({tenant})}};
    const Json after = {{"_gt", "2025-01-02T00:00:00.000Z"}};
    // Either time may pass the watermark, so a row that was created but has no update time is
    // still read. The comparison is strict: a row stamped exactly at the watermark is not asked
    // for again.
    const Json changed = {
        {"_and",
         Json::array(
             {tenant,
              {{"_or", Json::array({{{"date_updated", after}}, {{"date_created", after}}})}}})}};
    // since has two ways to say "no watermark", an absent optional and an optional holding an
    // empty string. Both must give the filter with the tenant alone, not a comparison with an
    // empty time.
    const struct
    {
        const char *name;
        std::optional<QString> since;
        Json filter;
    } cases[] = {
        {"whole collection", std::nullopt, tenantOnly},
        {"empty since reads everything", QString(), tenantOnly},
        {"changed after the watermark", QStringLiteral("2025-01-02T00:00:00.000Z"), changed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CloudRows read = customers.fetchRaw("t1", c.since);
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0]["name"], "Budi");
        // Each turn of the loop sends its own request, so the last one recorded belongs to this
        // case.
        const HttpRequest request = transport.requests().last();
        EXPECT_EQ(request.path, "/items/Customers");
        // Parsed before it is compared, so the order of keys and the spacing in the query text do
        // not matter.
        EXPECT_EQ(Json::parse(queryValue(request, "filter").toStdString()), c.filter);
        EXPECT_EQ(queryValue(request, "fields"), customers.fields());
        EXPECT_EQ(queryValue(request, "sort"), "date_updated");
        EXPECT_EQ(queryValue(request, "limit"), "-1");
    }
}

TEST_F(RemoteCollectionSourceTest, AReplyOfAnotherShapeFailsTheRead)
{
    // Missing or null data counts as an empty result, but data of another type, or a row that is
    // not an object, throws. Each reply has status 200, so it is the shape alone that fails the
    // read.
    const struct
    {
        const char *name;
        Json reply;
        int rows; // -1: the read fails
    } cases[] = {
        {"no data", Json::object(), 0},
        {"null data", {{"data", nullptr}}, 0},
        {"data not a list", {{"data", {{"id", "c1"}}}}, -1},
        {"a row that is not an object", {{"data", {1}}}, -1},
        {"not an object", Json::array(), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler refers to c and to its reply, so it is set anew in each turn before the read
        // that uses it.
        transport.setHandler([&](const HttpRequest &) { return jsonResponse(200, c.reply); });
        if (c.rows < 0)
            EXPECT_THROW((void)customers.fetchRaw("t1", std::nullopt), AppException);
        else
            EXPECT_EQ(customers.fetchRaw("t1", std::nullopt).size(), c.rows);
    }
}

TEST_F(RemoteCollectionSourceTest, RowsKeepTheirLocalIdOrGetOneThatLaterPullsFindAgain)
{
    // Four kinds of row in one batch: one with its own local id, one without, one with an empty
    // one, which counts as none, and one without a cloud id, which is passed over without failing
    // the others.
    customers.applyRows(mainDb, store,
                        {{{"id", "c1"}, {"local_id", "budi"}, {"name", "Budi"}},
                         {{"id", "c2"}, {"name", "Sari"}},
                         {{"id", "c3"}, {"local_id", ""}, {"name", "Tono"}},
                         {{"name", "no id: skipped"}}});
    const std::optional<QString> sari = store.localIdFor("Customers", "c2");
    ASSERT_TRUE(sari);
    // A generated id is 36 characters of lower-case hex digits and dashes, the length of a UUID
    // written without braces.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f-]{36}$").match(*sari).hasMatch());
    EXPECT_EQ(store.localIdFor("Customers", "c1"), "budi");

    // The cloud still sends no local id for c2 and c3. The pairs from the first pull have to lead
    // back to the same rows; fresh ids would leave five names instead of three.
    customers.applyRows(mainDb, store,
                        {{{"id", "c2"}, {"name", "Sari Dewi"}}, {{"id", "c3"}, {"name", "Tono"}}});
    EXPECT_EQ(store.localIdFor("Customers", "c2"), sari);
    EXPECT_EQ(rows("SELECT name FROM customers ORDER BY name"),
              QStringList({"Budi", "Sari Dewi", "Tono"}));
}

TEST_F(RemoteCollectionSourceTest, ANewLocalIdTakesOverEveryReferenceOfTheOldRow)
{
    DatabaseConnection &db = mainDb.connection();
    // "old" is referred to from two tables, by a child category and by a product, so both kinds of
    // reference have to move with it.
    db.execute("INSERT INTO categories (id, name) VALUES ('old', 'Minuman')");
    db.execute("INSERT INTO categories (id, name, parent) VALUES ('child', 'Kopi', 'old')");
    db.execute("INSERT INTO products (id, name, category) VALUES ('p1', 'Es kopi', 'old')");
    store.putMapping("Categories", "old", "cat-1");
    // Two local ids paired with one cloud id (an older store could hold that): the first stays.
    syncDb.connection().execute("INSERT INTO id_map (collection, local_id, cloud_id) VALUES "
                                "('Categories', 'keep', 'cat-2')");
    syncDb.connection().execute("INSERT INTO id_map (collection, local_id, cloud_id) VALUES "
                                "('Categories', 'merge', 'cat-2')");
    db.execute("INSERT INTO categories (id, name) VALUES ('keep', 'Makanan')");
    // "merge" has "keep" as its parent. Once the two are one row, that link would make the row its
    // own parent, so "keep" is expected to end without one.
    db.execute("INSERT INTO categories (id, name, parent) VALUES ('merge', 'Roti', 'keep')");
    db.execute("INSERT INTO products (id, name, category) VALUES ('p2', 'Donat', 'merge')");

    // cat-1 arrives with a local id other than the paired "old", which renames the row to "new".
    // cat-2 carries no local id, so its existing pairs decide, and "merge" is folded into "keep".
    categories.applyRows(mainDb, store,
                         {{{"id", "cat-1"}, {"local_id", "new"}, {"name", "Minuman dingin"}},
                          {{"id", "cat-2"}, {"name", "Makanan"}}});

    EXPECT_EQ(rows("SELECT id, name, COALESCE(parent, '-') FROM categories ORDER BY id"),
              QStringList({"child Kopi new", "keep Makanan -", "new Minuman dingin -"}));
    EXPECT_EQ(rows("SELECT id, category FROM products ORDER BY id"),
              QStringList({"p1 new", "p2 keep"}));
    EXPECT_EQ(store.localIdFor("Categories", "cat-1"), "new");
    EXPECT_EQ(store.cloudIdFor("Categories", "old"), std::nullopt);
    // Three pairs were stored at the start. The one of "old" is now that of "new", and the one of
    // "merge" is gone.
    EXPECT_EQ(store.allMappings("Categories").size(), 2);
}

TEST_F(RemoteCollectionSourceTest, AReferenceIsTranslatedOrBecomesNull)
{
    ProductsRemoteDataSource products{client};
    store.putMapping("Categories", "cat-local", "cat-cloud");
    // A category is stored under its local id. "gone" has no pair, so p2 gets NULL instead of a
    // cloud id that no local category carries, and the product itself is still written.
    products.applyRows(
        mainDb, store,
        {{{"id", "p1"}, {"local_id", "p1"}, {"name", "A"}, {"category", "cat-cloud"}},
         {{"id", "p2"}, {"local_id", "p2"}, {"name", "B"}, {"category", "gone"}},
         {{"id", "p3"}, {"local_id", "p3"}, {"name", "C"}, {"category", nullptr}}});
    EXPECT_EQ(rows("SELECT id, COALESCE(category, 'NULL') FROM products ORDER BY id"),
              QStringList({"p1 cat-local", "p2 NULL", "p3 NULL"}));
}

TEST_F(RemoteCollectionSourceTest, OneBadRowWritesNothingOfItsBatch)
{
    DiningTablesRemoteDataSource tables{client};
    try {
        // The first row is valid and comes first, so an empty table afterwards shows that its
        // write was undone and not just never reached. The error names the row by collection and
        // local id, "DiningTables meja-2".
        tables.applyRows(mainDb, store,
                         {{{"id", "d1"}, {"local_id", "meja-1"}, {"name", "1"}, {"branch", "b1"}},
                          {{"id", "d2"}, {"local_id", "meja-2"}, {"name", "2"}}});
        FAIL() << "a table without branch was written";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), "DiningTables meja-2 tidak memiliki branch");
    }
    // The rows and the pairs live in two databases, and the failure must leave neither behind: a
    // pair without its row would point to nothing.
    EXPECT_TRUE(rows("SELECT id FROM dining_tables").isEmpty());
    EXPECT_TRUE(store.allMappings("DiningTables").isEmpty());

    // A row the database refuses fails the batch the same way.
    OrdersRemoteDataSource orders{client};
    mainDb.connection().execute(
        "INSERT INTO orders (id, number, subtotal, total) VALUES ('mine', 'SO-250101001', 0, 0)");
    // The trigger refuses "o2" alone, so "o1" has passed when the error comes. As a temporary
    // trigger it belongs to this connection and leaves the schema on disk as it was.
    mainDb.connection().executeScript("CREATE TEMP TRIGGER refused BEFORE INSERT ON orders "
                                      "WHEN NEW.id = 'o2' BEGIN SELECT RAISE(ABORT, 'full'); END;");
    EXPECT_THROW(orders.applyRows(mainDb, store,
                                  {{{"id", "o1"}, {"local_id", "o1"}, {"number", "SO-250101002"}},
                                   {{"id", "o2"}, {"local_id", "o2"}, {"number", "SO-250101003"}}}),
                 DatabaseException);
    EXPECT_EQ(rows("SELECT id FROM orders"), QStringList({"mine"}));
}

TEST_F(RemoteCollectionSourceTest, APulledRowOverwritesALocalRowWithUnsentWrites)
{
    mainDb.connection().execute("INSERT INTO customers (id, name) VALUES ('budi', 'Budi lokal')");
    // The write in the queue does not shield the row here: the pulled name wins. The stock source
    // does otherwise and leaves a row with an unsent write as it is.
    store.enqueue("e1", "Customers", "update", "budi", R"({"name":"Budi lokal"})", std::nullopt, 1);
    customers.applyRows(mainDb, store, {{{"id", "c1"}, {"local_id", "budi"}, {"name", "Budi"}}});
    EXPECT_EQ(rows("SELECT name FROM customers"), QStringList({"Budi"}));
}

TEST_F(RemoteCollectionSourceTest, ARowWhosePairAnotherLiveRowHoldsWaitsAndTheBatchGoesOn)
{
    ProductionRecipesRemoteDataSource recipes{client};
    DatabaseConnection &db = mainDb.connection();
    // Gives both items a row and a pair such as kopi/c-kopi, because a pulled recipe names its
    // item by cloud id.
    for (const char *item : {"kopi", "teh"}) {
        db.execute(QStringLiteral("INSERT INTO items (id, product) VALUES (?, 'p')"), {item});
        store.putMapping("Items", item, QStringLiteral("c-") + item);
    }
    const auto recipe = [](const char *id, const char *localId, const char *item,
                           bool deleted = false) {
        return Json{{"id", id}, {"local_id", localId}, {"item", item}, {"is_deleted", deleted}};
    };
    // Removed recipes are filtered out, since the rule under test is about live ones: an item may
    // have a removed recipe beside its live one.
    const auto live = [this] {
        return rows("SELECT id || '=' || item FROM production_recipes WHERE is_deleted = 0 "
                    "ORDER BY id");
    };
    // This till's recipe of "kopi", not sent yet; another till sent its own first.
    db.execute("INSERT INTO production_recipes (id, item, mode) VALUES ('mine', 'kopi', 'stock')");
    db.execute("INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES "
               "('line', 'mine', 'teh', 2)");
    // "theirs" wants the item that "mine" holds, so it is left out, while the recipe of "teh" in
    // the same batch is stored. Unlike a row that breaks the batch, this one raises no error.
    recipes.applyRows(mainDb, store,
                      {recipe("r-kopi", "theirs", "c-kopi"), recipe("r-teh", "teh-1", "c-teh")});
    EXPECT_EQ(live(), QStringList({"mine=kopi", "teh-1=teh"}));
    // No pair is recorded for a row that was not stored, so r-kopi still counts as unknown when a
    // later pull brings it.
    EXPECT_EQ(store.localIdFor("ProductionRecipes", "r-kopi"), std::nullopt);

    // A row that one later in its batch makes way for: the old recipe of "teh" removed, then
    // its new one, listed the other way round.
    recipes.applyRows(
        mainDb, store,
        {recipe("r-teh-2", "teh-2", "c-teh"), recipe("r-teh", "teh-1", "c-teh", true)});
    EXPECT_EQ(live(), QStringList({"mine=kopi", "teh-2=teh"}));

    // Sent, the cloud paired this till's recipe with the other's: the pull merges them, and the
    // recipe's line follows.
    store.putMapping("ProductionRecipes", "mine", "r-kopi");
    // r-kopi is now paired with "mine" but names "theirs" as its local id, so it is the same
    // recipe under a new id and no longer a rival for the item.
    recipes.applyRows(mainDb, store, {recipe("r-kopi", "theirs", "c-kopi")});
    EXPECT_EQ(live(), QStringList({"teh-2=teh", "theirs=kopi"}));
    EXPECT_EQ(rows("SELECT recipe FROM production_recipe_items"), QStringList({"theirs"}));
    // The old local id still leads to its cloud id after the merge, for whatever goes on naming
    // the recipe "mine".
    EXPECT_EQ(store.mergedCloudIdFor("ProductionRecipes", "mine"), QStringLiteral("r-kopi"));
}

TEST_F(RemoteCollectionSourceTest, SettingsAreKeyedByNameAndPairedUnderTheirCollection)
{
    SettingGeneralRemoteDataSource general{client};
    SettingPaymentMethodsRemoteDataSource methods{client};
    store.putMapping("Accounts", "kas", "acc-1");

    // These rows carry no local id, as the setting's name serves as one. A row with an empty name
    // therefore has no key: it is skipped and gets no pair, while "tax" without a value is stored
    // with NULL.
    general.applyRows(mainDb, store,
                      {{{"id", "s1"}, {"name", "business_name"}, {"value", "Toko Budi"}},
                       {{"id", "s2"}, {"name", "tax"}},
                       {{"id", "s3"}, {"name", ""}, {"value", "skipped"}}});
    // The receipt account is translated like any other reference, from acc-1 to the local "kas".
    methods.applyRows(mainDb, store,
                      {{{"id", "m1"},
                        {"name", "qris"},
                        {"label", "QRIS"},
                        {"type", "digital"},
                        {"receipt_account", "acc-1"}}});

    EXPECT_EQ(rows("SELECT name, COALESCE(value, 'NULL') FROM setting_general ORDER BY name"),
              QStringList({"business_name Toko Budi", "tax NULL"}));
    EXPECT_EQ(rows("SELECT name, label, receipt_account FROM setting_payment_methods"),
              QStringList({"qris QRIS kas"}));
    EXPECT_EQ(store.localIdFor("SettingGeneral", "s1"), "business_name");
    EXPECT_EQ(store.localIdFor("SettingGeneral", "s3"), std::nullopt);
    EXPECT_EQ(store.localIdFor("SettingPaymentMethods", "m1"), "qris");
    EXPECT_EQ(store.allMappings("SettingGeneral").size(), 2);
}

TEST_F(RemoteCollectionSourceTest, APullOfWhatTheDeviceAlreadyHoldsReportsNoChange)
{
    SettingGeneralRemoteDataSource general{client};
    StocksRemoteDataSource stocks{client};
    // In each case held and changed differ in one field, so a report on the third pull can come
    // from that field alone. The source is held by reference because the cases use different
    // classes.
    const struct
    {
        const char *name;
        RemoteCollectionSource &source;
        const char *table;
        CloudRows held;
        CloudRows changed;
    } cases[] = {
        {"common merge",
         customers,
         "customers",
         {{{"id", "c1"}, {"local_id", "budi"}, {"name", "Budi"}, {"is_deleted", false}}},
         {{{"id", "c1"}, {"local_id", "budi"}, {"name", "Budi S"}, {"is_deleted", false}}}},
        {"keyed by name",
         general,
         "setting_general",
         {{{"id", "s1"}, {"name", "tax"}, {"value", "11"}}},
         {{{"id", "s1"}, {"name", "tax"}, {"value", "12"}}}},
        {"stock ledger",
         stocks,
         "stocks",
         {{{"id", "k1"}, {"type", "In"}, {"qty", 5}, {"created_at", "2025-01-02T00:00:00Z"}}},
         {{{"id", "k1"}, {"type", "In"}, {"qty", 6}, {"created_at", "2025-01-02T00:00:00Z"}}}},
    };
    QSet<QString> reported;
    // The listener may run more than once in a pull, so it collects the tables of each call. It
    // refers to the local set and therefore has to be removed before the test returns.
    const int listener = mainDb.connection().addChangeListener(
        [&reported](const QSet<QString> &tables) { reported.unite(tables); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.source.applyRows(mainDb, store, c.held);
        // Names left over from the case before do no harm, since each case watches a table of its
        // own. Other tables may be reported too; just this one is checked.
        EXPECT_TRUE(reported.contains(QString::fromLatin1(c.table)));

        // The same rows again: readers that follow the table have nothing to read again.
        reported.clear();
        c.source.applyRows(mainDb, store, c.held);
        EXPECT_FALSE(reported.contains(QString::fromLatin1(c.table)));

        reported.clear();
        c.source.applyRows(mainDb, store, c.changed);
        EXPECT_TRUE(reported.contains(QString::fromLatin1(c.table)));
    }
    mainDb.connection().removeChangeListener(listener);
}

} // namespace
