/*
 * Costs a production run from its recipe lines, puts back an item cost that a run had changed, and
 * retires recipes by flagging them. costRun uses plain arithmetic, and costRunFits repeats the
 * same steps with overflow checks to tell whether a quantity stays within qint64, so the two must
 * change together. The functions that write use the caller's connection and begin no transaction
 * here.
 */
#include "data/local/tables/production_rules.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/money.h"
#include "data/local/database_connection.h"
#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/production_tables.h"

QString ProductionModeX::storageName(ProductionMode mode)
{
    return mode == ProductionMode::OnSale ? QStringLiteral("on_sale") : QStringLiteral("stock");
}

std::optional<ProductionMode> ProductionModeX::fromStorage(const QString &stored)
{
    if (stored == QLatin1StringView("stock"))
        return ProductionMode::Stock;
    if (stored == QLatin1StringView("on_sale"))
        return ProductionMode::OnSale;
    return std::nullopt;
}

RunCosting costRun(const QList<RecipeLineCost> &lines, qint64 qty)
{
    RunCosting costing;
    for (const RecipeLineCost &line : lines) {
        MaterialCosting material;
        material.materialItem = line.materialItem;
        material.qty = line.qtyPerUnit * qty;
        // The unit cost is rounded before it is multiplied: 2 per unit for 3 units at 10.5 gives 6
        // × 11 = 66, not 63. A material without a cost counts as 0.
        material.unitCost = line.materialCost ? roundHalfAwayFromZero(*line.materialCost) : 0;
        material.totalCost = material.qty * material.unitCost;
        costing.totalCost += material.totalCost;
        costing.materials << material;
    }
    // Guards the division; below 1 the unit cost keeps its initial value. Rounding means unit cost
    // times quantity can miss the total: 100 over 3 units gives 33.
    if (qty >= 1)
        costing.unitCost = roundHalfAwayFromZero(double(costing.totalCost) / double(qty));
    return costing;
}

bool costRunFits(const QList<RecipeLineCost> &lines, qint64 qty)
{
    qint64 total = 0;
    for (const RecipeLineCost &line : lines) {
        const qint64 unitCost = line.materialCost ? roundHalfAwayFromZero(*line.materialCost) : 0;
        qint64 units = 0;
        qint64 lineTotal = 0;
        // Each builtin returns true on overflow, and the chain stops at the first one.
        if (__builtin_mul_overflow(line.qtyPerUnit, qty, &units)
            || __builtin_mul_overflow(units, unitCost, &lineTotal)
            || __builtin_add_overflow(total, lineTotal, &total))
            return false;
    }
    return true;
}

void restoreRaisedCost(DatabaseConnection &connection, const Production &run, AbsentCosts absent)
{
    if (!run.costAutoUpdated || !run.previousCost)
        return;
    // A sale's void compares only present costs.
    if (!run.unitCost && absent == AbsentCosts::Differ)
        return;
    // A later completed run of the same item means the cost is no longer this run's to undo. Runs
    // created at the same moment are ordered by number.
    const std::optional<ResultRow> later = connection.selectOne(
        QStringLiteral("SELECT 1 FROM productions WHERE item = ? AND status = ? AND is_deleted = 0"
                       " AND (created_at > ? OR (created_at = ? AND number > ?))"),
        {run.item, QString(DocStatus::Completed), run.createdAt, run.createdAt, run.number});
    if (later)
        return;
    const ItemsTable items;
    const std::optional<Item> item =
        items.selectOne(connection, QStringLiteral("id = ?"), {run.item});
    // The item's cost is a double and the run's a whole number, so it is rounded before comparing.
    // If the run set 22 and the item now says 25, the 25 stays.
    const std::optional<qint64> current =
        item && item->cost ? std::optional<qint64>(roundHalfAwayFromZero(*item->cost))
                           : std::nullopt;
    // Two absent costs are equal: only a batch's void gets this far without a unit cost.
    if (current != run.unitCost)
        return;
    items.update(connection, ItemsCompanion{.cost = double(*run.previousCost)},
                 QStringLiteral("id = ?"), {run.item});
}

void retireRecipes(DatabaseConnection &connection, const QList<QString> &recipeIds)
{
    if (recipeIds.isEmpty())
        return;
    const QString ids = sqlPlaceholders(recipeIds.size());
    // Only the fields named in the companion are written; the rows stay in the table. Both updates
    // bind the same ids, one per placeholder.
    ProductionRecipesTable().update(
        connection, ProductionRecipesCompanion{.isActive = false, .isDeleted = true},
        QStringLiteral("id IN (%1)").arg(ids), sqlTextArgs(recipeIds));
    ProductionRecipeItemsTable().update(
        connection, ProductionRecipeItemsCompanion{.isDeleted = true},
        QStringLiteral("recipe IN (%1)").arg(ids), sqlTextArgs(recipeIds));
}
