/*
 * Exercises ProductionDao against a test database that each test builds for itself, from recipe
 * upkeep and candidate look-ups through running and voiding batches to numbering and listing them.
 * Most tests seed the same small café, add opening stock, save a recipe and then call the DAO; the
 * numbering tests insert bare production rows instead. makeLattes ties the parts together: it
 * reads the saved recipe back, costs it with costRun and hands materials, stock movements and
 * batch row to completeProduction, so a recipe has to be saved before it runs. Results are checked
 * through the DAO's own reads and through plain SQL, and refused operations by comparing a
 * snapshot of the database taken before and after.
 */
#include "data/local/daos/production_dao.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "data/local/database_connection.h"
#include "data/local/tables/production_rules.h"
#include "sale_fixture.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Several expectations depend on this instant: batch numbers carry its day as 250617, and the void
// test spells out BatchAt + 60 as 1750140060. Changing it means changing those literals too.
constexpr qint64 BatchAt = 1750140000; // 2025-06-17 13:00 in Jakarta

// A café: "Kopi" sells a latte (made from milk and beans) and an espresso; "Bahan" holds the raw
// materials; a deleted product still holds a syrup.
void seedCafe(TestDatabase &db)
{
    // Each odd row is there for a filter to catch: water is not stock-tracked, ice is deleted,
    // syrup belongs to a deleted product, the espresso has neither cost nor price, and kopi-raw is
    // a raw material inside the product that is sold. The costs of milk (150) and beans (100) feed
    // nearly all cost figures below, so changing them shifts those expectations.
    db.connection().executeScript(QStringLiteral(
        "INSERT INTO measurement_units (id, name, symbol) VALUES ('unit-pcs', 'Pieces', 'pcs'),"
        " ('unit-ml', 'Mililiter', 'ml');"
        "INSERT INTO products (id, name, unit) VALUES ('kopi', 'Kopi', 'unit-pcs'),"
        " ('bahan', 'Bahan', 'unit-ml');"
        "INSERT INTO products (id, name, unit, is_deleted) VALUES ('old', 'Lama', NULL, 1);"
        "INSERT INTO items (id, product, name, cost, price, item_role, stock_enabled) VALUES"
        " ('latte', 'kopi', 'Latte', 1500, 25000, 'sellable', 1),"
        " ('espresso', 'kopi', 'Espresso', NULL, NULL, 'sellable', 1),"
        " ('kopi-raw', 'kopi', 'Biji utuh', 90, 0, 'raw_material', 1),"
        " ('milk', 'bahan', 'Susu', 150, 0, 'raw_material', 1),"
        " ('beans', 'bahan', 'Biji', 100, 0, 'raw_material', 1),"
        " ('water', 'bahan', 'Air', NULL, 0, 'raw_material', 0),"
        " ('syrup', 'old', 'Sirup', 50, 0, 'raw_material', 1);"
        "INSERT INTO items (id, product, name, item_role, is_deleted) VALUES"
        " ('ice', 'bahan', 'Es', 'raw_material', 1);"));
}

// Without a branch the row is booked unbranched, which every branch counts in its balance. A
// negative quantity takes stock out, as the branch test does to stand in for sales.
void addStock(TestDatabase &db, const char *item, qint64 qty,
              std::optional<QString> branch = std::nullopt)
{
    SaleFixture::addStock(db, item, qty, std::move(branch));
}

// Reads the column with plain SQL so that the check does not lean on the DAO under test. NULL
// becomes an empty optional, which keeps an item without a cost apart from one whose cost is 0.
std::optional<double> cost(TestDatabase &db, const char *item)
{
    const SqlValue value = db.connection().scalar(
        QStringLiteral("SELECT cost FROM items WHERE id = ?"), {QString::fromLatin1(item)});
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

// The recipe argument must equal the id of the recipe it is saved with, since that is the only
// link between the two rows.
ProductionRecipeItemsCompanion component(const char *id, const char *recipe, const char *material,
                                         qint64 qty)
{
    ProductionRecipeItemsCompanion line = ProductionRecipeItemsCompanion::insert(
        {.id = id, .recipe = recipe, .materialItem = material, .qty = qty});
    // Set outright so that the line states it is live, because saving a recipe marks dropped
    // components deleted instead of removing their rows.
    line.isDeleted = false;
    return line;
}

// The mode decides who uses the recipe: "stock" recipes are offered for batches, "on_sale" ones
// are looked up at checkout. The row is marked active and not deleted because the look-ups below
// skip recipes that are inactive or removed.
ProductionRecipesCompanion recipe(const char *id, const char *item, const char *mode,
                                  bool autoUpdateCost = true)
{
    ProductionRecipesCompanion row =
        ProductionRecipesCompanion::insert({.id = id, .item = item, .mode = mode});
    row.autoUpdateCost = autoUpdateCost;
    row.isActive = true;
    row.isDeleted = false;
    return row;
}

// A latte recipe for stock: 2 milk and 1 beans a cup.
void saveLatteRecipe(ProductionDao &dao, bool autoUpdateCost = true)
{
    // The ids are fixed, so calling this again updates the same recipe and components, which is
    // how a test flips autoUpdateCost midway. At the seeded costs one cup comes to 2 x 150 + 1 x
    // 100 = 400.
    dao.saveRecipe(
        recipe("r-latte", "latte", "stock", autoUpdateCost),
        {component("c-milk", "r-latte", "milk", 2), component("c-beans", "r-latte", "beans", 1)});
}

// Makes `qty` lattes the way the production repository does: materials costed at their current
// cost, strict mutations for the materials and then the output.
void makeLattes(TestDatabase &db, ProductionDao &dao, const QString &id, const QString &number,
                qint64 qty, qint64 at = BatchAt)
{
    // The optional is used unchecked below, so a live latte recipe must already be saved when this
    // helper is called.
    const std::optional<ProductionRecipe> latte = dao.recipeForItem(QStringLiteral("latte"));
    QList<RecipeLineCost> lines;
    // Costs are read at the moment of the run, so a test can change a material's cost between two
    // batches and get a different unit cost for the second.
    for (const ProductionRecipeItem &line : dao.recipeItems(latte->id))
        lines << RecipeLineCost{line.materialItem, line.qty, dao.itemById(line.materialItem)->cost};
    // Scales each line by the batch size. For 3 cups, milk becomes 6 at 150 = 900 and beans 3 at
    // 100 = 300, giving a total of 1200 and a unit cost of 400.
    const RunCosting costing = costRun(lines, qty);
    const QString note = QStringLiteral("Produksi ") + number;

    QList<ProductionMaterialsCompanion> materials;
    QList<AtomicStockMutation> mutations;
    for (const MaterialCosting &material : costing.materials) {
        // The batch id is part of the row id, as in "b1-milk", so several batches using the same
        // materials do not collide.
        materials << ProductionMaterialsCompanion::insert(
            {.id = id + QLatin1Char('-') + material.materialItem,
             .production = id,
             .materialItem = material.materialItem,
             .qty = material.qty,
             .unitCost = material.unitCost,
             .totalCost = material.totalCost});
        // Materials leave stock, hence the negative quantity, which ends up as an "Out" row.
        // Strict makes a shortage throw instead of letting the balance go below zero, and the
        // production id is what later lets a void find these rows.
        mutations << AtomicStockMutation{.item = material.materialItem,
                                         .qty = -material.qty,
                                         .createdAt = at,
                                         .note = note,
                                         .orders = std::nullopt,
                                         .production = id,
                                         .strict = true};
    }
    // The output comes last, after all materials. The movement checks below order by row id and so
    // expect milk, beans, latte, for the batch as well as for its reversal.
    mutations << AtomicStockMutation{.item = QStringLiteral("latte"),
                                     .qty = qty,
                                     .createdAt = at,
                                     .note = note,
                                     .orders = std::nullopt,
                                     .production = id,
                                     .strict = true};
    ProductionsCompanion batch = ProductionsCompanion::insert({.id = id,
                                                               .number = number,
                                                               .item = QStringLiteral("latte"),
                                                               .mode = QStringLiteral("stock"),
                                                               .qty = qty,
                                                               .createdAt = at});
    batch.totalCost = costing.totalCost;
    batch.unitCost = costing.unitCost;
    // Has to be read before completeProduction, which may overwrite the item's cost; a void later
    // restores this value. A missing cost is recorded as 0, and a fractional one loses its
    // fraction in the conversion.
    batch.previousCost = cost(db, "latte") ? std::optional<qint64>(qint64(*cost(db, "latte")))
                                           : std::optional<qint64>(0);
    // The same flag goes into the batch row and into the call below, so the stored batch tells
    // whether it was meant to change the item's cost.
    batch.costAutoUpdated = latte->autoUpdateCost;
    dao.completeProduction(materials, QStringLiteral("latte"), batch, costing.unitCost, mutations,
                           latte->autoUpdateCost);
}

} // namespace

// Saving replaces the whole component set: lines given again are updated in place, and lines left
// out stay in the table marked deleted. Here c-milk goes from 2 to 3 while c-kopi, missing from
// the second save, ends with is_deleted 1.
TEST(ProductionDaoTest, SavingARecipeKeepsExactlyTheGivenComponents)
{
    TestDatabase db;
    seedCafe(db);
    ProductionDao dao(db);
    dao.saveRecipe(recipe("r-latte", "latte", "stock"),
                   {component("c-milk", "r-latte", "milk", 2),
                    component("c-beans", "r-latte", "beans", 1),
                    component("c-kopi", "r-latte", "kopi-raw", 1)});
    // Saved again without the whole beans and with more milk.
    dao.saveRecipe(
        recipe("r-latte", "latte", "on_sale", false),
        {component("c-milk", "r-latte", "milk", 3), component("c-beans", "r-latte", "beans", 1)});

    const std::optional<ProductionRecipe> saved = dao.recipeForItem(QStringLiteral("latte"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->mode, QStringLiteral("on_sale"));
    EXPECT_FALSE(saved->autoUpdateCost);
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT id, qty, is_deleted FROM production_recipe_items"
                                      " ORDER BY id")),
              (QStringList{QStringLiteral("c-beans 1 0"), QStringLiteral("c-kopi 1 1"),
                           QStringLiteral("c-milk 3 0")}));
    // Three rows are stored, but only the two live ones are returned.
    EXPECT_EQ(dao.recipeItems(QStringLiteral("r-latte")).size(), 2);

    // A recipe without its id is refused before anything is written.
    ProductionRecipesCompanion noId = recipe("x", "espresso", "stock");
    // An empty Value means the id is not set at all, which is different from an id holding an
    // empty text.
    noId.id = Value<QString>();
    // The snapshot shows that neither the recipe nor its component was written before the
    // exception, so no half-saved recipe is left behind.
    const QString before = SaleFixture::snapshot(db);
    EXPECT_THROW(dao.saveRecipe(noId, {component("c-x", "x", "milk", 1)}), InvalidDataException);
    EXPECT_EQ(SaleFixture::snapshot(db), before);

    // Removal keeps the row and turns off both flags: is_active becomes 0 and is_deleted 1. The
    // recipe and its components then vanish from the reads.
    dao.removeRecipe(QStringLiteral("r-latte"));
    EXPECT_FALSE(dao.recipeForItem(QStringLiteral("latte")).has_value());
    EXPECT_TRUE(dao.recipeItems(QStringLiteral("r-latte")).isEmpty());
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT is_active, is_deleted FROM production_recipes")),
              QStringList{QStringLiteral("0 1")});
    // Removing an id that does not exist must pass quietly; an exception here would fail the test.
    dao.removeRecipe(QStringLiteral("none"));
}

TEST(ProductionDaoTest, RecipeReadsOfAProduct)
{
    TestDatabase db;
    seedCafe(db);
    // Sets the branch through which balances are read. The three milk rows that follow are
    // unbranched, in b1 and in b2, so a wrong filter would show 40, 5, 140 or 145 instead of the
    // expected 45.
    db.setBranch(QStringLiteral("b1"));
    addStock(db, "milk", 40);
    addStock(db, "milk", 5, QStringLiteral("b1"));
    addStock(db, "milk", 100, QStringLiteral("b2"));
    ProductionDao dao(db);
    saveLatteRecipe(dao);

    // Cheapest first: the espresso has no price and no recipe; raw materials are left out.
    const QList<ProductionDao::RecipeSummary> summaries =
        dao.recipesForProduct(QStringLiteral("kopi"));
    ASSERT_EQ(summaries.size(), 2);
    // An item without a recipe is still listed. Fields not named here keep their defaults, so the
    // comparison also requires that no recipe id, mode, component count or estimated cost is
    // filled in.
    EXPECT_EQ(summaries.at(0),
              (ProductionDao::RecipeSummary{.itemId = QStringLiteral("espresso"),
                                            .itemName = QStringLiteral("Espresso")}));
    // The estimate comes from the components, 2 x 150 + 1 x 100 = 400, not from the latte's own
    // cost of 1500.
    EXPECT_EQ(summaries.at(1), (ProductionDao::RecipeSummary{.recipeId = QStringLiteral("r-latte"),
                                                             .mode = QStringLiteral("stock"),
                                                             .autoUpdateCost = true,
                                                             .isActive = true,
                                                             .itemId = QStringLiteral("latte"),
                                                             .itemName = QStringLiteral("Latte"),
                                                             .componentCount = 2,
                                                             .estimatedCost = 400.0}));

    // Ordered by product then item name; the balance is that of branch b1 and unbranched rows.
    const QList<ProductionDao::ComponentDetail> details =
        dao.recipeItemDetails(QStringLiteral("r-latte"));
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details.at(0).materialItem, QStringLiteral("beans"));
    // The unit is that of the material's product, so milk shows ml from "Bahan", while the unit
    // cost of 150 is the item's own.
    EXPECT_EQ(details.at(1),
              (ProductionDao::ComponentDetail{.id = QStringLiteral("c-milk"),
                                              .materialItem = QStringLiteral("milk"),
                                              .qty = 2,
                                              .itemName = QStringLiteral("Susu"),
                                              .productName = QStringLiteral("Bahan"),
                                              .unitId = QStringLiteral("unit-ml"),
                                              .unitName = QStringLiteral("Mililiter"),
                                              .unitSymbol = QStringLiteral("ml"),
                                              .unitCost = 150.0,
                                              .balance = 45}));
}

TEST(ProductionDaoTest, CandidatesForMaterialsAndBatches)
{
    TestDatabase db;
    seedCafe(db);
    // Gives the latte a balance to show among the stock candidates; no batch is run in this test.
    addStock(db, "latte", 3);
    ProductionDao dao(db);
    saveLatteRecipe(dao);
    // Whole beans are made from beans: an item some active recipe makes is no material.
    dao.saveRecipe(recipe("r-kopi", "kopi-raw", "stock"), {component("c-k", "r-kopi", "beans", 1)});
    dao.saveRecipe(recipe("r-esp", "espresso", "on_sale"), {component("c-e", "r-esp", "milk", 1)});

    QStringList offered;
    // Asked for milk, which leaves beans alone: milk is the item itself, whole beans have their
    // own recipe, water is not tracked, ice is deleted and syrup's product is deleted.
    for (const ProductionDao::MaterialCandidate &c :
         dao.materialCandidates(QStringLiteral("milk"))) {
        offered << c.itemId;
    }
    // Not the item itself, not a made item, not an untracked, deleted or orphaned material.
    EXPECT_EQ(offered, QStringList{QStringLiteral("beans")});
    // value(0) yields a default candidate when the list is empty, so a wrong filter shows up as
    // failed comparisons instead of an out-of-range access.
    const ProductionDao::MaterialCandidate beans =
        dao.materialCandidates(QStringLiteral("latte")).value(0);
    EXPECT_EQ(beans.itemId, QStringLiteral("beans"));
    EXPECT_EQ(beans.cost, 100.0);
    EXPECT_EQ(beans.unitSymbol, QStringLiteral("ml"));
    // For the latte both milk and beans qualify. Milk was missing above only because it was the
    // item being asked about.
    EXPECT_EQ(dao.materialCandidates(QStringLiteral("latte")).size(), 2);

    // Stock recipes only; the espresso is made on sale.
    const QList<ProductionDao::StockCandidate> batches = dao.stockProductionCandidates();
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches.at(0).itemId, QStringLiteral("kopi-raw"));
    // The cost is still the seeded 1500 even though the recipe would come to 400: saving a recipe
    // does not touch the item's cost, only completing a batch does.
    EXPECT_EQ(batches.at(1), (ProductionDao::StockCandidate{.recipeId = QStringLiteral("r-latte"),
                                                            .itemId = QStringLiteral("latte"),
                                                            .itemName = QStringLiteral("Latte"),
                                                            .productId = QStringLiteral("kopi"),
                                                            .productName = QStringLiteral("Kopi"),
                                                            .unitId = QStringLiteral("unit-pcs"),
                                                            .unitName = QStringLiteral("Pieces"),
                                                            .unitSymbol = QStringLiteral("pcs"),
                                                            .cost = 1500.0,
                                                            .autoUpdateCost = true,
                                                            .balance = 3}));
}

TEST(ProductionDaoTest, CheckoutLookUps)
{
    TestDatabase db;
    seedCafe(db);
    ProductionDao dao(db);
    saveLatteRecipe(dao);
    // The lines are given milk first but expected back beans first, so callers get a set order and
    // not the order of saving. The third line uses the deleted ice, to show that a live component
    // is not enough when its material is gone.
    dao.saveRecipe(recipe("r-esp", "espresso", "on_sale"),
                   {component("c-e2", "r-esp", "milk", 1), component("c-e1", "r-esp", "beans", 2),
                    component("c-e3", "r-esp", "ice", 1)});

    const QList<QString> sold{QStringLiteral("latte"), QStringLiteral("espresso")};
    // The stock-mode latte is ignored; the component of a deleted material drops out.
    const QList<ProductionDao::OnSaleRequirement> needs = dao.onSaleRequirements(sold);
    ASSERT_EQ(needs.size(), 2);
    EXPECT_EQ(needs.at(0),
              (ProductionDao::OnSaleRequirement{.recipeId = QStringLiteral("r-esp"),
                                                .outputItem = QStringLiteral("espresso"),
                                                .autoUpdateCost = true,
                                                .componentId = QStringLiteral("c-e1"),
                                                .materialItem = QStringLiteral("beans"),
                                                .qty = 2,
                                                .materialCost = 100.0,
                                                .materialProductName = QStringLiteral("Bahan"),
                                                .materialItemName = QStringLiteral("Biji")}));
    EXPECT_EQ(needs.at(1).componentId, QStringLiteral("c-e2"));
    EXPECT_TRUE(dao.onSaleRequirements({}).isEmpty());
    // Unlike the requirements above, this look-up takes recipes of both modes, so the stock-mode
    // latte counts as well.
    EXPECT_EQ(dao.activeRecipesForItems(sold).size(), 2);
    EXPECT_TRUE(dao.activeRecipesForItems({}).isEmpty());

    // Switching a recipe off without deleting it must hide it from both look-ups; what remains is
    // the latte recipe.
    db.connection().execute(
        QStringLiteral("UPDATE production_recipes SET is_active = 0 WHERE id = 'r-esp'"));
    EXPECT_TRUE(dao.onSaleRequirements(sold).isEmpty());
    EXPECT_EQ(dao.activeRecipesForItems(sold).size(), 1);

    // A mix that separates the two filters: water is a raw material without tracking, latte is
    // tracked but sellable, milk is both, ice is deleted and the last id does not exist.
    const QList<QString> ids{QStringLiteral("water"), QStringLiteral("milk"), QStringLiteral("ice"),
                             QStringLiteral("latte"), QStringLiteral("nothing")};
    EXPECT_EQ(dao.stockTrackedItemIds(ids),
              (QSet<QString>{QStringLiteral("milk"), QStringLiteral("latte")}));
    // Compared as a list, so the order counts here, whereas the tracked ids above are a set.
    EXPECT_EQ(dao.rawMaterialItemIds(ids),
              (QList<QString>{QStringLiteral("water"), QStringLiteral("milk")}));
    EXPECT_TRUE(dao.stockTrackedItemIds({}).isEmpty());
    EXPECT_TRUE(dao.rawMaterialItemIds({}).isEmpty());
    // A look-up by id does return deleted items, so callers have to check isDeleted themselves;
    // only an unknown id gives nothing.
    ASSERT_TRUE(dao.itemById(QStringLiteral("ice")).has_value());
    EXPECT_TRUE(dao.itemById(QStringLiteral("ice"))->isDeleted);
    EXPECT_FALSE(dao.itemById(QStringLiteral("nothing")).has_value());
}

TEST(ProductionDaoTest, CompletingABatchStoresItWithItsMovementsAndCost)
{
    TestDatabase db;
    seedCafe(db);
    addStock(db, "milk", 10);
    addStock(db, "beans", 5);
    ProductionDao dao(db);
    saveLatteRecipe(dao);

    // Three cups need 6 milk and 3 beans, which leaves 4 of 10 and 2 of 5. The stock column of
    // each movement holds the balance after it, hence "milk Out -6 4" and "latte In 3 3".
    makeLattes(db, dao, QStringLiteral("b1"), QStringLiteral("PRD-250617001"), 3);
    const std::optional<Production> batch = dao.getProduction(QStringLiteral("b1"));
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->status, QStringLiteral("Completed"));
    EXPECT_EQ(batch->totalCost, 1200);
    EXPECT_EQ(batch->unitCost, 400);
    // The cost from before the batch is kept in its row, because the item itself now says 400.
    EXPECT_EQ(batch->previousCost, 1500);
    EXPECT_EQ(
        rowTexts(db.connection(), QStringLiteral("SELECT material_item, qty, unit_cost, total_cost"
                                                 " FROM production_materials ORDER BY rowid")),
        (QStringList{QStringLiteral("milk 6 150 900"), QStringLiteral("beans 3 100 300")}));
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT item, type, qty, stock, note, production"
                                      " FROM stocks WHERE production IS NOT NULL ORDER BY id")),
              (QStringList{QStringLiteral("milk Out -6 4 Produksi PRD-250617001 b1"),
                           QStringLiteral("beans Out -3 2 Produksi PRD-250617001 b1"),
                           QStringLiteral("latte In 3 3 Produksi PRD-250617001 b1")}));
    EXPECT_EQ(cost(db, "latte"), 400.0);

    // With the flag off the cost stays; with it on a batch of free materials sets 0.
    saveLatteRecipe(dao, false);
    makeLattes(db, dao, QStringLiteral("b2"), QStringLiteral("PRD-250617002"), 1);
    EXPECT_EQ(cost(db, "latte"), 400.0);
    // Materials without a cost count as free, so the next batch comes to a unit cost of 0. That 0
    // has to be written like any other result and not be taken for "no cost known".
    db.connection().execute(QStringLiteral("UPDATE items SET cost = NULL WHERE id IN"
                                           " ('milk', 'beans')"));
    saveLatteRecipe(dao, true);
    // Takes the last 2 milk and the last bean, so a strict movement may bring a balance to exactly
    // zero.
    makeLattes(db, dao, QStringLiteral("b3"), QStringLiteral("PRD-250617003"), 1);
    EXPECT_EQ(cost(db, "latte"), 0.0);
}

TEST(ProductionDaoTest, ABatchShortOfAMaterialStoresNothing)
{
    TestDatabase db;
    seedCafe(db);
    // Both materials fall short of a batch of 3, milk with 5 of 6 and beans with 1 of 3, so the
    // test can require that all shortages are reported together and not just the first.
    addStock(db, "milk", 5);
    addStock(db, "beans", 1);
    ProductionDao dao(db);
    saveLatteRecipe(dao);
    const QString before = SaleFixture::snapshot(db);

    // Caught by hand because the shortages inside the exception are checked; each lists the item,
    // what is there and what is needed.
    try {
        makeLattes(db, dao, QStringLiteral("b1"), QStringLiteral("PRD-250617001"), 3);
        FAIL() << "a short batch was stored";
    } catch (const AtomicInsufficientStockException &error) {
        EXPECT_EQ(error.shortages(), (QList<StockShortage>{{QStringLiteral("milk"), 5, 6},
                                                           {QStringLiteral("beans"), 1, 3}}));
    }
    // The whole batch is one unit: a shortage leaves no production row, material row, movement or
    // cost change behind.
    EXPECT_EQ(SaleFixture::snapshot(db), before);
    EXPECT_FALSE(dao.getProduction(QStringLiteral("b1")).has_value());
}

TEST(ProductionDaoTest, VoidTakesTheBatchBackOnce)
{
    TestDatabase db;
    seedCafe(db);
    addStock(db, "milk", 10);
    addStock(db, "beans", 5);
    ProductionDao dao(db);
    saveLatteRecipe(dao);
    makeLattes(db, dao, QStringLiteral("b1"), QStringLiteral("PRD-250617001"), 3);

    // Only the first void does anything. A batch that is already void and an id that does not
    // exist both return false without throwing, so the caller can tell that nothing was reversed.
    EXPECT_TRUE(dao.voidProduction(BatchAt + 60, QStringLiteral("b1")));
    EXPECT_FALSE(dao.voidProduction(BatchAt + 120, QStringLiteral("b1")));
    EXPECT_FALSE(dao.voidProduction(BatchAt + 120, QStringLiteral("none")));
    EXPECT_EQ(dao.getProduction(QStringLiteral("b1"))->status, QStringLiteral("Void"));
    // The reversal adds opposite rows that carry the same production id, and the original
    // movements stay as they were. Milk returns from 4 to 10, beans from 2 to 5, and the lattes go
    // from 3 to 0. A second set of rows here would mean the repeated void had worked.
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT item, type, qty, stock, production, created_at"
                                      " FROM stocks WHERE note = 'Pembatalan PRD-250617001'"
                                      " ORDER BY id")),
              (QStringList{QStringLiteral("milk In 6 10 b1 1750140060"),
                           QStringLiteral("beans In 3 5 b1 1750140060"),
                           QStringLiteral("latte Out -3 0 b1 1750140060")}));
    // The cost it set goes back.
    EXPECT_EQ(cost(db, "latte"), 1500.0);

    // A batch whose movements were all deleted is still voided, reversing nothing.
    makeLattes(db, dao, QStringLiteral("b2"), QStringLiteral("PRD-250617002"), 1);
    // Deleted movements no longer affect the balance, so reversing them would return materials
    // that were never missing from it.
    db.connection().execute(QStringLiteral("UPDATE stocks SET is_deleted = 1"
                                           " WHERE production = 'b2'"));
    // Counts deleted rows too, so an unchanged number means the void added no movement at all.
    const qint64 stockRows =
        db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM stocks")).toInt();
    EXPECT_TRUE(dao.voidProduction(BatchAt + 60, QStringLiteral("b2")));
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM stocks")).toInt(),
              stockRows);
}

TEST(ProductionDaoTest, VoidOfAnOutputAlreadySoldIsRefused)
{
    TestDatabase db;
    seedCafe(db);
    addStock(db, "milk", 10);
    addStock(db, "beans", 5);
    ProductionDao dao(db);
    saveLatteRecipe(dao);
    makeLattes(db, dao, QStringLiteral("b1"), QStringLiteral("PRD-250617001"), 3);
    // Two of the three lattes were sold.
    db.connection().execute(
        QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, note)"
                       " VALUES ('latte', 'Out', -2, 1, 1750140030, 'Penjualan SO-250617001')"));
    const QString before = SaleFixture::snapshot(db);

    try {
        dao.voidProduction(BatchAt + 60, QStringLiteral("b1"));
        FAIL() << "a void overdrew the output";
    } catch (const AtomicInsufficientStockException &error) {
        EXPECT_EQ(error.shortages(), (QList<StockShortage>{{QStringLiteral("latte"), 1, 3}}));
    }
    // The material returns are undone together with the refused output row, so the milk and beans
    // do not come back for a batch that still stands.
    EXPECT_EQ(SaleFixture::snapshot(db), before);
    EXPECT_EQ(dao.getProduction(QStringLiteral("b1"))->status, QStringLiteral("Completed"));
}

// A void restores previous_cost only if the item's cost still matches the unit cost of the voided
// batch and no newer batch has followed. Otherwise it would wipe out a cost set later by another
// batch or by hand. The cases change one of these conditions at a time.
TEST(ProductionDaoTest, VoidPutsTheCostBackOnlyWhileThisBatchSetIt)
{
    struct Case
    {
        const char *name;
        const char *voided;
        // Changes made between the second batch and the void; left empty when the case needs none.
        std::function<void(TestDatabase &)> meanwhile;
        double costAfter;
    };
    // b1 (created first) raised the cost from 1500 to 400; b2 then set it to 450.
    const Case cases[] = {
        {"voiding the newer batch restores its previous cost", "b2", {}, 400.0},
        {"voiding the older one leaves the newer cost", "b1", {}, 450.0},
        {"a cost changed by hand stays", "b2",
         [](TestDatabase &db) {
             db.connection().execute(QStringLiteral("UPDATE items SET cost = 999 WHERE id = "
                                                    "'latte'"));
         },
         999.0},
        {"a cost that still rounds to the unit cost goes back", "b2",
         [](TestDatabase &db) {
             db.connection().execute(QStringLiteral("UPDATE items SET cost = 449.5 WHERE id = "
                                                    "'latte'"));
         },
         400.0},
        {"a batch without a previous cost restores nothing", "b2",
         [](TestDatabase &db) {
             db.connection().execute(QStringLiteral("UPDATE productions SET previous_cost = NULL"
                                                    " WHERE id = 'b2'"));
         },
         450.0},
        {"a batch without a unit cost restores over an item without a cost", "b2",
         [](TestDatabase &db) {
             db.connection().execute(QStringLiteral("UPDATE productions SET unit_cost = NULL"
                                                    " WHERE id = 'b2'"));
             db.connection().execute(QStringLiteral("UPDATE items SET cost = NULL WHERE id = "
                                                    "'latte'"));
         },
         400.0},
        {"a batch without a unit cost leaves a cost the item has", "b2",
         [](TestDatabase &db) {
             db.connection().execute(QStringLiteral("UPDATE productions SET unit_cost = NULL"
                                                    " WHERE id = 'b2'"));
         },
         450.0},
        {"a later batch of the same second with a greater number wins", "b1",
         [](TestDatabase &db) {
             db.connection().execute(QStringLiteral("UPDATE productions SET created_at = ?"),
                                     {BatchAt});
         },
         450.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        seedCafe(db);
        addStock(db, "milk", 100);
        addStock(db, "beans", 100);
        ProductionDao dao(db);
        saveLatteRecipe(dao);
        makeLattes(db, dao, QStringLiteral("b1"), QStringLiteral("PRD-250617001"), 1);
        // Raises the second batch to 2 x 175 + 100 = 450. Its previous cost is the 400 left by b1,
        // so voiding b2 gives 400 and not the seeded 1500.
        db.connection().execute(QStringLiteral("UPDATE items SET cost = 175 WHERE id = 'milk'"));
        // Ten seconds later, so that b2 is plainly the newer batch; the last case sets both times
        // equal and leaves the number to decide.
        makeLattes(db, dao, QStringLiteral("b2"), QStringLiteral("PRD-250617002"), 1, BatchAt + 10);
        // All cases start from this cost. Stopping here keeps a setup problem from being read as a
        // wrong restore.
        ASSERT_EQ(cost(db, "latte"), 450.0);
        if (c.meanwhile)
            c.meanwhile(db);
        ASSERT_TRUE(dao.voidProduction(BatchAt + 60, QString::fromLatin1(c.voided)));
        EXPECT_EQ(cost(db, "latte"), c.costAfter);
    }
}

TEST(ProductionDaoTest, VoidReversesEachMovementInItsOwnBranch)
{
    TestDatabase db;
    seedCafe(db);
    const QString b1 = QStringLiteral("b1");
    addStock(db, "milk", 10, b1);
    addStock(db, "beans", 5, b1);
    // Branch b2 has no lattes at all, but lots of milk.
    addStock(db, "milk", 50, QStringLiteral("b2"));
    ProductionDao dao(db);
    saveLatteRecipe(dao);
    // Chosen before the batch is made, so its movements are booked in b1.
    db.setBranch(b1);
    makeLattes(db, dao, QStringLiteral("run"), QStringLiteral("PRD-250617001"), 3);

    // Voided while b2 is active: the rows go back to b1 and are checked against b1's balance.
    db.setBranch(QStringLiteral("b2"));
    ASSERT_TRUE(dao.voidProduction(BatchAt + 60, QStringLiteral("run")));
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT item, qty, stock, branch FROM stocks"
                                      " WHERE note = 'Pembatalan PRD-250617001' ORDER BY id")),
              (QStringList{QStringLiteral("milk 6 10 b1"), QStringLiteral("beans 3 5 b1"),
                           QStringLiteral("latte -3 0 b1")}));
}

// An unbranched row counts in every branch's balance, so taking it back lowers all of them at
// once. The void must therefore hold for each branch, whichever one is active.
TEST(ProductionDaoTest, VoidOfRowsWithoutABranchIsCheckedFromEachBranchThatSeesThem)
{
    struct Case
    {
        const char *name;
        std::optional<QString> active; // none: all branches
        // Lattes taken out of branch a alone; at 0 no row is booked for it.
        qint64 soldInA;
        bool voided;
    };
    const Case cases[] = {
        {"branch a active, a sold 8 of the 10", QStringLiteral("a"), 8, false},
        {"all branches active, a sold 8 of the 10", std::nullopt, 8, false},
        {"branch a active, a sold none", QStringLiteral("a"), 0, true},
        {"all branches active, a sold none", std::nullopt, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        seedCafe(db);
        // A batch booked without a branch: 10 lattes from milk and beans without a branch.
        addStock(db, "milk", 20);
        addStock(db, "beans", 10);
        ProductionDao dao(db);
        saveLatteRecipe(dao);
        makeLattes(db, dao, QStringLiteral("run"), QStringLiteral("PRD-250617001"), 10);
        if (c.soldInA > 0)
            addStock(db, "latte", -c.soldInA, QStringLiteral("a"));
        // Makes the sum over all branches large, 10 - 8 + 100 = 102. A check against that total
        // would let the void through, although branch a has only 2 left.
        addStock(db, "latte", 100, QStringLiteral("c"));
        // Set only after the batch is made, so that the batch's own rows stay without a branch.
        db.setBranch(c.active);
        const QString before = SaleFixture::snapshot(db);

        if (c.voided) {
            ASSERT_TRUE(dao.voidProduction(BatchAt + 60, QStringLiteral("run")));
            // The reversal is booked without a branch, as the rows it takes back.
            EXPECT_EQ(
                rowTexts(db.connection(), QStringLiteral("SELECT item, qty, branch FROM stocks"
                                                         " WHERE note = 'Pembatalan PRD-250617001'"
                                                         " ORDER BY id")),
                (QStringList{QStringLiteral("milk 20 NULL"), QStringLiteral("beans 10 NULL"),
                             QStringLiteral("latte -10 NULL")}));
            continue;
        }
        try {
            dao.voidProduction(BatchAt + 60, QStringLiteral("run"));
            // Records the failure without leaving the test, so the checks below and the remaining
            // cases still run.
            ADD_FAILURE() << "the void overdrew branch a";
        } catch (const AtomicInsufficientStockException &error) {
            // Branch a sees the 10 without a branch less the 8 it sold.
            EXPECT_EQ(error.shortages(), (QList<StockShortage>{{QStringLiteral("latte"), 2, 10}}));
        }
        EXPECT_EQ(SaleFixture::snapshot(db), before);
        EXPECT_EQ(dao.getProduction(QStringLiteral("run"))->status, QStringLiteral("Completed"));
    }
}

// The two runs of the day make the next number 003. If the day's range and the printed date came
// from separate readings, the count could cover 17 June while the date said 250618, or the other
// way round.
TEST(ProductionDaoTest, ABatchNumberTakesItsDayAndDateFromOneReadingOfTheClock)
{
    ScopedFixedClock clock(BatchAt);
    TestDatabase db;
    ProductionDao dao(db);
    for (const char *id : {"r1", "r2"}) {
        db.connection().execute(
            QStringLiteral("INSERT INTO productions (id, number, item, mode, qty, created_at)"
                           " VALUES (?, ?, 'latte', 'stock', 1, ?)"),
            {QString::fromLatin1(id), QString::fromLatin1(id), BatchAt});
    }
    // 23:59:59, and every reading of the clock a second later: past midnight after the first.
    clock.setUnix(DateX::todayEnd());
    clock.advanceOnEveryRead(1);
    EXPECT_EQ(dao.nextNumber(), QStringLiteral("PRD-250617003"));
}

TEST(ProductionDaoTest, BatchNumbersCountEveryRunOfTheDayBothEndsIncluded)
{
    const ScopedFixedClock clock(BatchAt);
    TestDatabase db;
    ProductionDao dao(db);
    EXPECT_EQ(dao.nextNumber(), QStringLiteral("PRD-250617001"));

    // The id doubles as the number, which shows that the sequence comes from counting rows and not
    // from parsing earlier numbers.
    const auto addRun = [&](const char *id, qint64 at, const char *status, bool deleted) {
        db.connection().execute(
            QStringLiteral("INSERT INTO productions (id, number, item, mode, qty, created_at,"
                           " status, is_deleted) VALUES (?, ?, 'latte', 'on_sale', 1, ?, ?, ?)"),
            {QString::fromLatin1(id), QString::fromLatin1(id), at, QString::fromLatin1(status),
             deleted});
    };
    // One second before midnight belongs to the day before, so this row must not raise the count.
    addRun("yesterday", DateX::todayStart() - 1, "Completed", false);
    // A run at exactly 00:00:00 is of today; left out, the next batch would repeat its number.
    addRun("midnight", DateX::todayStart(), "Completed", false);
    EXPECT_EQ(dao.nextNumber(), QStringLiteral("PRD-250617002"));
    // Void and deleted runs have used up their numbers as well; leaving them out of the count
    // would hand out the same number twice.
    addRun("void", BatchAt, "Void", false);
    addRun("deleted", BatchAt, "Completed", true);
    addRun("last-second", DateX::todayEnd(), "Completed", false);
    // Midnight, void, deleted and last-second make 4, both bounds included, so the next number is
    // 005.
    EXPECT_EQ(dao.sequenceToday(DateX::todayStart(), DateX::todayEnd()), 4);
    EXPECT_EQ(dao.nextNumber(), QStringLiteral("PRD-250617005"));
}

TEST(ProductionDaoTest, ListShowsTheNewest200LiveBatches)
{
    TestDatabase db;
    seedCafe(db);
    ProductionDao dao(db);
    DatabaseConnection &connection = db.connection();
    // All inserts share one transaction, which means one commit instead of 205.
    connection.transaction([&] {
        for (int i = 1; i <= 205; ++i) {
            connection.execute(
                QStringLiteral("INSERT INTO productions (id, number, item, mode, qty, total_cost,"
                               " created_at) VALUES (?, ?, 'latte', 'stock', 1, 400, ?)"),
                {QStringLiteral("b%1").arg(i), QStringLiteral("PRD-250617%1").arg(DateX::pad3(i)),
                 BatchAt + i / 2});
        }
    });
    connection.execute(QStringLiteral("UPDATE productions SET is_deleted = 1 WHERE id = 'b205'"));
    // A void batch stays in the list and shows its status; only deleted ones are left out.
    connection.execute(QStringLiteral("UPDATE productions SET status = 'Void' WHERE id = 'b204'"));

    const QList<ProductionDao::BatchListRow> list = dao.productionList();
    // 204 batches are live, so the limit cuts off four, b1 to b4.
    ASSERT_EQ(list.size(), 200);
    // b204 and b205 share a second; b205 is deleted. b202 and b203 share one: the greater
    // number comes first.
    EXPECT_EQ(list.at(0), (ProductionDao::BatchListRow{.id = QStringLiteral("b204"),
                                                       .number = QStringLiteral("PRD-250617204"),
                                                       .mode = QStringLiteral("stock"),
                                                       .qty = 1,
                                                       .totalCost = 400,
                                                       .status = QStringLiteral("Void"),
                                                       .createdAt = BatchAt + 102,
                                                       .productName = QStringLiteral("Kopi"),
                                                       .itemName = QStringLiteral("Latte")}));
    EXPECT_EQ(list.at(1).id, QStringLiteral("b203"));
    EXPECT_EQ(list.at(2).id, QStringLiteral("b202"));
    // The cut falls inside a tie: b4 and b5 share a second, and b5 stays because its number is
    // greater.
    EXPECT_EQ(list.last().id, QStringLiteral("b5"));
}
