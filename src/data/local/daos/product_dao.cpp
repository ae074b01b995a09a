/*
 * Stores products with their items and unit conversions, and answers the product list, lookup and
 * usage questions about them. Each write runs in one transaction, and removal means setting
 * is_deleted, which is why most reads test that flag. Removing an item also retires the recipes
 * that produce it; those are found through the live items, so that step has to come before the
 * items are flagged. The list read is a single statement that picks one representative item per
 * product and computes stock from the ledger of the filtered branch.
 */
#include "data/local/daos/product_dao.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/daos/dao_writes.h"
#include "data/local/daos/stock_balance.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/production_rules.h"

#include <QSet>

using DaoReads::boolOf;
using DaoReads::intOf;
using DaoReads::optionalInt;
using DaoReads::optionalReal;
using DaoReads::optionalText;
using DaoReads::textOf;

namespace {

// Throws at the second occurrence: ids a, b, a fail on the third row. Rows without an id are
// skipped, as there is nothing to compare.
template<typename Companion>
void refuseRepeatedIds(const QList<Companion> &rows, const QString &what)
{
    QSet<QString> seen;
    for (const Companion &row : rows) {
        const std::optional<QString> &id = row.id.value();
        if (!id)
            continue;
        if (seen.contains(*id)) {
            throw InvalidDataException(
                QStringLiteral("The %1 id %2 is given twice; nothing was written.").arg(what, *id));
        }
        seen.insert(*id);
    }
}

// Soft-deletes the product's rows of the table but the kept ones.
template<typename Table>
void softDeleteProductRows(DatabaseConnection &db, const QString &productId,
                           const QStringList &keepIds = {})
{
    // Only the flag is set on this companion; the condition below decides which rows get it.
    typename Table::Companion deleted;
    deleted.isDeleted = true;
    // No kept ids means all rows of the product are flagged.
    if (keepIds.isEmpty()) {
        Table().update(db, deleted, QStringLiteral("product = ?"), {productId});
        return;
    }
    // The product id is bound first because its mark stands before the list. With a, b, c stored
    // and a, b kept, only c is flagged.
    Table().update(
        db, deleted,
        QStringLiteral("product = ? AND id NOT IN (%1)").arg(sqlPlaceholders(keepIds.size())),
        SqlArgs{productId} + sqlTextArgs(keepIds));
}

// The product's rows of the table become the given ones: the others are soft-deleted, then each
// given row is written over its stored one.
template<typename Table>
void replaceProductRows(DatabaseConnection &db, const QString &productId,
                        const QList<typename Table::Companion> &rows, const QStringList &keepIds)
{
    // Flagging must come before writing. With a and b stored, a kept, and a and c given, b is
    // flagged and then a and c are written; in the reverse order the new c, not being in keepIds,
    // would be flagged too. An id that is kept but has no given row stays as stored.
    softDeleteProductRows<Table>(db, productId, keepIds);
    const Table table;
    for (const typename Table::Companion &row : rows)
        table.upsert(db, row);
}

// The callers select a constant with LIMIT 1, so at most one row is read however many match.
bool existsRow(DatabaseConnection &db, const QString &sql, const SqlArgs &args)
{
    return !db.select(sql, args).isEmpty();
}

} // namespace

ProductDao::ProductDao(DatabaseContext &db)
    : m_db(db)
{}

// The rows are written as given: nothing here fills in their product id, so the items and
// conversions must already carry the id of this product.
void ProductDao::createProductWithItems(const ProductsCompanion &product,
                                        const QList<ItemsCompanion> &items,
                                        const QList<ProductUnitConversionsCompanion> &conversions)
{
    DatabaseConnection &db = m_db.connection();
    db.transaction([&] {
        ProductsTable().insert(db, product);
        const ItemsTable itemsTable;
        for (const ItemsCompanion &item : items)
            itemsTable.insert(db, item);
        const ProductUnitConversionsTable conversionsTable;
        for (const ProductUnitConversionsCompanion &conversion : conversions)
            conversionsTable.insert(db, conversion);
    });
}

// The keep lists name the stored rows that survive, and items and conversions hold the rows to
// write. The checks run before the transaction opens, so refused input leaves the database
// untouched.
void ProductDao::updateProductWithItems(const ProductsCompanion &product,
                                        const QList<ItemsCompanion> &items,
                                        const QList<ProductUnitConversionsCompanion> &conversions,
                                        const QStringList &keepItemIds,
                                        const QStringList &keepConversionIds)
{
    // The id is the key of the product update and of both row replacements.
    if (!product.id.value())
        throw InvalidDataException(QStringLiteral("A product update needs the product id."));
    // A second upsert of the same id would silently overwrite the first one.
    refuseRepeatedIds(items, QStringLiteral("item"));
    refuseRepeatedIds(conversions, QStringLiteral("unit conversion"));
    const QString productId = *product.id.value();

    DatabaseConnection &db = m_db.connection();
    db.transaction([&] {
        // Collected before any item is flagged, because liveItemIds no longer returns an item once
        // it is deleted. With a, b, c live and a, c kept, b is removed and its recipes are
        // retired.
        QStringList removed;
        for (const QString &id : liveItemIds(productId)) {
            if (!keepItemIds.contains(id))
                removed << id;
        }
        softDeleteRecipesForItems(removed);

        ProductsTable().update(db, product, QStringLiteral("id = ?"), {productId});

        // Each table has its own keep list; mixing them up would flag rows that should stay.
        replaceProductRows<ItemsTable>(db, productId, items, keepItemIds);
        replaceProductRows<ProductUnitConversionsTable>(db, productId, conversions,
                                                        keepConversionIds);
    });
}

// Recipes go first: once the items are flagged, liveItemIds would come back empty and the recipes
// would stay live. Only recipes that produce these items are retired, not those of other products
// that use them as material; materialUsedOutsideRemovedItems finds the latter.
void ProductDao::softDeleteProductCascade(const QString &productId)
{
    DatabaseConnection &db = m_db.connection();
    db.transaction([&] {
        softDeleteRecipesForItems(liveItemIds(productId));
        DaoWrites::softDeleteById<ProductsTable>(db, productId);
        softDeleteProductRows<ItemsTable>(db, productId);
        softDeleteProductRows<ProductUnitConversionsTable>(db, productId);
    });
}

// Inactive recipes are included, since only the deleted flag is tested. The result follows rowid,
// not the order of itemIds, so match rows to items by their item field.
QList<ProductionRecipe> ProductDao::productionRecipesOfItems(const QStringList &itemIds) const
{
    if (itemIds.isEmpty())
        return {};
    return ProductionRecipesTable().select(
        m_db.connection(),
        QStringLiteral("item IN (%1) AND is_deleted = 0 ORDER BY rowid")
            .arg(sqlPlaceholders(itemIds.size())),
        sqlTextArgs(itemIds));
}

// The components of all given recipes come in one list in rowid order, so those of different
// recipes may be mixed; group them by their recipe field.
QList<ProductionRecipeItem>
ProductDao::productionComponentsOfRecipes(const QStringList &recipeIds) const
{
    if (recipeIds.isEmpty())
        return {};
    return ProductionRecipeItemsTable().select(
        m_db.connection(),
        QStringLiteral("recipe IN (%1) AND is_deleted = 0 ORDER BY rowid")
            .arg(sqlPlaceholders(recipeIds.size())),
        sqlTextArgs(recipeIds));
}

// Opens no transaction itself; both callers already run one, which keeps the recipes and their
// items in step. Inactive recipes are retired as well, so none is left behind for a removed item.
void ProductDao::softDeleteRecipesForItems(const QStringList &itemIds)
{
    if (itemIds.isEmpty())
        return;
    QStringList recipeIds;
    for (const ProductionRecipe &recipe : productionRecipesOfItems(itemIds))
        recipeIds << recipe.id;
    retireRecipes(m_db.connection(), recipeIds);
}

// Has no ORDER BY, so the ids come in no promised order; the callers treat them as a set.
QStringList ProductDao::liveItemIds(const QString &productId) const
{
    QStringList ids;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT id FROM items WHERE product = ? AND is_deleted = 0"),
             {productId})) {
        ids << row.at(0).toText();
    }
    return ids;
}

// Builds the text from reusable pieces, then appends conditions and their arguments in step. A
// product without a countable item drops out, because the representative item is an inner join.
// Sellable items are preferred as representative, then the lowest price, then the id: with a
// non-sellable item at 5000 and sellable ones at 12000 and 10000, the 10000 one is shown and, when
// sellableOnly is off, variantCount is 3.
QList<ProductListRow> ProductDao::productListRows(const ProductListFilter &filter, int limit,
                                                  int offset) const
{
    // Countable items: live, and sellable when the list is for selling.
    const QString countable = filter.sellableOnly
                                  ? QStringLiteral("i.is_deleted = 0 AND i.item_role = 'sellable'")
                                  : QStringLiteral("i.is_deleted = 0");
    // Applies to every balance in the statement, so the shown stock, the available count and the
    // in-stock condition agree on the branch.
    const QString branch = m_db.stockBranchFilter(StockBalance::LedgerAlias);
    // An item without ledger rows counts as 0 rather than NULL. The alias is a parameter because
    // the balance is needed for the representative r and for the i of the subqueries.
    const auto balanceOf = [&branch](const QString &alias) {
        return QStringLiteral("COALESCE(%1, 0)")
            .arg(StockBalance::subquery(alias + QStringLiteral(".id"), branch));
    };
    // An item that does not track stock is available whatever its balance; a tracked one needs
    // more than 0. Like countable, this text refers to alias i, so each subquery it is put into
    // must name its items table i.
    const QString sellableNow =
        QStringLiteral("(i.stock_enabled = 0 OR %1 > 0)").arg(balanceOf(QStringLiteral("i")));

    // The page is walked in name order through the products index; the representative item is
    // picked per product and the balances are computed for the rows of the page only.
    QString sql =
        QStringLiteral(
            "SELECT p.id AS product_id, p.name AS product_name, p.type AS product_type, "
            "p.category AS product_category, p.image AS product_image, "
            "c.name AS category_name, r.id AS first_item_id, r.cost AS item_cost, "
            "r.item_role AS item_role, r.stock_enabled AS item_stock_enabled, r.price AS price, "
            "%1 AS item_stock, "
            "(SELECT COUNT(*) FROM items i WHERE i.product = p.id AND %2 AND %3) "
            "AS available_count, "
            "(SELECT COUNT(*) FROM items i WHERE i.product = p.id AND %2) AS variant_count "
            "FROM products p "
            "JOIN items r ON r.id = (SELECT i.id FROM items i WHERE i.product = p.id AND %2 "
            "ORDER BY CASE WHEN i.item_role = 'sellable' THEN 0 ELSE 1 END, i.price, i.id "
            "LIMIT 1) "
            "LEFT JOIN categories c ON c.id = p.category AND c.is_deleted = 0 "
            "WHERE p.is_deleted = 0")
            .arg(balanceOf(QStringLiteral("r")), countable, sellableNow);
    // Values are added in the order their marks are appended, with limit and offset last.
    SqlArgs args;
    if (filter.categoryId && !filter.categoryId->isEmpty()) {
        sql += QStringLiteral(" AND p.category = ?");
        args << *filter.categoryId;
    }
    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        sql += QStringLiteral(" AND p.name LIKE ?");
        args << QLatin1Char('%') + search + QLatin1Char('%');
    }
    // One available item is enough to keep the product, and it need not be the representative. If
    // a tracked item at 10000 has 0 left and one at 12000 has 3, the product is listed with
    // itemStock 0 and availableCount 1.
    if (filter.inStockOnly) {
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM items i WHERE i.product = p.id AND %1 "
                              "AND %2)")
                   .arg(countable, sellableNow);
    }
    // The id only settles equal names, so that pages never overlap.
    sql += QStringLiteral(" ORDER BY p.name, p.id LIMIT ? OFFSET ?");
    args << limit << offset;

    QList<ProductListRow> rows;
    for (const ResultRow &row : m_db.connection().select(sql, args)) {
        // For a deleted category the name is none while productCategory still holds the stored id,
        // since only the join tests the category's flag.
        rows << ProductListRow{
            .productId = textOf(row, "product_id"),
            .productName = textOf(row, "product_name"),
            .productType = optionalText(row, "product_type"),
            .productCategory = optionalText(row, "product_category"),
            .productImage = optionalText(row, "product_image"),
            .categoryName = optionalText(row, "category_name"),
            .firstItemId = textOf(row, "first_item_id"),
            .itemCost = optionalReal(row, "item_cost"),
            .itemRole = textOf(row, "item_role"),
            .itemStockEnabled = boolOf(row, "item_stock_enabled"),
            .price = optionalInt(row, "price"),
            .itemStock = intOf(row, "item_stock"),
            .availableCount = intOf(row, "available_count"),
            .variantCount = intOf(row, "variant_count"),
        };
    }
    return rows;
}

// Cheapest first; rowid settles equal prices so the order stays the same between reads.
QList<Item> ProductDao::itemsOfProduct(const QString &productId, bool sellableOnly) const
{
    const QString where =
        sellableOnly ? QStringLiteral("product = ? AND is_deleted = 0 AND item_role = 'sellable' "
                                      "ORDER BY price, rowid")
                     : QStringLiteral("product = ? AND is_deleted = 0 ORDER BY price, rowid");
    return ItemsTable().select(m_db.connection(), where, {productId});
}

// The role is part of the match: a live item of another role with this sku is not returned.
std::optional<Item> ProductDao::itemBySku(const QString &sku) const
{
    return ItemsTable().selectOne(
        m_db.connection(), QStringLiteral("is_deleted = 0 AND item_role = 'sellable' AND sku = ?"),
        {sku});
}

// Does not test is_deleted, so a deleted product is returned too; a caller that needs a live one
// checks the flag.
std::optional<Product> ProductDao::getById(const QString &productId) const
{
    return ProductsTable().selectOne(m_db.connection(), QStringLiteral("id = ?"), {productId});
}

// Counts ledger rows of deleted items and of every branch, and looks at their existence, not their
// sum: +5 and -5 leave a balance of 0 but are still history.
bool ProductDao::hasStockHistory(const QString &productId) const
{
    return existsRow(m_db.connection(),
                     QStringLiteral("SELECT 1 FROM stocks WHERE item IN "
                                    "(SELECT id FROM items WHERE product = ?) LIMIT 1"),
                     {productId});
}

// Asks whether the item is produced by a recipe in use. Stricter than productionRecipesOfItems,
// which also returns inactive recipes.
bool ProductDao::itemHasActiveRecipe(const QString &itemId) const
{
    return existsRow(m_db.connection(),
                     QStringLiteral("SELECT 1 FROM production_recipes WHERE item = ? "
                                    "AND is_active = 1 AND is_deleted = 0 LIMIT 1"),
                     {itemId});
}

// The opposite direction: the item is consumed. The component line and its recipe must both be
// live and the recipe active, so a line left under a retired recipe does not count.
bool ProductDao::itemUsedAsActiveMaterial(const QString &itemId) const
{
    return existsRow(m_db.connection(),
                     QStringLiteral("SELECT 1 FROM production_recipe_items ri "
                                    "JOIN production_recipes r ON r.id = ri.recipe "
                                    "WHERE ri.material_item = ? AND ri.is_deleted = 0 "
                                    "AND r.is_deleted = 0 AND r.is_active = 1 LIMIT 1"),
                     {itemId});
}

// Meant for items removed together. When A and B go, a recipe of A that uses B does not count, as
// it is retired with A; a recipe of C that uses B does.
bool ProductDao::materialUsedOutsideRemovedItems(const QStringList &itemIds) const
{
    if (itemIds.isEmpty())
        return false;
    // The same list of marks is put in twice, so the ids are bound twice: two items make four
    // arguments.
    const QString ids = sqlPlaceholders(itemIds.size());
    return existsRow(m_db.connection(),
                     QStringLiteral("SELECT 1 FROM production_recipe_items ri "
                                    "JOIN production_recipes r ON r.id = ri.recipe "
                                    "WHERE ri.material_item IN (%1) AND r.item NOT IN (%1) "
                                    "AND ri.is_deleted = 0 AND r.is_deleted = 0 "
                                    "AND r.is_active = 1 LIMIT 1")
                         .arg(ids),
                     sqlTextArgs(itemIds) + sqlTextArgs(itemIds));
}

// Live conversions only, in rowid order.
QList<ProductUnitConversion> ProductDao::unitConversionsOf(const QString &productId) const
{
    return ProductUnitConversionsTable().select(
        m_db.connection(), QStringLiteral("product = ? AND is_deleted = 0 ORDER BY rowid"),
        {productId});
}

// Groups by the joined category id, so products with no category and those whose category is
// deleted share one entry with id none: 3 in A, 2 in a deleted category and 1 without give A 3 and
// none 3. A category without a counted product has no entry. An item of any role makes a product
// count, so the numbers can exceed those of a sellable-only list.
QList<CategoryProductCount> ProductDao::categoryProductCounts() const
{
    QList<CategoryProductCount> counts;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT c.id AS category_id, COUNT(*) AS cnt FROM products p "
                            "LEFT JOIN categories c ON c.id = p.category AND c.is_deleted = 0 "
                            "WHERE p.is_deleted = 0 AND EXISTS "
                            "(SELECT 1 FROM items i WHERE i.product = p.id AND i.is_deleted = 0) "
                            "GROUP BY c.id"))) {
        counts << CategoryProductCount{optionalText(row, "category_id"), intOf(row, "cnt")};
    }
    return counts;
}
