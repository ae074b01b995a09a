#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/production_tables.h"
#include "data/local/tables/unit_tables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseContext;

// What narrows the product list; empty texts filter nothing.
struct ProductListFilter
{
    std::optional<QString> categoryId{};
    QString search{};
    bool inStockOnly = false;  // only products with an item that can be sold right now
    bool sellableOnly = false; // count and show sellable items only (selling screens)

    bool operator==(const ProductListFilter &) const = default;
};

// One product of the catalogue list with its representative item.
struct ProductListRow
{
    QString productId{};
    QString productName{};
    std::optional<QString> productType{};
    std::optional<QString> productCategory{};
    std::optional<QString> productImage{};
    std::optional<QString> categoryName{}; // none when the category is gone or deleted
    QString firstItemId{};
    std::optional<double> itemCost{};
    QString itemRole{};
    bool itemStockEnabled = true;
    std::optional<qint64> price{};
    qint64 itemStock = 0;      // balance of the representative item
    qint64 availableCount = 0; // countable items untracked or with a balance above 0
    qint64 variantCount = 0;   // countable items

    bool operator==(const ProductListRow &) const = default;
};

struct CategoryProductCount
{
    std::optional<QString> categoryId{}; // none: no category, or one that is gone or deleted
    qint64 cnt = 0;

    bool operator==(const CategoryProductCount &) const = default;
};

// The catalogue: products, their items, their extra units, and the recipes of removed items.
// It makes no business checks; the product repository runs the tests below before it writes.
// Nothing is ever removed: removal sets is_deleted. Every method throws DatabaseException (or
// InvalidDataException before any SQL) and leaves its transaction rolled back.
class ProductDao final
{
public:
    explicit ProductDao(DatabaseContext &db);

    // Plain inserts in one transaction: any existing id fails the whole write.
    void createProductWithItems(const ProductsCompanion &product,
                                const QList<ItemsCompanion> &items,
                                const QList<ProductUnitConversionsCompanion> &conversions);
    // Rewrites the product, deletes the items and conversions not kept (and the recipes of the
    // removed items), then upserts the given ones. The product id must be present, and no item
    // or conversion id may repeat.
    void updateProductWithItems(const ProductsCompanion &product,
                                const QList<ItemsCompanion> &items,
                                const QList<ProductUnitConversionsCompanion> &conversions,
                                const QStringList &keepItemIds,
                                const QStringList &keepConversionIds);
    // Deletes the product, all its items and conversions, and the recipes of its live items.
    void softDeleteProductCascade(const QString &productId);

    // Live recipes producing one of the items, active or not, in storage order.
    [[nodiscard]] QList<ProductionRecipe>
    productionRecipesOfItems(const QStringList &itemIds) const;
    // Live material lines of the recipes, in storage order.
    [[nodiscard]] QList<ProductionRecipeItem>
    productionComponentsOfRecipes(const QStringList &recipeIds) const;

    // One page of the catalogue list, ordered by product name in byte order.
    [[nodiscard]] QList<ProductListRow> productListRows(const ProductListFilter &filter, int limit,
                                                        int offset) const;
    // Live items of the product, cheapest first.
    [[nodiscard]] QList<Item> itemsOfProduct(const QString &productId,
                                             bool sellableOnly = false) const;
    // A live sellable item whose SKU is exactly the text.
    [[nodiscard]] std::optional<Item> itemBySku(const QString &sku) const;
    // Deleted or not.
    [[nodiscard]] std::optional<Product> getById(const QString &productId) const;
    // Any movement of any item of the product, deleted ones and every branch included.
    [[nodiscard]] bool hasStockHistory(const QString &productId) const;
    [[nodiscard]] bool itemHasActiveRecipe(const QString &itemId) const;
    [[nodiscard]] bool itemUsedAsActiveMaterial(const QString &itemId) const;
    // True when one of the items feeds a live, active recipe whose output is not among them.
    [[nodiscard]] bool materialUsedOutsideRemovedItems(const QStringList &itemIds) const;
    [[nodiscard]] QList<ProductUnitConversion> unitConversionsOf(const QString &productId) const;
    // Live products that have a live item, counted per live category.
    [[nodiscard]] QList<CategoryProductCount> categoryProductCounts() const;

private:
    void softDeleteRecipesForItems(const QStringList &itemIds);
    [[nodiscard]] QStringList liveItemIds(const QString &productId) const;

    DatabaseContext &m_db;
};
