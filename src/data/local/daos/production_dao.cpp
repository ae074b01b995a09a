/*
 * Reads and writes production recipes and production batches through the DatabaseContext it is
 * given. The list queries copy joined rows into structs of ProductionDao and take balances from
 * StockBalance, so the figures follow one balance rule. Writes run inside a transaction on the
 * context's connection: saveRecipe replaces a recipe's lines, and completeProduction books a batch
 * with its materials and stock movements. voidProduction later finds those movements by the batch
 * id in stocks and books their opposite, one branch at a time. For that it wraps the context in a
 * PinnedBranchContext, and movements without a branch must first pass requireUnbranchedReversal.
 */
#include "data/local/daos/production_dao.h"

#include "foundation/utils/app_constants.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/stock_balance.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/production_rules.h"

#include <algorithm>
#include <utility>

using DaoReads::boolOf;
using DaoReads::intOf;
using DaoReads::optionalBool;
using DaoReads::optionalInt;
using DaoReads::optionalReal;
using DaoReads::optionalText;
using DaoReads::realOf;
using DaoReads::textOf;

namespace {

// The database as seen from one fixed stock branch: a reversal is checked against, and written
// into, the branch of the movements it takes back rather than whichever branch is active now.
class PinnedBranchContext final : public DatabaseContext
{
public:
    // An empty branch is a valid pin: it makes the context resolve to no branch at all, which is
    // how voidProduction books the reversal of rows that never had one.
    PinnedBranchContext(DatabaseContext &db, std::optional<QString> branch)
        : m_db(db)
        , m_branch(std::move(branch))
    {}

    // Hands out the wrapped context's own connection, so writes made through the pin join the
    // transaction already open there and are undone with it.
    DatabaseConnection &connection() override { return m_db.connection(); }
    std::optional<QString> resolveStockBranch() const override { return m_branch; }

private:
    // Held by reference: the wrapped context has to outlive the pin, which voidProduction ensures
    // by keeping each pin local to one loop pass.
    DatabaseContext &m_db;
    std::optional<QString> m_branch;
};

// Rows without a branch count in every branch's balance, so taking them back must not overdraw
// any branch that sees them: the active one, or with all branches active each branch holding
// rows of the item (the ledger as a whole when none does). Throws the shortages, the smallest
// balance of each short item.
void requireUnbranchedReversal(DatabaseContext &db, const QList<AtomicStockMutation> &mutations)
{
    // Empty when all branches are active; the views below then come from the ledger rows of each
    // item.
    const std::optional<QString> active = db.activeStockBranch();
    QList<StockShortage> shortages;
    for (const AtomicStockMutation &mutation : mutations) {
        // Only a strict withdrawal can fail here. When a batch is voided, returned materials have
        // a positive quantity and pass, while the output taken back is negative and is checked.
        // Each mutation is tested alone, so an item should occur once in the list; the grouping in
        // voidProduction sees to that.
        if (!mutation.strict || mutation.qty >= 0)
            continue;
        QList<std::optional<QString>> views{active};
        if (!active) {
            const QList<ResultRow> branches = db.connection().select(
                QStringLiteral("SELECT DISTINCT branch FROM stocks WHERE item = ?"
                               " AND branch IS NOT NULL AND is_deleted != 1"),
                {mutation.item});
            // The list starts with the empty view, meaning the whole ledger. It is dropped once
            // real branches are found, and stays as the fallback when the item has no row with a
            // branch.
            if (!branches.isEmpty())
                views.clear();
            for (const ResultRow &row : branches)
                views << row.at(0).toText();
        }
        // Set by the first view and lowered by later ones. There is at least one view in either
        // case, so it holds a value when it is read after the loop.
        std::optional<qint64> smallest;
        for (const std::optional<QString> &view : views) {
            const qint64 balance = StockBalance::ofItemFrom(db, mutation.item, view);
            if (!smallest || balance < *smallest)
                smallest = balance;
        }
        // With balances 5 and 3 in two branches and a quantity of -4, the smallest is 3 and 3 - 4
        // = -1, so the shortage records 3 on hand against 4 needed. A quantity of -3 would leave
        // exactly 0 and pass.
        if (*smallest + mutation.qty < 0)
            shortages << StockShortage{mutation.item, *smallest, -mutation.qty};
    }
    // Thrown after the loop, so the caller learns of every short item at once and not just the
    // first.
    if (!shortages.isEmpty())
        throw AtomicInsufficientStockException(std::move(shortages));
}

// The ids among `itemIds` of live items that also meet `condition`, a fixed SQL text. A unary +
// keeps a column out of the planner's choice of index: the ids' primary key is the narrow path,
// whereas idx_items_role_active would walk every item of the role.
QSet<QString> liveItemIdsAmong(DatabaseConnection &connection, const QList<QString> &itemIds,
                               const QString &condition)
{
    // Without ids there is nothing to match, so no query is run.
    if (itemIds.isEmpty())
        return {};
    // The ids are bound as parameters, one placeholder each, but the condition becomes part of the
    // SQL text itself. Pass only constant text there, never a value that comes from data.
    const QString sql =
        QStringLiteral("SELECT id FROM items WHERE id IN (%1) AND +is_deleted = 0 AND %2")
            .arg(sqlPlaceholders(itemIds.size()), condition);
    QSet<QString> found;
    for (const ResultRow &row : connection.select(sql, sqlTextArgs(itemIds)))
        found.insert(row.at(0).toText());
    return found;
}

} // namespace

ProductionDao::ProductionDao(DatabaseContext &db)
    : m_db(db)
{}

// Gives one row per live sellable item and live recipe, active or not. An item without a recipe
// still gets a row, with the recipe fields empty and a component count and cost of 0, so the
// caller can offer to create one.
QList<ProductionDao::RecipeSummary> ProductionDao::recipesForProduct(const QString &productId) const
{
    // The deleted checks on recipes and lines sit in the join conditions; moved to WHERE they
    // would drop the items that have no recipe. Materials are joined whether deleted or not, and a
    // missing cost counts as 0: 2 units at 1500 plus 3 units without a cost give an estimate of
    // 3000.
    const QString sql = QStringLiteral(
        "SELECT r.id AS recipe_id, r.mode AS mode, r.auto_update_cost AS auto_update_cost,"
        " r.is_active AS is_active, i.id AS item_id, i.name AS item_name,"
        " COUNT(ri.id) AS component_count,"
        " COALESCE(SUM(ri.qty * COALESCE(m.cost, 0)), 0) AS estimated_cost"
        " FROM items i"
        " LEFT JOIN production_recipes r ON r.item = i.id AND r.is_deleted = 0"
        " LEFT JOIN production_recipe_items ri ON ri.recipe = r.id AND ri.is_deleted = 0"
        " LEFT JOIN items m ON m.id = ri.material_item"
        " WHERE i.product = ? AND i.is_deleted = 0 AND i.item_role = 'sellable'"
        " GROUP BY i.id, r.id"
        " ORDER BY COALESCE(i.price, 0) ASC, i.name ASC");
    QList<RecipeSummary> out;
    for (const ResultRow &row : m_db.connection().select(sql, {productId})) {
        out << RecipeSummary{
            .recipeId = optionalText(row, "recipe_id"),
            .mode = optionalText(row, "mode"),
            .autoUpdateCost = optionalBool(row, "auto_update_cost"),
            .isActive = optionalBool(row, "is_active"),
            .itemId = textOf(row, "item_id"),
            .itemName = optionalText(row, "item_name"),
            .componentCount = intOf(row, "component_count"),
            .estimatedCost = realOf(row, "estimated_cost"),
        };
    }
    return out;
}

// Describes the live lines of a recipe with names, unit, cost and current balance. A deleted
// material still shows, since only the line's own flag is tested, but a line whose item row does
// not exist is dropped by the inner join. A missing product or unit merely leaves its fields
// empty.
QList<ProductionDao::ComponentDetail>
ProductionDao::recipeItemDetails(const QString &recipeId) const
{
    // The balance subquery is given the line's material column, so it is worked out per row and
    // yields that material's stock, with 0 when there is none.
    const QString sql =
        QStringLiteral(
            "SELECT ri.id AS id, ri.material_item AS material_item, ri.qty AS qty,"
            " m.name AS item_name, p.name AS product_name, p.unit AS unit_id,"
            " u.name AS unit_name, u.symbol AS unit_symbol, COALESCE(m.cost, 0) AS unit_cost,"
            " COALESCE(")
        + StockBalance::subquery(m_db, QStringLiteral("ri.material_item"))
        + QStringLiteral(", 0) AS balance"
                         " FROM production_recipe_items ri"
                         " JOIN items m ON m.id = ri.material_item"
                         " LEFT JOIN products p ON p.id = m.product"
                         " LEFT JOIN measurement_units u ON u.id = p.unit"
                         " WHERE ri.recipe = ? AND ri.is_deleted = 0"
                         " ORDER BY p.name ASC, m.name ASC");
    QList<ComponentDetail> out;
    for (const ResultRow &row : m_db.connection().select(sql, {recipeId})) {
        out << ComponentDetail{
            .id = textOf(row, "id"),
            .materialItem = textOf(row, "material_item"),
            .qty = intOf(row, "qty"),
            .itemName = optionalText(row, "item_name"),
            .productName = optionalText(row, "product_name"),
            .unitId = optionalText(row, "unit_id"),
            .unitName = optionalText(row, "unit_name"),
            .unitSymbol = optionalText(row, "unit_symbol"),
            .unitCost = realOf(row, "unit_cost"),
            .balance = intOf(row, "balance"),
        };
    }
    return out;
}

// Finds the recipe in force for the item. An inactive recipe is not returned here, although
// recipesForProduct lists it.
std::optional<ProductionRecipe> ProductionDao::recipeForItem(const QString &itemId) const
{
    return ProductionRecipesTable().selectOne(
        m_db.connection(), QStringLiteral("item = ? AND is_active = 1 AND is_deleted = 0"),
        {itemId});
}

// Returns the stored lines without joining the materials, so a line stays in the result even if
// its item row is gone, unlike in recipeItemDetails.
QList<ProductionRecipeItem> ProductionDao::recipeItems(const QString &recipeId) const
{
    return ProductionRecipeItemsTable().select(
        m_db.connection(), QStringLiteral("recipe = ? AND is_deleted = 0"), {recipeId});
}

// Saves the recipe, its full set of lines and, if asked, the stock tracking flag of the produced
// item as one unit. The given components are the whole new list: a stored line left out of it ends
// up deleted.
void ProductionDao::saveRecipe(const ProductionRecipesCompanion &recipe,
                               const QList<ProductionRecipeItemsCompanion> &components,
                               std::optional<bool> itemStockEnabled)
{
    // The id must be both set in the companion and not null. The check comes before the
    // transaction, so a refused recipe writes nothing.
    if (!recipe.id.isPresent() || !recipe.id.value())
        throw InvalidDataException(QStringLiteral("Resep tanpa id tidak dapat disimpan."));
    const QString recipeId = *recipe.id.value();
    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] {
        ProductionRecipesTable().upsert(connection, recipe);
        const ProductionRecipeItemsTable lines;
        // Marks all lines of the recipe deleted before the given ones are written. The order
        // matters: run after the upserts, this update would delete the new lines as well.
        lines.update(connection, ProductionRecipeItemsCompanion{.isDeleted = true},
                     QStringLiteral("recipe = ?"), {recipeId});
        for (const ProductionRecipeItemsCompanion &component : components)
            lines.upsert(connection, component);
        // An empty itemStockEnabled leaves the item's flag as it is. The flag is also left alone
        // when the companion does not name the produced item, because there is then no id to
        // update.
        if (itemStockEnabled && recipe.item.isPresent() && recipe.item.value()) {
            ItemsTable().update(connection, ItemsCompanion{.stockEnabled = *itemStockEnabled},
                                QStringLiteral("id = ?"), {*recipe.item.value()});
        }
    });
}

// Passes a list of one recipe to the shared retireRecipes and gives it a transaction, so its
// changes take effect together.
void ProductionDao::removeRecipe(const QString &recipeId)
{
    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] { retireRecipes(connection, {recipeId}); });
}

// Lists what may go into a recipe for the given item: live, stock-tracked raw materials of live
// products. The item itself is left out, and so is any item with an active recipe of its own,
// which keeps produced goods from being offered as materials. The cost stays empty when none is
// stored, so the caller can tell that from a cost of 0.
QList<ProductionDao::MaterialCandidate>
ProductionDao::materialCandidates(const QString &producedItemId) const
{
    const QString sql =
        QStringLiteral("SELECT i.id AS item_id, i.name AS item_name, i.cost AS cost,"
                       " p.id AS product_id, p.name AS product_name, p.unit AS unit_id,"
                       " u.name AS unit_name, u.symbol AS unit_symbol, COALESCE(")
        + StockBalance::subquery(m_db, QStringLiteral("i.id"))
        + QStringLiteral(
            ", 0) AS balance"
            " FROM items i"
            " JOIN products p ON p.id = i.product AND p.is_deleted = 0"
            " LEFT JOIN measurement_units u ON u.id = p.unit"
            " WHERE i.is_deleted = 0 AND i.stock_enabled = 1 AND i.item_role = 'raw_material'"
            " AND i.id != ?"
            " AND NOT EXISTS (SELECT 1 FROM production_recipes r"
            " WHERE r.item = i.id AND r.is_active = 1 AND r.is_deleted = 0)"
            " ORDER BY p.name ASC, i.name ASC");
    QList<MaterialCandidate> out;
    for (const ResultRow &row : m_db.connection().select(sql, {producedItemId})) {
        out << MaterialCandidate{
            .itemId = textOf(row, "item_id"),
            .itemName = optionalText(row, "item_name"),
            .cost = optionalReal(row, "cost"),
            .productId = textOf(row, "product_id"),
            .productName = textOf(row, "product_name"),
            .unitId = optionalText(row, "unit_id"),
            .unitName = optionalText(row, "unit_name"),
            .unitSymbol = optionalText(row, "unit_symbol"),
            .balance = intOf(row, "balance"),
        };
    }
    return out;
}

// Lists the items that can be produced into stock: each has a live, active recipe in 'stock' mode,
// tracks its stock and belongs to a live product. Rows come per recipe, so an item with two such
// recipes would appear twice. Here a missing cost reads as 0, unlike in materialCandidates.
QList<ProductionDao::StockCandidate> ProductionDao::stockProductionCandidates() const
{
    const QString sql =
        QStringLiteral("SELECT r.id AS recipe_id, i.id AS item_id, i.name AS item_name,"
                       " p.id AS product_id, p.name AS product_name, p.unit AS unit_id,"
                       " u.name AS unit_name, u.symbol AS unit_symbol, COALESCE(i.cost, 0) AS cost,"
                       " r.auto_update_cost AS auto_update_cost, COALESCE(")
        + StockBalance::subquery(m_db, QStringLiteral("i.id"))
        + QStringLiteral(
            ", 0) AS balance"
            " FROM production_recipes r"
            " JOIN items i ON i.id = r.item AND i.is_deleted = 0 AND i.stock_enabled = 1"
            " JOIN products p ON p.id = i.product AND p.is_deleted = 0"
            " LEFT JOIN measurement_units u ON u.id = p.unit"
            " WHERE r.mode = 'stock' AND r.is_active = 1 AND r.is_deleted = 0"
            " ORDER BY p.name ASC, i.name ASC");
    QList<StockCandidate> out;
    for (const ResultRow &row : m_db.connection().select(sql)) {
        out << StockCandidate{
            .recipeId = textOf(row, "recipe_id"),
            .itemId = textOf(row, "item_id"),
            .itemName = optionalText(row, "item_name"),
            .productId = textOf(row, "product_id"),
            .productName = textOf(row, "product_name"),
            .unitId = optionalText(row, "unit_id"),
            .unitName = optionalText(row, "unit_name"),
            .unitSymbol = optionalText(row, "unit_symbol"),
            .cost = realOf(row, "cost"),
            .autoUpdateCost = boolOf(row, "auto_update_cost"),
            .balance = intOf(row, "balance"),
        };
    }
    return out;
}

// Returns a flat list with one row per material line of the active 'on_sale' recipes of the items.
// Sorting by output item keeps the lines of one item together for grouping. The quantity is the
// one stored in the recipe, not multiplied by any amount sold. An id given twice does not double
// its rows, since IN only tests membership.
QList<ProductionDao::OnSaleRequirement>
ProductionDao::onSaleRequirements(const QList<QString> &itemIds) const
{
    if (itemIds.isEmpty())
        return {};
    // Both inner joins narrow the result: a recipe without live lines gives no row, and a line
    // whose material is deleted is left out. The product is only needed for its name, so it may be
    // missing.
    const QString sql =
        QStringLiteral(
            "SELECT r.id AS recipe_id, r.item AS output_item, r.auto_update_cost AS "
            "auto_update_cost,"
            " ri.id AS component_id, ri.material_item AS material_item, ri.qty AS qty,"
            " COALESCE(m.cost, 0) AS material_cost, p.name AS material_product_name,"
            " m.name AS material_item_name"
            " FROM production_recipes r"
            " JOIN production_recipe_items ri ON ri.recipe = r.id AND ri.is_deleted = 0"
            " JOIN items m ON m.id = ri.material_item AND m.is_deleted = 0"
            " LEFT JOIN products p ON p.id = m.product"
            " WHERE r.item IN (%1) AND r.mode = 'on_sale' AND r.is_active = 1 AND r.is_deleted = 0"
            " ORDER BY r.item ASC, ri.id ASC")
            .arg(sqlPlaceholders(itemIds.size()));
    QList<OnSaleRequirement> out;
    for (const ResultRow &row : m_db.connection().select(sql, sqlTextArgs(itemIds))) {
        out << OnSaleRequirement{
            .recipeId = textOf(row, "recipe_id"),
            .outputItem = textOf(row, "output_item"),
            .autoUpdateCost = boolOf(row, "auto_update_cost"),
            .componentId = textOf(row, "component_id"),
            .materialItem = textOf(row, "material_item"),
            .qty = intOf(row, "qty"),
            .materialCost = realOf(row, "material_cost"),
            .materialProductName = optionalText(row, "material_product_name"),
            .materialItemName = optionalText(row, "material_item_name"),
        };
    }
    return out;
}

// Covers recipes of every mode, whereas onSaleRequirements keeps to 'on_sale'. Items without an
// active recipe are simply absent from the result.
QList<ProductionRecipe> ProductionDao::activeRecipesForItems(const QList<QString> &itemIds) const
{
    if (itemIds.isEmpty())
        return {};
    return ProductionRecipesTable().select(
        m_db.connection(),
        QStringLiteral("item IN (%1) AND is_active = 1 AND is_deleted = 0")
            .arg(sqlPlaceholders(itemIds.size())),
        sqlTextArgs(itemIds));
}

// Ids that are deleted, unknown or not tracked are missing from the set, so absence does not tell
// these cases apart.
QSet<QString> ProductionDao::stockTrackedItemIds(const QList<QString> &itemIds) const
{
    return liveItemIdsAmong(m_db.connection(), itemIds, QStringLiteral("+stock_enabled = 1"));
}

// The set only answers membership; walking the input keeps the caller's order and its repeats. For
// a, b, a with only a being a raw material, the result is a, a.
QList<QString> ProductionDao::rawMaterialItemIds(const QList<QString> &itemIds) const
{
    const QSet<QString> found =
        liveItemIdsAmong(m_db.connection(), itemIds, QStringLiteral("+item_role = 'raw_material'"));
    QList<QString> out;
    for (const QString &id : itemIds) {
        if (found.contains(id))
            out << id;
    }
    return out;
}

// Answers stockTrackedItemIds and rawMaterialItemIds with a single pass over the items, so the two
// rules must stay in step with those methods.
ProductionDao::SoldItems ProductionDao::soldItems(const QList<QString> &itemIds) const
{
    SoldItems sold;
    if (itemIds.isEmpty())
        return sold;
    QSet<QString> raw;
    // The second and third columns are comparisons, not stored values: unary + binds tighter than
    // =, so each yields 1 when it holds. The reads below go by position and depend on this column
    // order.
    Statement statement = m_db.connection().prepare(
        QStringLiteral("SELECT id, +item_role = 'raw_material', +stock_enabled = 1 FROM items"
                       " WHERE id IN (%1) AND +is_deleted = 0")
            .arg(sqlPlaceholders(itemIds.size())));
    statement.bindAll(sqlTextArgs(itemIds));
    while (statement.step()) {
        const QString id = statement.text(0);
        if (statement.int64(1) == 1)
            raw.insert(id);
        if (statement.int64(2) == 1)
            sold.stockTracked.insert(id);
    }
    // Goes through the input again because rows arrive in no set order; the list follows the
    // caller's order, repeats included, as in rawMaterialItemIds.
    for (const QString &id : itemIds) {
        if (raw.contains(id))
            sold.rawMaterials << id;
    }
    return sold;
}

// Finds deleted items too, so a caller that needs a live one has to look at the flag itself.
std::optional<Item> ProductionDao::itemById(const QString &itemId) const
{
    return ItemsTable().selectOne(m_db.connection(), QStringLiteral("id = ?"), {itemId});
}

// Leaves the test to ProductDao on the same context, so that products and production share one
// rule for when an item is in use.
bool ProductionDao::itemUsedAsActiveMaterial(const QString &itemId) const
{
    return ProductDao(m_db).itemUsedAsActiveMaterial(itemId);
}

// Only existence matters, so the query stops at the first hit. The produced item is not looked at:
// the recipe counts even if that item is deleted.
bool ProductionDao::hasActiveOnSaleRecipe() const
{
    return m_db.connection()
        .selectOne(QStringLiteral("SELECT 1 FROM production_recipes WHERE mode = 'on_sale'"
                                  " AND is_active = 1 AND is_deleted = 0 LIMIT 1"))
        .has_value();
}

qint64 ProductionDao::sequenceToday(qint64 start, qint64 end) const
{
    return DocumentNumbers::countCreatedBetween(
        m_db.connection(), DocumentNumbers::CountedTable::Productions, start, end);
}

QString ProductionDao::nextNumber() const
{
    return DocumentNumbers::nextByDayCount(m_db.connection(),
                                           DocumentNumbers::CountedTable::Productions,
                                           DocPrefix::Production, false);
}

// Books a finished batch in one transaction, so an exception from any step leaves neither batch
// nor stock behind. The caller prepares all values. The mutations must carry the batch id as their
// production and the batch must be stored as Completed, because voidProduction relies on both to
// find and reverse it.
QList<qint64>
ProductionDao::completeProduction(const QList<ProductionMaterialsCompanion> &materials,
                                  const QString &outputItem, const ProductionsCompanion &batch,
                                  qint64 unitCost, const QList<AtomicStockMutation> &mutations,
                                  bool updateCost)
{
    DatabaseConnection &connection = m_db.connection();
    return connection.transaction([&] {
        ProductionsTable().insert(connection, batch);
        const ProductionMaterialsTable materialRows;
        for (const ProductionMaterialsCompanion &material : materials)
            materialRows.insert(connection, material);
        // Runs on the plain context, so the movements go to the branch that is active now. Voiding
        // later reads the branch back from the stored rows.
        const QList<qint64> stockIds = applyAtomicStockMutations(m_db, mutations);
        // Replaces the output item's cost with the unit cost of this batch; no average with the
        // earlier cost is taken.
        if (updateCost) {
            ItemsTable().update(connection, ItemsCompanion{.cost = double(unitCost)},
                                QStringLiteral("id = ?"), {outputItem});
        }
        return stockIds;
    });
}

// Returns nothing when the batch does not exist or is not Completed. An empty list means something
// else: the batch was voided but had no stock to move. A shortage is thrown from inside the
// transaction, which also takes back the status change.
std::optional<QList<qint64>> ProductionDao::voidProduction(qint64 at, const QString &productionId)
{
    DatabaseConnection &connection = m_db.connection();
    return connection.transaction([&]() -> std::optional<QList<qint64>> {
        const std::optional<Production> batch = getProduction(productionId);
        if (!batch || batch->status != DocStatus::Completed)
            return std::nullopt;
        // Guarded on the status, so two voids never both take the stock back.
        const int changed = ProductionsTable().update(
            connection, ProductionsCompanion{.status = QString(DocStatus::Void)},
            QStringLiteral("id = ? AND status = ?"), {productionId, QString(DocStatus::Completed)});
        // No row matched, so the batch was no longer Completed by the time of the update, and its
        // stock must not be touched.
        if (changed == 0)
            return std::nullopt;

        // Net per item and branch: each branch gets back what it gave and gives back what it
        // got, checked against its own balance.
        const QList<ResultRow> nets = connection.select(
            QStringLiteral("SELECT item AS item, branch AS branch, COALESCE(SUM(qty),0) AS net"
                           " FROM stocks WHERE production = ? AND is_deleted = 0"
                           " GROUP BY branch, item ORDER BY MIN(id)"),
            {productionId});
        // Pairs in a list rather than a map, so groups keep the order in which their first
        // movement was booked. Rows without a branch form their own group under the empty key.
        QList<std::pair<std::optional<QString>, QList<AtomicStockMutation>>> byBranch;
        for (const ResultRow &row : nets) {
            const qint64 net = intOf(row, "net");
            // An item whose movements cancel out, such as 5 used and 5 produced in one branch,
            // needs no reversal row.
            if (net == 0)
                continue;
            const std::optional<QString> branch = optionalText(row, "branch");
            auto group = std::find_if(byBranch.begin(), byBranch.end(),
                                      [&](const auto &entry) { return entry.first == branch; });
            if (group == byBranch.end())
                group = byBranch.insert(byBranch.end(), {branch, {}});
            // The sign is flipped: a batch that used 4 of a material and made 10 of its output has
            // nets of -4 and 10, giving mutations of 4 and -10. Being strict, the second one fails
            // the void if part of the output has already left the branch.
            group->second << AtomicStockMutation{.item = textOf(row, "item"),
                                                 .qty = -net,
                                                 .createdAt = at,
                                                 .note = NotePrefix::Void + batch->number,
                                                 .orders = std::nullopt,
                                                 .production = productionId,
                                                 .strict = true};
        }
        QList<qint64> stockIds;
        for (const auto &[branch, mutations] : byBranch) {
            if (branch && !isSafeBranchId(*branch)) {
                // A branch the filter cannot name is booked as the active one.
                stockIds << applyAtomicStockMutations(m_db, mutations);
                continue;
            }
            // Also built for the group without a branch, where it makes the new rows carry none,
            // like the rows they reverse.
            PinnedBranchContext pinned(m_db, branch);
            if (branch) {
                stockIds << applyAtomicStockMutations(pinned, mutations);
                continue;
            }
            // Checked from the branches that see the rows, then booked without a branch.
            requireUnbranchedReversal(m_db, mutations);
            // The check above has already judged these withdrawals from each branch that sees
            // them. Left strict, they would be tested again from the pinned view, which has no
            // branch. It also reads balances that include the groups booked earlier in this loop.
            QList<AtomicStockMutation> checked = mutations;
            for (AtomicStockMutation &mutation : checked)
                mutation.strict = false;
            stockIds << applyAtomicStockMutations(pinned, checked);
        }
        // Runs within the same transaction, after the stock is back. The batch passed on was read
        // before the status update, so the struct still says Completed.
        restoreRaisedCost(connection, *batch, AbsentCosts::Match);
        return stockIds;
    });
}

// Applies no filter on status or deletion. voidProduction calls it inside its own transaction and
// tests the status itself.
std::optional<Production> ProductionDao::getProduction(const QString &productionId) const
{
    return ProductionsTable().selectOne(m_db.connection(), QStringLiteral("id = ?"),
                                        {productionId});
}

// Lists the newest batches first, voided ones included, and orders those created at the same
// moment by number. The item and product are joined whether deleted or not, so a batch keeps its
// names after the item is removed. Only the first ListLimit batches are returned; there is no
// further page.
QList<ProductionDao::BatchListRow> ProductionDao::productionList() const
{
    const QString sql = QStringLiteral(
        "SELECT pr.id AS id, pr.number AS number, pr.mode AS mode, pr.qty AS qty,"
        " pr.total_cost AS total_cost, pr.status AS status, pr.created_at AS created_at,"
        " pr.note AS note, p.name AS product_name, i.name AS item_name"
        " FROM productions pr"
        " LEFT JOIN items i ON i.id = pr.item"
        " LEFT JOIN products p ON p.id = i.product"
        " WHERE pr.is_deleted = 0"
        " ORDER BY pr.created_at DESC, pr.number DESC"
        " LIMIT ? OFFSET 0");
    QList<BatchListRow> out;
    for (const ResultRow &row : m_db.connection().select(sql, {ListLimit})) {
        out << BatchListRow{
            .id = textOf(row, "id"),
            .number = textOf(row, "number"),
            .mode = textOf(row, "mode"),
            .qty = intOf(row, "qty"),
            .totalCost = optionalInt(row, "total_cost"),
            .status = textOf(row, "status"),
            .createdAt = intOf(row, "created_at"),
            .note = optionalText(row, "note"),
            .productName = optionalText(row, "product_name"),
            .itemName = optionalText(row, "item_name"),
        };
    }
    return out;
}
