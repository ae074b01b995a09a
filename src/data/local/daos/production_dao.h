#pragma once

#include "data/local/stock_mutation.h"
#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/production_tables.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class DatabaseContext;

// Production: recipes and their material lines, the candidates for materials and for batches,
// what the checkout needs to make items on sale, and completing, voiding and listing batches.
// Balances are the live stock rows within the active stock branch.
class ProductionDao final
{
public:
    static constexpr int ListLimit = 200;

    // One sellable item of a product with its recipe, if it has one (recipe fields none then).
    struct RecipeSummary
    {
        std::optional<QString> recipeId{};
        std::optional<QString> mode{};
        std::optional<bool> autoUpdateCost{};
        std::optional<bool> isActive{};
        QString itemId{};
        std::optional<QString> itemName{};
        qint64 componentCount = 0;
        double estimatedCost = 0.0; // per produced unit, at the materials' current costs

        bool operator==(const RecipeSummary &) const = default;
    };

    // A live material line of a recipe with its material's names, base unit, cost and balance.
    struct ComponentDetail
    {
        QString id{};
        QString materialItem{};
        qint64 qty = 0;
        std::optional<QString> itemName{};
        std::optional<QString> productName{};
        std::optional<QString> unitId{};
        std::optional<QString> unitName{};
        std::optional<QString> unitSymbol{};
        double unitCost = 0.0;
        qint64 balance = 0;

        bool operator==(const ComponentDetail &) const = default;
    };

    struct MaterialCandidate
    {
        QString itemId{};
        std::optional<QString> itemName{};
        std::optional<double> cost{};
        QString productId{};
        QString productName{};
        std::optional<QString> unitId{};
        std::optional<QString> unitName{};
        std::optional<QString> unitSymbol{};
        qint64 balance = 0;

        bool operator==(const MaterialCandidate &) const = default;
    };

    struct StockCandidate
    {
        QString recipeId{};
        QString itemId{};
        std::optional<QString> itemName{};
        QString productId{};
        QString productName{};
        std::optional<QString> unitId{};
        std::optional<QString> unitName{};
        std::optional<QString> unitSymbol{};
        double cost = 0.0;
        bool autoUpdateCost = false;
        qint64 balance = 0;

        bool operator==(const StockCandidate &) const = default;
    };

    // One material line of an active on-sale recipe; qty is per produced unit.
    struct OnSaleRequirement
    {
        QString recipeId{};
        QString outputItem{};
        bool autoUpdateCost = false;
        QString componentId{};
        QString materialItem{};
        qint64 qty = 0;
        double materialCost = 0.0;
        std::optional<QString> materialProductName{};
        std::optional<QString> materialItemName{};

        bool operator==(const OnSaleRequirement &) const = default;
    };

    struct BatchListRow
    {
        QString id{};
        QString number{};
        QString mode{};
        qint64 qty = 0;
        std::optional<qint64> totalCost{};
        QString status{};
        qint64 createdAt = 0;
        std::optional<QString> note{};
        std::optional<QString> productName{};
        std::optional<QString> itemName{};

        bool operator==(const BatchListRow &) const = default;
    };

    explicit ProductionDao(DatabaseContext &db);

    [[nodiscard]] QList<RecipeSummary> recipesForProduct(const QString &productId) const;
    [[nodiscard]] QList<ComponentDetail> recipeItemDetails(const QString &recipeId) const;
    // The item's active recipe.
    [[nodiscard]] std::optional<ProductionRecipe> recipeForItem(const QString &itemId) const;
    [[nodiscard]] QList<ProductionRecipeItem> recipeItems(const QString &recipeId) const;
    // Upserts the recipe, deletes all its lines, then upserts the given ones and, when given,
    // sets the stock tracking of the recipe's item, in one transaction. Throws
    // InvalidDataException before writing when the recipe has no id.
    void saveRecipe(const ProductionRecipesCompanion &recipe,
                    const QList<ProductionRecipeItemsCompanion> &components,
                    std::optional<bool> itemStockEnabled = std::nullopt);
    // Makes the recipe inactive and deleted, with all its lines.
    void removeRecipe(const QString &recipeId);

    // Tracked live raw materials of live products that no active recipe makes, other than the
    // item being produced.
    [[nodiscard]] QList<MaterialCandidate> materialCandidates(const QString &producedItemId) const;
    [[nodiscard]] QList<StockCandidate> stockProductionCandidates() const;
    [[nodiscard]] QList<OnSaleRequirement> onSaleRequirements(const QList<QString> &itemIds) const;
    [[nodiscard]] QList<ProductionRecipe>
    activeRecipesForItems(const QList<QString> &itemIds) const;
    [[nodiscard]] QSet<QString> stockTrackedItemIds(const QList<QString> &itemIds) const;
    // The given ids, in their order, that are live raw materials.
    [[nodiscard]] QList<QString> rawMaterialItemIds(const QList<QString> &itemIds) const;
    // Both of the above in one read, as a sale checks its lines.
    struct SoldItems
    {
        QList<QString> rawMaterials;
        QSet<QString> stockTracked;
    };
    [[nodiscard]] SoldItems soldItems(const QList<QString> &itemIds) const;
    [[nodiscard]] std::optional<Item> itemById(const QString &itemId) const;
    // Whether the item is a live material of an active recipe.
    [[nodiscard]] bool itemUsedAsActiveMaterial(const QString &itemId) const;
    // Whether some active recipe makes its item on sale.
    [[nodiscard]] bool hasActiveOnSaleRecipe() const;

    // Runs created within [start, end], both seconds included, of any status or mode.
    [[nodiscard]] qint64 sequenceToday(qint64 start, qint64 end) const;
    // "PRD-" + today's "yyMMdd" + today's run count plus one, at least three digits.
    [[nodiscard]] QString nextNumber() const;

    // Inserts the batch and its materials, applies the stock mutations and, when asked, sets the
    // output item's cost to unitCost, in one transaction; returns the new stock rows' ids in
    // mutation order. Throws AtomicInsufficientStockException, with nothing stored, when a strict
    // item is short.
    QList<qint64> completeProduction(const QList<ProductionMaterialsCompanion> &materials,
                                     const QString &outputItem, const ProductionsCompanion &batch,
                                     qint64 unitCost, const QList<AtomicStockMutation> &mutations,
                                     bool updateCost);
    // Voids a "Completed" batch: takes back its net stock per item, in the branch each movement
    // was booked to, and puts back the cost it set while no later run replaced it. Returns the
    // reversal's stock row ids in insertion order; none when the batch is missing or not
    // "Completed". Throws AtomicInsufficientStockException when the
    // reversal would overdraw an item (typically an output already sold) in its branch, or, for
    // movements without a branch, in any branch they count in; the batch stays "Completed".
    std::optional<QList<qint64>> voidProduction(qint64 at, const QString &productionId);
    [[nodiscard]] std::optional<Production> getProduction(const QString &productionId) const;
    // The newest ListLimit live batches, newest first.
    [[nodiscard]] QList<BatchListRow> productionList() const;

private:
    DatabaseContext &m_db;
};
