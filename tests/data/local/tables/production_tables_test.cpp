/*
 * Checks the production tables and the rules that go with them: a single live recipe per item, a
 * single live line per material in a recipe, default values for new runs, the stored mode texts,
 * and the costing of a batch. The table tests write through companions and read rows back, while
 * the mode and costing tests call plain functions and need no database. Deleting is a flag on the
 * row, so the uniqueness rules have to look past flagged rows.
 */
#include "data/local/tables/production_rules.h"
#include "data/local/tables/production_tables.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

// The recipe and line helpers vary only the id, so a second call collides on the item, or on the
// recipe and material. The same two inserts are then repeated after the first rows are flagged as
// deleted, and must go through unchanged.
TEST(ProductionTablesTest, OneLiveRecipePerItemAndOneLiveLinePerMaterial)
{
    auto db = TestDatabase::openConnection();
    const ProductionRecipesTable recipes;
    const ProductionRecipeItemsTable lines;
    const auto recipe = [](const char *id) {
        return ProductionRecipesCompanion::insert({.id = id, .item = "latte", .mode = "on_sale"});
    };
    const auto line = [](const char *id) {
        return ProductionRecipeItemsCompanion::insert(
            {.id = id, .recipe = "r1", .materialItem = "milk", .qty = 2});
    };

    recipes.insert(*db, recipe("r1"));
    EXPECT_EQ(refusal([&] { recipes.insert(*db, recipe("r2")); }),
              QStringLiteral("UNIQUE constraint failed: production_recipes.item"));
    lines.insert(*db, line("l1"));
    EXPECT_EQ(refusal([&] { lines.insert(*db, line("l2")); }),
              QStringLiteral("UNIQUE constraint failed: production_recipe_items.recipe, "
                             "production_recipe_items.material_item"));

    // Deleting the first frees the place for a new one.
    recipes.update(*db, ProductionRecipesCompanion{.isActive = false, .isDeleted = true},
                   QStringLiteral("id = ?"), {"r1"});
    // The line has to be flagged on its own. Its uniqueness depends on the recipe id r1, which the
    // new line l2 uses again.
    lines.update(*db, ProductionRecipeItemsCompanion{.isDeleted = true}, QStringLiteral("id = ?"),
                 {"l1"});
    EXPECT_EQ(refusal([&] { recipes.insert(*db, recipe("r2")); }), QString());
    EXPECT_EQ(refusal([&] { lines.insert(*db, line("l2")); }), QString());

    const QList<ProductionRecipe> rows = recipes.select(*db, QStringLiteral("id = ?"), {"r2"});
    // ASSERT stops the test here, because at(0) on an empty list would be out of range.
    ASSERT_EQ(rows.size(), 1);
    // The insert form was given neither flag, so a new recipe starts active and without automatic
    // cost updates.
    EXPECT_TRUE(rows.at(0).isActive);
    EXPECT_FALSE(rows.at(0).autoUpdateCost);
}

TEST(ProductionTablesTest, NewRunsAreCompletedByDefault)
{
    auto db = TestDatabase::openConnection();
    const ProductionsTable productions;
    productions.insert(*db, ProductionsCompanion::insert({.id = "run",
                                                          .number = "PRD-240101001",
                                                          .item = "latte",
                                                          .mode = "stock",
                                                          .qty = 3,
                                                          .createdAt = 1700000000}));
    const Production run = productions.select(*db).value(0);
    // The status was not passed in. totalCost was not either, but it has no default and stays
    // empty, which keeps an uncosted run apart from one that cost 0.
    EXPECT_EQ(run.status, QStringLiteral("Completed"));
    EXPECT_FALSE(run.costAutoUpdated);
    EXPECT_FALSE(run.totalCost.has_value());
    // The index counts from zero, so status must stay the tenth column. Adding or moving a column
    // before it breaks this check.
    EXPECT_EQ(productions.columns().at(9).name(), QStringLiteral("status"));

    // With only id set, five more required fields are reported as missing.
    EXPECT_EQ(ProductionMaterialsTable()
                  .validateIntegrity(ProductionMaterialsCompanion{.id = "m"}, true)
                  .size(),
              5);
}

TEST(ProductionTablesTest, ModeTextsMapBothWays)
{
    EXPECT_EQ(ProductionModeX::storageName(ProductionMode::Stock), QStringLiteral("stock"));
    EXPECT_EQ(ProductionModeX::storageName(ProductionMode::OnSale), QStringLiteral("on_sale"));
    EXPECT_EQ(ProductionModeX::fromStorage(QStringLiteral("on_sale")), ProductionMode::OnSale);
    EXPECT_EQ(ProductionModeX::fromStorage(QStringLiteral("stock")), ProductionMode::Stock);
    // Texts are matched exactly, so a different capital or an empty text gives no mode at all.
    EXPECT_EQ(ProductionModeX::fromStorage(QStringLiteral("Stock")), std::nullopt);
    EXPECT_EQ(ProductionModeX::fromStorage(QString()), std::nullopt);
}

TEST(ProductionTablesTest, RunCostingRoundsEachMaterialThenTheUnit)
{
    // A batch of 3: 2 of a material at 150, 1 of one at 99.6, 4 of one without a cost.
    const RunCosting costing =
        costRun({{"sugar", 2, 150.0}, {"milk", 1, 99.6}, {"water", 4, {}}}, 3);
    // The recipe quantities are per unit and are multiplied by the batch: 2 × 3 = 6 sugar at 150
    // is 900. Milk is rounded from 99.6 to 100 before it is multiplied, giving 300; rounding only
    // at the end would give 299. Water without a cost counts as 0 but still lists its 12 units.
    EXPECT_EQ(costing.materials,
              (QList<MaterialCosting>{
                  {"sugar", 6, 150, 900}, {"milk", 3, 100, 300}, {"water", 12, 0, 0}}));
    EXPECT_EQ(costing.totalCost, 1200);
    // The unit cost is the total divided by the batch, 1200 / 3 = 400.
    EXPECT_EQ(costing.unitCost, 400);
    // A material at 500.5 costs 501 a unit.
    EXPECT_EQ(costRun({{"a", 1, 500.5}}, 2).unitCost, 501);
    // A batch of zero gives a unit cost of 0 instead of a division by zero.
    EXPECT_EQ(costRun({{"a", 1, 1000.0}}, 0).unitCost, 0);
}
