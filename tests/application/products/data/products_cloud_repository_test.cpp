/*
 * Checks how the product list is put together from separate cloud reads of items, products and
 * branch prices, with a stock index from the device laid over them. A test registers canned
 * answers through expectCatalogue, builds a repository with a branch, a cost flag and an optional
 * index, and compares the rows it returns. The cost flag must be the same in both places, because
 * the fields asked for depend on it. The last test covers the index itself, where local stock
 * movements and id mappings become balances keyed by cloud ids.
 */
#include "application/products/data/products_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/local/daos/stock_dao.h"
#include "support/catalogue_fixture.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

// Local to this unit through the unnamed namespace: product_providers_test.cpp defines a constant
// of the same name.
const Json kLive = Json::parse(R"({"is_deleted":{"_neq":true}})");
const QString kProductFields =
    QStringLiteral("id,name,type,image,category.id,category.name,category.is_deleted");

// Keeps the written order of the array, which matters for branch prices, where a later row for the
// same item wins.
QList<Json> rows(const char *text)
{
    QList<Json> out;
    for (const Json &row : Json::parse(text))
        out.append(row);
    return out;
}

// Items of "Teh" (two sellable, one with a branch price), "kopi" (a raw material and a tracked
// item the device has never seen) and "Air" (sold out by the index).
void expectCatalogue(FakeCloudReadApi &cloud, bool withCost)
{
    // The rows mix the shapes the reader has to accept: a product as an object or a plain id,
    // amounts as numbers or text, a cost that is no number, and a1 without a role.
    cloud.onList({"Items",
                  withCost ? "id,product.id,price,cost,item_role,stock_enabled"
                           : "id,product.id,price,item_role,stock_enabled",
                  kLive},
                 rows(R"([
        {"id":"t1","product":{"id":"teh"},"price":"7000","cost":3000,"item_role":"sellable"},
        {"id":"t2","product":"teh","price":6000,"cost":"2500.5","item_role":"sellable",
         "stock_enabled":false},
        {"id":"k1","product":{"id":"kopi"},"price":100,"cost":"n/a","item_role":"raw_material"},
        {"id":"k2","product":{"id":"kopi"},"price":9000,"cost":4000,"item_role":"sellable",
         "stock_enabled":true},
        {"id":"a1","product":"air","price":3000,"cost":1000,"stock_enabled":1}])"));
    cloud.onList({"Products", kProductFields, kLive}, rows(R"([
        {"id":"teh","name":"Teh","type":"Variasi","image":{"id":"file-1"},
         "category":{"id":"cat-1","name":"Minuman","is_deleted":false}},
        {"id":"kopi","name":"kopi","type":"Single","image":null,
         "category":{"id":"cat-2","name":"Lama","is_deleted":true}},
        {"id":"air","name":"Air","type":"Single","category":"cat-1"},
        {"id":"kosong","name":"Kosong","type":"Single"}])"));
}

// Order is kept, so a comparison with the expected names checks the sorting as well as the
// selection.
QStringList names(const QList<ProductListItem> &items)
{
    QStringList out;
    for (const ProductListItem &item : items)
        out << item.name;
    return out;
}

TEST(ProductsCloudRepositoryTest, BuildsRowsFromItemsProductsAndTheStockIndex)
{
    FakeCloudReadApi cloud;
    expectCatalogue(cloud, true);
    // t1 has 4 in stock, yet Teh shows no figure, because its row speaks for the untracked t2.
    const QHash<QString, qint64> index{{"a1", 0}, {"t1", 4}};
    const QList<ProductListItem> list =
        ProductsCloudRepository(cloud, std::nullopt, true, index).list({}, 0);

    // Lower-cased names by character code; "Kosong" has no item.
    ASSERT_EQ(names(list), (QStringList{"Air", "kopi", "Teh"}));
    const ProductListItem &air = list[0];
    EXPECT_TRUE(air.soldOut);
    EXPECT_EQ(air.stock, 0);
    EXPECT_EQ(air.categoryName, std::nullopt); // a plain id carries no name
    const ProductListItem &kopi = list[1];
    EXPECT_EQ(kopi.price, 9000); // sellable before the cheaper raw material
    EXPECT_FALSE(kopi.soldOut);  // k2 is not in the index: available
    EXPECT_EQ(kopi.stock, std::nullopt);
    EXPECT_EQ(kopi.categoryName, std::nullopt); // deleted category
    EXPECT_EQ(kopi.variantCount, 2);
    const ProductListItem &teh = list[2];
    // t2 at 6000 beats t1 at 7000. Cost and stock flag come from that same item, never mixed from
    // both.
    EXPECT_EQ(teh.price, 6000);
    EXPECT_EQ(teh.cost, 2500.5);
    EXPECT_FALSE(teh.stockEnabled);
    EXPECT_EQ(teh.stock, std::nullopt);
    EXPECT_EQ(teh.image, "file-1");
    EXPECT_EQ(teh.categoryName, "Minuman");
    EXPECT_TRUE(teh.isVariant());

    const struct
    {
        const char *name;
        ProductFilter filter;
        QStringList expected;
    } filters[] = {
        {"in stock", {.inStockOnly = true}, {"kopi", "Teh"}},
        {"category by plain id", {.categoryId = QStringLiteral("cat-1")}, {"Air", "Teh"}},
        {"deleted category still matches", {.categoryId = QStringLiteral("cat-2")}, {"kopi"}},
        {"search ignores case", {.search = QStringLiteral("  TE ")}, {"Teh"}},
    };
    // The stock filter drops Air alone, whose balance is 0. Air matches cat-1 although it carries
    // no category name, so ids decide the match and names are for display.
    for (const auto &f : filters) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(
            names(ProductsCloudRepository(cloud, std::nullopt, true, index).list(f.filter, 0)),
            f.expected);
    }
    // The second argument skips rows: three products match, so a start at 3 leaves none.
    EXPECT_TRUE(ProductsCloudRepository(cloud, std::nullopt, true, index).list({}, 3).isEmpty());
}

TEST(ProductsCloudRepositoryTest, SellableOnlyIgnoresRawMaterials)
{
    FakeCloudReadApi cloud;
    expectCatalogue(cloud, true);
    // k1 is left out before variants are counted, which takes kopi from 2 to 1. Air stays although
    // a1 has no role, so a missing role counts as sellable.
    const QList<ProductListItem> list =
        ProductsCloudRepository(cloud, std::nullopt, true, std::nullopt)
            .list({.sellableOnly = true}, 0);
    ASSERT_EQ(names(list), (QStringList{"Air", "kopi", "Teh"}));
    EXPECT_EQ(list[1].variantCount, 1);
    EXPECT_EQ(list[1].cost, 4000);
    // Without an index nothing is sold out and no stock shows.
    EXPECT_FALSE(list[0].soldOut);
    EXPECT_EQ(list[0].stock, std::nullopt);
}

TEST(ProductsCloudRepositoryTest, BranchPricesOverrideWhereSetAndACashierSeesNoCost)
{
    // A null keeps the item's own value and a row without an item is ignored. The first and last
    // rows both mean t1, once as a plain id and once as an object.
    const char *prices = R"([
        {"item":"t1","price":5000,"cost":null},
        {"item":"t2","price":null,"cost":2000},
        {"item":null,"price":1},
        {"item":{"id":"t1"},"price":5500,"cost":2600}])";
    const Json branchFilter =
        Json::parse(R"({"_and":[{"branch":{"_eq":"b1"}},{"is_deleted":{"_neq":true}}]})");
    {
        SCOPED_TRACE("owner");
        FakeCloudReadApi cloud;
        expectCatalogue(cloud, true);
        cloud.onList({"BranchItemPrice", "item,price,cost", branchFilter}, rows(prices));
        const QList<ProductListItem> list =
            ProductsCloudRepository(cloud, QStringLiteral("b1"), true, std::nullopt).list({}, 0);
        // t1 takes the later row (5500, 2600) and now is the cheaper item; t2 keeps 6000.
        EXPECT_EQ(list[2].price, 5500);
        EXPECT_EQ(list[2].cost, 2600);
    }
    {
        SCOPED_TRACE("cashier");
        FakeCloudReadApi cloud;
        expectCatalogue(cloud, false);
        cloud.onList({"BranchItemPrice", "item,price", branchFilter}, rows(prices));
        const QList<ProductListItem> list =
            ProductsCloudRepository(cloud, QStringLiteral("b1"), false, std::nullopt).list({}, 0);
        // The branch price still applies without costs. The rows given to the fake do hold a cost
        // for t1, so the 0 below has to come from the repository's own flag.
        EXPECT_EQ(list[2].price, 5500);
        EXPECT_EQ(list[2].cost, 0);
        EXPECT_EQ(list[1].cost, 0);
    }
}

TEST(ProductsCloudRepositoryTest, CountsProductsWithAnActiveItem)
{
    FakeCloudReadApi cloud;
    expectCatalogue(cloud, true);
    // Four products are stored and Kosong has no item, which leaves 3. kopi counts although its
    // category is deleted.
    EXPECT_EQ(
        ProductsCloudRepository(cloud, std::nullopt, true, std::nullopt).categoryCounts().total, 3);
}

TEST(ProductsCloudRepositoryTest, StockIndexMapsCloudItemsToLocalBalances)
{
    CatalogueFixture shop;
    shop.product("p1", "Kopi");
    shop.item("k1", "p1");
    shop.item("k2", "p1");
    shop.stock("k1", 5);
    shop.stock("k1", -2);
    shop.stock("k1", 100, true);
    shop.recorder->store.putMapping("Items", "k1", "cloud-k1");
    shop.recorder->store.putMapping("Items", "k2", "cloud-k2");
    const StockDao stock(shop.db);
    // 5 - 2 gives 3, and the 100 added with the flag set does not count. k2 has a mapping but no
    // movement and still gets an entry of 0; without one it would pass as available instead of
    // sold out.
    EXPECT_EQ(cloudStockIndex(shop.recorder->store, stock),
              (QHash<QString, qint64>{{"cloud-k1", 3}, {"cloud-k2", 0}}));
}

} // namespace
