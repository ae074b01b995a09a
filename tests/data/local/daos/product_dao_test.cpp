/*
 * Checks the product DAO on a fresh test database per test. A helper class writes the starting
 * rows through the table classes, the DAO is then called, and the outcome is read back through the
 * DAO or with raw SQL. The raw reads matter because deleting here means setting a flag: they show
 * the marked rows together with the live ones. Create, update and cascade delete come first,
 * followed by the lookups and the product list with its counts and branch balances.
 */
#include "data/local/daos/product_dao.h"

#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Filled both by position, as in {"m1", 0, "raw_material"}, and by field name, so the order of the
// fields matters. Leaving out the price gives 1000, while std::nullopt stores an item without a
// price.
struct ItemSpec
{
    const char *id;
    std::optional<qint64> price = 1000;
    const char *role = "sellable";
    bool stockEnabled = true;
    bool deleted = false;
};

// Writes rows directly instead of through the DAO, so a test can set up states such as an already
// deleted item that still has an active recipe. It keeps a reference, so the database must outlive
// it.
class Catalogue
{
public:
    explicit Catalogue(TestDatabase &db)
        : m_db(db)
    {}

    void product(const char *id, const char *name, const char *category = nullptr,
                 bool deleted = false)
    {
        ProductsCompanion row = ProductsCompanion::insert({.id = id, .name = name});
        row.category = category ? Value<QString>(QString::fromUtf8(category)) : Value<QString>();
        row.isDeleted = deleted;
        ProductsTable().insert(m_db.connection(), row);
    }

    void item(const char *product, const ItemSpec &spec)
    {
        ItemsCompanion row = ItemsCompanion::insert({.id = spec.id, .product = product});
        row.price = Value<qint64>(spec.price);
        row.itemRole = QString::fromUtf8(spec.role);
        row.stockEnabled = spec.stockEnabled;
        row.isDeleted = spec.deleted;
        row.name = QString::fromUtf8(spec.id);
        ItemsTable().insert(m_db.connection(), row);
    }

    void stock(const char *item, qint64 qty, const char *branch = nullptr, bool deleted = false)
    {
        // The sign picks the movement type: 4 becomes "In", -4 becomes "Out". The stock column
        // just repeats the quantity and is no running total, so balances expected in the tests are
        // sums over the movements.
        StocksCompanion row = StocksCompanion::insert({.item = item,
                                                       .type = qty > 0 ? "In" : "Out",
                                                       .qty = qty,
                                                       .stock = qty,
                                                       .createdAt = 1700000000});
        row.branch =
            branch ? Value<QString>(QString::fromUtf8(branch)) : Value<QString>(std::nullopt);
        row.isDeleted = deleted;
        StocksTable().insert(m_db.connection(), row);
    }

    void category(const char *id, const char *name, bool deleted = false)
    {
        CategoriesCompanion row = CategoriesCompanion::insert({.id = id, .name = name});
        row.isDeleted = deleted;
        CategoriesTable().insert(m_db.connection(), row);
    }

    // Writes the recipe and one line per material, in the order given. An empty list makes a
    // recipe without lines.
    void recipe(const char *id, const char *output, std::initializer_list<const char *> materials,
                bool active = true)
    {
        ProductionRecipesCompanion row =
            ProductionRecipesCompanion::insert({.id = id, .item = output, .mode = "stock"});
        row.isActive = active;
        ProductionRecipesTable().insert(m_db.connection(), row);
        int line = 0;
        for (const char *material : materials) {
            // Line ids count from 1 within the recipe, so "r1" with two materials gets "r1-line1"
            // and "r1-line2". Tests refer to lines by these ids.
            ProductionRecipeItemsTable().insert(
                m_db.connection(),
                ProductionRecipeItemsCompanion::insert(
                    {.id = QStringLiteral("%1-line%2").arg(QString::fromUtf8(id)).arg(++line),
                     .recipe = id,
                     .materialItem = material,
                     .qty = 1}));
        }
    }

    void conversion(const char *id, const char *product, const char *unit)
    {
        ProductUnitConversionsTable().insert(
            m_db.connection(), ProductUnitConversionsCompanion::insert(
                                   {.id = id, .product = product, .unit = unit, .factor = 12}));
    }

private:
    TestDatabase &m_db;
};

// "id:deleted" for every row of the table matching the condition, by id.
QStringList flags(TestDatabase &db, const char *table, const char *where, const SqlArgs &args = {})
{
    // Table name and condition are pasted into the SQL text, so they must be fixed strings from
    // the tests; values belong in args. The condition "1" holds for every row.
    QStringList out;
    for (const ResultRow &row :
         db.connection().select(QStringLiteral("SELECT id, is_deleted FROM %1 WHERE %2 ORDER BY id")
                                    .arg(QString::fromUtf8(table), QString::fromUtf8(where)),
                                args)) {
        out << row.at(0).toText() + QLatin1Char(':') + row.at(1).toText();
    }
    return out;
}

// One "id:active,deleted" entry per recipe, written without the comma: "r1:10" is active and live,
// "r2:01" is inactive and deleted.
QStringList recipeStates(TestDatabase &db)
{
    QStringList out;
    for (const ResultRow &row : db.connection().select(QStringLiteral(
             "SELECT id, is_active, is_deleted FROM production_recipes ORDER BY id"))) {
        out << QStringLiteral("%1:%2%3").arg(row.at(0).toText(), row.at(1).toText(),
                                             row.at(2).toText());
    }
    return out;
}

// Sets just the id, product and price. The role is left alone, so the "sellable" seen after a
// create is a default and not something the test wrote.
ItemsCompanion itemWrite(const char *id, const char *product, qint64 price)
{
    ItemsCompanion row = ItemsCompanion::insert({.id = id, .product = product});
    row.price = price;
    return row;
}

} // namespace

TEST(ProductDaoTest, CreateWritesEverythingOrNothing)
{
    TestDatabase db;
    ProductDao dao(db);
    const auto product = ProductsCompanion::insert({.id = "p1", .name = "Kopi"});
    const auto conversion = ProductUnitConversionsCompanion::insert(
        {.id = "c1", .product = "p1", .unit = "unit-dus", .factor = 12});

    // The third item repeats the id "i1", so the insert fails when product and items may already
    // be written. All of it has to be rolled back, which the three checks below confirm table by
    // table.
    EXPECT_THROW(
        dao.createProductWithItems(
            product,
            {itemWrite("i1", "p1", 5000), itemWrite("i2", "p1", 6000), itemWrite("i1", "p1", 7000)},
            {conversion}),
        DatabaseException);
    EXPECT_FALSE(dao.getById(QStringLiteral("p1")));
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM items")).toInt(), 0);
    EXPECT_EQ(db.connection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM product_unit_conversions"))
                  .toInt(),
              0);

    // Uses the same ids as the failed attempt, so it also depends on nothing having been left
    // behind.
    dao.createProductWithItems(product, {itemWrite("i1", "p1", 5000), itemWrite("i2", "p1", 4000)},
                               {conversion});
    EXPECT_EQ(dao.getById(QStringLiteral("p1"))->name, QStringLiteral("Kopi"));
    const QList<Item> items = dao.itemsOfProduct(QStringLiteral("p1"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, QStringLiteral("i2")); // cheapest first
    EXPECT_EQ(items[0].itemRole, QStringLiteral("sellable"));
    EXPECT_EQ(dao.unitConversionsOf(QStringLiteral("p1")).size(), 1);
}

TEST(ProductDaoTest, UpdateRefusesRepeatedIdsAndAMissingProductIdBeforeWriting)
{
    TestDatabase db;
    Catalogue c(db);
    c.product("p1", "Kopi");
    c.item("p1", {"i1"});
    c.item("p1", {"i2"});
    // i2 is not in the kept list below, so an update that got as far as deleting would mark i2 and
    // this recipe. Both being unchanged at the end shows that the check comes before any write.
    c.recipe("r1", "i2", {});
    ProductDao dao(db);

    ProductsCompanion renamed{.id = "p1", .name = "Kopi Susu"};
    EXPECT_THROW(dao.updateProductWithItems(renamed,
                                            {itemWrite("i1", "p1", 1), itemWrite("i1", "p1", 2)},
                                            {}, {QStringLiteral("i1")}, {}),
                 InvalidDataException);
    // Without an id there is no row to update, so the call is refused even though there are no
    // items or conversions to write.
    EXPECT_THROW(dao.updateProductWithItems(ProductsCompanion{.name = "X"}, {}, {}, {}, {}),
                 InvalidDataException);
    EXPECT_EQ(dao.getById(QStringLiteral("p1"))->name, QStringLiteral("Kopi"));
    EXPECT_EQ(flags(db, "items", "1"), (QStringList{"i1:0", "i2:0"}));
    EXPECT_EQ(recipeStates(db), (QStringList{"r1:10"}));
}

// An update writes the given rows, then leaves live only what was written or listed as kept. A
// recipe follows the item it produces, not the materials it uses.
TEST(ProductDaoTest, UpdateDeletesWhatIsNotKeptWithTheRecipesOfRemovedItems)
{
    TestDatabase db;
    Catalogue c(db);
    c.product("p1", "Kopi");
    c.item("p1", {"i1"});
    c.item("p1", {"i2"});
    c.item("p1", {.id = "i3", .deleted = true});
    // Belongs to p1 and is not kept, so it is deleted like any other item, although the surviving
    // recipe r1 uses it as material.
    c.item("p1", {.id = "m1", .role = "raw_material"});
    c.recipe("r1", "i1", {"m1"});
    c.recipe("r2", "i2", {"m1"}, /*active=*/false);
    c.recipe("r3", "i3", {"m1"}); // output already deleted: not a removed item
    c.conversion("c1", "p1", "unit-dus");
    c.conversion("c2", "p1", "unit-pak");
    ProductDao dao(db);

    // Keep i1 and c1, add i4 and c3.
    ItemsCompanion kept = itemWrite("i1", "p1", 9000);
    // After the product come the items and conversions to write, then the item ids and conversion
    // ids to keep.
    dao.updateProductWithItems(
        ProductsCompanion{.id = "p1", .name = "Kopi Susu"}, {kept, itemWrite("i4", "p1", 100)},
        {ProductUnitConversionsCompanion::insert(
            {.id = "c3", .product = "p1", .unit = "unit-lusin", .factor = 12})},
        {QStringLiteral("i1")}, {QStringLiteral("c1")});
    EXPECT_EQ(dao.getById(QStringLiteral("p1"))->name, QStringLiteral("Kopi Susu"));
    // i4 is missing from the kept ids but stays live because this call writes it. i3 was deleted
    // before the call and remains so.
    EXPECT_EQ(flags(db, "items", "1"), (QStringList{"i1:0", "i2:1", "i3:1", "i4:0", "m1:1"}));
    // c1 stays through its kept id alone, without being written again; c3 stays because it is new.
    EXPECT_EQ(flags(db, "product_unit_conversions", "1"), (QStringList{"c1:0", "c2:1", "c3:0"}));
    // The inactive recipe of a removed item is deleted too; r3 and the kept item's r1 stay.
    EXPECT_EQ(recipeStates(db), (QStringList{"r1:10", "r2:01", "r3:10"}));
    // The lines of a deleted recipe are marked along with it. r1-line1 stays live even though its
    // material m1 is now deleted.
    EXPECT_EQ(flags(db, "production_recipe_items", "recipe = 'r2'"), (QStringList{"r2-line1:1"}));
    EXPECT_EQ(flags(db, "production_recipe_items", "recipe != 'r2'"),
              (QStringList{"r1-line1:0", "r3-line1:0"}));

    // Nothing kept, nothing written: everything of the product goes, with r1 and its lines.
    dao.updateProductWithItems(ProductsCompanion{.id = "p1"}, {}, {}, {}, {});
    EXPECT_EQ(flags(db, "items", "is_deleted = 0"), QStringList());
    EXPECT_EQ(flags(db, "product_unit_conversions", "is_deleted = 0"), QStringList());
    // r1 goes from "10" to "01": deleting a recipe also switches it off. r3 still stays, since its
    // output was deleted before either update.
    EXPECT_EQ(recipeStates(db), (QStringList{"r1:01", "r2:01", "r3:10"}));
    EXPECT_EQ(flags(db, "production_recipe_items", "recipe = 'r1'"), (QStringList{"r1-line1:1"}));
    // Emptying a product does not delete it; that takes the cascade below.
    EXPECT_FALSE(dao.getById(QStringLiteral("p1"))->isDeleted);
}

TEST(ProductDaoTest, CascadeDeleteMarksEverythingOfTheProduct)
{
    TestDatabase db;
    Catalogue c(db);
    c.product("p1", "Kopi");
    c.item("p1", {"i1"});
    c.item("p1", {"m1", 0, "raw_material"});
    c.recipe("r1", "i1", {"m1"});
    c.conversion("c1", "p1", "unit-dus");
    c.product("p2", "Gone");
    c.item("p2", {.id = "g1", .deleted = true});
    // An active recipe whose output is already deleted. Since the cascade follows only live items,
    // it must leave this one alone.
    c.recipe("rg", "g1", {"m1"});
    ProductDao dao(db);

    // Only deleted items: the product, items and conversions are marked, no recipe is touched.
    dao.softDeleteProductCascade(QStringLiteral("p2"));
    EXPECT_TRUE(dao.getById(QStringLiteral("p2"))->isDeleted);
    EXPECT_EQ(recipeStates(db), (QStringList{"r1:10", "rg:10"}));

    dao.softDeleteProductCascade(QStringLiteral("p1"));
    EXPECT_TRUE(dao.getById(QStringLiteral("p1"))->isDeleted);
    // The cascade takes every role, so the raw material goes together with the sellable item.
    EXPECT_EQ(flags(db, "items", "product = 'p1'"), (QStringList{"i1:1", "m1:1"}));
    EXPECT_EQ(flags(db, "product_unit_conversions", "1"), (QStringList{"c1:1"}));
    EXPECT_EQ(recipeStates(db), (QStringList{"r1:01", "rg:10"}));
    EXPECT_EQ(flags(db, "production_recipe_items", "recipe = 'r1'"), (QStringList{"r1-line1:1"}));

    // An unknown id is quietly accepted; an exception here would fail the test.
    dao.softDeleteProductCascade(QStringLiteral("no-such-product"));
}

TEST(ProductDaoTest, RecipeLookupsAndTests)
{
    TestDatabase db;
    Catalogue c(db);
    c.product("p1", "Roti");
    c.item("p1", {"out"});
    c.item("p1", {"old"});
    c.product("p2", "Bahan");
    c.item("p2", {"flour", 0, "raw_material"});
    c.item("p2", {"salt", 0, "raw_material"});
    c.item("p2", {"yeast", 0, "raw_material"});
    c.recipe("r-out", "out", {"flour", "salt"});
    c.recipe("r-old", "old", {"yeast"}, /*active=*/false);
    // Marks the salt line as deleted while its recipe stays active. The helper cannot create such
    // a line, hence the direct update.
    db.connection().execute(QStringLiteral(
        "UPDATE production_recipe_items SET is_deleted = 1 WHERE id = 'r-out-line2'"));
    ProductDao dao(db);

    // Empty id lists must give empty answers and not a broken query or every row.
    EXPECT_TRUE(dao.productionRecipesOfItems({}).isEmpty());
    EXPECT_TRUE(dao.productionComponentsOfRecipes({}).isEmpty());
    EXPECT_FALSE(dao.materialUsedOutsideRemovedItems({}));
    // Counts the inactive recipe of "old" too: this lookup does not filter by the active flag.
    EXPECT_EQ(dao.productionRecipesOfItems({QStringLiteral("old"), QStringLiteral("out")}).size(),
              2);
    const QList<ProductionRecipeItem> lines =
        dao.productionComponentsOfRecipes({QStringLiteral("r-out"), QStringLiteral("r-old")});
    // The deleted salt line is left out, but the line of the inactive recipe is returned. r-out
    // comes first although "r-old" sorts before it by id.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].id, QStringLiteral("r-out-line1"));
    EXPECT_EQ(lines[1].id, QStringLiteral("r-old-line1"));

    EXPECT_TRUE(dao.itemHasActiveRecipe(QStringLiteral("out")));
    EXPECT_FALSE(dao.itemHasActiveRecipe(QStringLiteral("old")));
    EXPECT_TRUE(dao.itemUsedAsActiveMaterial(QStringLiteral("flour")));
    EXPECT_FALSE(dao.itemUsedAsActiveMaterial(QStringLiteral("salt")));  // its line is deleted
    EXPECT_FALSE(dao.itemUsedAsActiveMaterial(QStringLiteral("yeast"))); // recipe inactive

    // flour is still needed by r-out, whose output is not among the items to be removed.
    EXPECT_TRUE(dao.materialUsedOutsideRemovedItems({QStringLiteral("flour")}));
    // Removing the recipe's output together with the material frees it.
    EXPECT_FALSE(
        dao.materialUsedOutsideRemovedItems({QStringLiteral("flour"), QStringLiteral("out")}));
    // Neither counts as used: the salt line is deleted, and the recipe that needs yeast is
    // inactive.
    EXPECT_FALSE(
        dao.materialUsedOutsideRemovedItems({QStringLiteral("salt"), QStringLiteral("yeast")}));
}

TEST(ProductDaoTest, ItemLookups)
{
    TestDatabase db;
    Catalogue c(db);
    c.product("p1", "Kopi");
    c.item("p1", {"a", 300});
    c.item("p1", {"b", std::nullopt});
    c.item("p1", {"m", 0, "raw_material"});
    c.item("p1", {.id = "gone", .deleted = true});
    // ItemSpec has no SKU field, so the code is set afterwards.
    const auto sku = [&](const char *item, const char *text) {
        db.connection().execute(QStringLiteral("UPDATE items SET sku = ? WHERE id = ?"),
                                {QString::fromUtf8(text), QString::fromUtf8(item)});
    };
    sku("a", "899100");
    sku("m", "RAW-1");
    sku("gone", "GONE-1");
    ProductDao dao(db);

    QStringList order;
    for (const Item &item : dao.itemsOfProduct(QStringLiteral("p1")))
        order << item.id;
    // Cheapest first, with a missing price ahead of 0: b (none), m (0), a (300). The deleted item
    // does not appear.
    EXPECT_EQ(order, (QStringList{"b", "m", "a"}));
    // The second argument leaves out raw materials, so m drops away and a and b remain.
    EXPECT_EQ(dao.itemsOfProduct(QStringLiteral("p1"), true).size(), 2);

    // The SKU must match in full, so the shorter "89910" finds nothing. Raw materials and deleted
    // items are not found even by their exact SKU.
    EXPECT_EQ(dao.itemBySku(QStringLiteral("899100"))->id, QStringLiteral("a"));
    EXPECT_FALSE(dao.itemBySku(QStringLiteral("RAW-1")));
    EXPECT_FALSE(dao.itemBySku(QStringLiteral("GONE-1")));
    EXPECT_FALSE(dao.itemBySku(QStringLiteral("89910")));

    EXPECT_FALSE(dao.hasStockHistory(QStringLiteral("p1")));
    // The one movement is deleted, belongs to a deleted item and lies in a branch other than the
    // one set next. It still counts, because history covers everything ever recorded for the
    // product.
    c.stock("gone", 4, "other-branch", /*deleted=*/true);
    db.setBranch(QStringLiteral("b1"));
    EXPECT_TRUE(dao.hasStockHistory(QStringLiteral("p1")));
}

TEST(ProductDaoTest, RepresentativeItemAndCounts)
{
    TestDatabase db;
    Catalogue c(db);
    // The raw material would win by price (0 against 9000) and by id, so picking y-sell shows that
    // a sellable item is preferred first.
    c.product("p-raw-first", "Raw first");
    c.item("p-raw-first", {"x-raw", 0, "raw_material"});
    c.item("p-raw-first", {"y-sell", 9000});
    // The item without a price is chosen over the one at 100, although its id sorts later.
    c.product("p-null-price", "Null price");
    c.item("p-null-price", {"a-priced", 100});
    c.item("p-null-price", {"z-null", std::nullopt});
    // At equal prices the lower id wins, even though tie-a is inserted second. tie-0 is the
    // cheapest but deleted, so it is no candidate.
    c.product("p-tie", "Tie");
    c.item("p-tie", {"tie-b", 500});
    c.item("p-tie", {"tie-a", 500});
    c.item("p-tie", {.id = "tie-0", .price = 1, .deleted = true});
    // With no sellable item the raw material represents the product in the general list, while the
    // selling list drops the product.
    c.product("p-raw-only", "Raw only");
    c.item("p-raw-only", {"only-raw", 0, "raw_material"});
    // Has no live item, so it is missing from the list altogether.
    c.product("p-no-items", "No items");
    c.item("p-no-items", {.id = "dead", .deleted = true});
    c.stock("y-sell", 7);
    c.stock("tie-a", 2);
    ProductDao dao(db);

    const QList<ProductListRow> all = dao.productListRows({}, 50, 0);
    EXPECT_EQ(fieldOf(all, &ProductListRow::productId),
              (QStringList{"p-null-price", "p-raw-first", "p-raw-only", "p-tie"}));
    const struct
    {
        const char *product;
        const char *item;
        qint64 stock;
        // Counts the items that can be supplied, while variants counts all live ones. For p-tie
        // only tie-a has stock, giving 1 of 2; the deleted tie-0 is in neither number.
        qint64 available;
        qint64 variants;
    } cases[] = {
        {"p-null-price", "z-null", 0, 0, 2},
        {"p-raw-first", "y-sell", 7, 1, 2},
        {"p-raw-only", "only-raw", 0, 0, 1},
        {"p-tie", "tie-a", 2, 1, 2},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.product);
        const auto row = std::find_if(all.begin(), all.end(), [&](const ProductListRow &r) {
            return r.productId == QLatin1StringView(expected.product);
        });
        // Must stop the test on a miss, because the iterator is dereferenced right after.
        ASSERT_NE(row, all.end());
        EXPECT_EQ(row->firstItemId, QLatin1StringView(expected.item));
        EXPECT_EQ(row->itemStock, expected.stock);
        EXPECT_EQ(row->availableCount, expected.available);
        EXPECT_EQ(row->variantCount, expected.variants);
    }
    // Selling lists leave raw materials out of the choice and the counts.
    const QList<ProductListRow> selling = dao.productListRows({.sellableOnly = true}, 50, 0);
    EXPECT_EQ(fieldOf(selling, &ProductListRow::productId),
              (QStringList{"p-null-price", "p-raw-first", "p-tie"}));
    // p-raw-first again, which had two variants in the general list; without its raw material one
    // is left.
    EXPECT_EQ(selling[1].variantCount, 1);
    EXPECT_EQ(selling[1].itemRole, QStringLiteral("sellable"));
    EXPECT_EQ(selling[1].price, 9000);
}

TEST(ProductDaoTest, ListFiltersOrderAndPages)
{
    TestDatabase db;
    Catalogue c(db);
    c.category("cat-food", "Makanan");
    // p-Zaitun keeps pointing at this deleted category, which the category name and the counts
    // below have to cope with.
    c.category("cat-gone", "Lama", /*deleted=*/true);
    c.product("p-apel", "apel", "cat-food");
    c.item("p-apel", {"apel-1"}); // tracked, never stocked
    c.product("p-Zaitun", "Zaitun", "cat-gone");
    c.item("p-Zaitun", {"zaitun-1"});
    c.stock("zaitun-1", 3);
    c.product("p-Bakso", "Bakso", "cat-food");
    c.item("p-Bakso", {"bakso-1"});
    // Does not track stock, so p-Bakso counts as in stock without a single movement.
    c.item("p-Bakso", {.id = "bakso-2", .stockEnabled = false});
    c.product("p-Cilok", "Cilok");
    c.item("p-Cilok", {"cilok-1"});
    c.stock("cilok-1", 4);
    // Brings the balance to 4 - 4 = 0, so p-Cilok is out of stock despite having movements.
    c.stock("cilok-1", -4);
    c.product("p-deleted", "Deleted", "cat-food", /*deleted=*/true);
    c.item("p-deleted", {"del-1"});
    ProductDao dao(db);

    const struct
    {
        const char *name;
        // An empty category id and a blank search both mean no condition. " AP " is trimmed before
        // it is matched, and quotes in a search are plain text that matches no product here.
        ProductListFilter filter;
        QStringList expected;
    } cases[] = {
        // Byte order: upper-case initials before lower-case ones.
        {"all", {}, {"p-Bakso", "p-Cilok", "p-Zaitun", "p-apel"}},
        {"in stock only", {.inStockOnly = true}, {"p-Bakso", "p-Zaitun"}},
        {"category", {.categoryId = QStringLiteral("cat-food")}, {"p-Bakso", "p-apel"}},
        {"empty category", {.categoryId = QString()}, {"p-Bakso", "p-Cilok", "p-Zaitun", "p-apel"}},
        {"search ignores ASCII case", {.search = QStringLiteral(" AP ")}, {"p-apel"}},
        {"blank search",
         {.search = QStringLiteral("   ")},
         {"p-Bakso", "p-Cilok", "p-Zaitun", "p-apel"}},
        {"search is bound", {.search = QStringLiteral("' OR 1=1 --")}, {}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(fieldOf(dao.productListRows(tc.filter, 50, 0), &ProductListRow::productId),
                  tc.expected);
    }

    // Limit 2, offset 1: p-Bakso is skipped and p-apel is left for a later page.
    const QList<ProductListRow> rows = dao.productListRows({}, 2, 1);
    EXPECT_EQ(fieldOf(rows, &ProductListRow::productId), (QStringList{"p-Cilok", "p-Zaitun"}));
    EXPECT_EQ(rows[0].availableCount, 0);
    EXPECT_FALSE(rows[1].categoryName); // its category was deleted
    // The product still reports the stored category id, so only the name is missing.
    EXPECT_EQ(rows[1].productCategory, QStringLiteral("cat-gone"));
    EXPECT_EQ(dao.productListRows({}, 50, 0)[0].categoryName, QStringLiteral("Makanan"));

    QList<CategoryProductCount> counts = dao.categoryProductCounts();
    // Sorted here so that the check does not depend on the order the DAO returns. The entry
    // without a category compares as an empty string and comes first.
    std::sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
        return a.categoryId.value_or(QString()) < b.categoryId.value_or(QString());
    });
    // The entry without a category holds p-Cilok, which never had one, and p-Zaitun, whose
    // category is deleted. The deleted product is not counted under cat-food.
    EXPECT_EQ(counts,
              (QList<CategoryProductCount>{{std::nullopt, 2}, {QStringLiteral("cat-food"), 2}}));
}

TEST(ProductDaoTest, ListBalancesFollowTheStockBranch)
{
    TestDatabase db;
    Catalogue c(db);
    c.product("p1", "Kopi");
    c.item("p1", {"i1"});
    c.stock("i1", 5, "B1");
    c.stock("i1", 7, "B2");
    // Has no branch and so counts in every balance: 5 + 3 = 8 for B1, and 5 + 7 + 3 = 15 with no
    // branch set. The deleted 100 below must never show up.
    c.stock("i1", 3);
    c.stock("i1", 100, nullptr, /*deleted=*/true);
    c.product("p2", "Teh");
    c.item("p2", {"i2"});
    // Stocked only in B2, so with B1 set p2 drops out of the in-stock list.
    c.stock("i2", 4, "B2");
    ProductDao dao(db);

    const struct
    {
        const char *name;
        std::optional<QString> branch;
        qint64 kopi;
        QStringList inStock;
    } cases[] = {
        {"no branch", std::nullopt, 15, {"p1", "p2"}},
        {"B1", QStringLiteral("B1"), 8, {"p1"}},
        {"invalid id means no filter", QStringLiteral("B1' OR '1'='1"), 15, {"p1", "p2"}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        // The DAO was built before the loop, so it has to look up the branch on each query and not
        // keep the one it started with.
        db.setBranch(tc.branch);
        // Kopi sorts before Teh, so it is the first row whatever branch is set.
        EXPECT_EQ(dao.productListRows({}, 50, 0)[0].itemStock, tc.kopi);
        EXPECT_EQ(
            fieldOf(dao.productListRows({.inStockOnly = true}, 50, 0), &ProductListRow::productId),
            tc.inStock);
    }
}
