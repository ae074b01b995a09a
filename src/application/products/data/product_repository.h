#pragma once

#include "foundation/models/staff_role.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/production_tables.h"
#include "data/sync/sync_tables.h"
#include "data/sync/sync_write_operation.h"
#include "domain/products/product_models.h"
#include "application/products/data/product_partly_queued_exception.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ProductDao;
class SyncRecorder;

// A sellable item found by its barcode, with its product's name ("" when the product is gone).
struct SkuMatch
{
    Item item{};
    QString productName{};

    bool operator==(const SkuMatch &) const = default;
};

// Products, their items and extra units: the writes with their guards and sync entries, and
// the local reads. Ids handed in may be cloud ids; they are mapped to local ids first. Every
// refusal is an AppException with the user's text and writes nothing. Blocking.
class ProductRepository final
{
public:
    // recorder: none in lite.
    ProductRepository(ProductDao &dao, std::shared_ptr<SyncRecorder> recorder, StaffRole role);

    // Returns the new product's id. A failure while queueing is ProductPartlyQueuedException.
    QString create(const std::optional<QString> &categoryId, const std::optional<QString> &image,
                   const QList<ItemInput> &items, const QString &name, const QString &type,
                   const QList<ProductUnitInput> &units, const std::optional<QString> &unitId);
    // items and units are the complete sets the product keeps.
    void update(const std::optional<QString> &categoryId, const QString &productId,
                const std::optional<QString> &image, const QList<ItemInput> &items,
                const QString &name, const QString &type, const QList<ProductUnitInput> &units,
                const std::optional<QString> &unitId);
    void remove(const QString &productId);

    // One page of the local list; without stockKnown no stock figure counts. A row whose item
    // has a price or cost in branchPrices (by local item id) shows that one, as a sale charges.
    [[nodiscard]] QList<ProductListItem>
    list(const ProductFilter &filter, int limit, int offset = 0, bool stockKnown = true,
         const QHash<QString, BranchItemPrice> &branchPrices = {}) const;
    // Live items of the product, cheapest first.
    [[nodiscard]] QList<Item> itemsOf(const QString &productId, bool sellableOnly = false) const;
    // A live sellable item whose SKU is the trimmed text; none for a blank text.
    [[nodiscard]] std::optional<SkuMatch> findBySku(const QString &text) const;
    // Deleted or not.
    [[nodiscard]] std::optional<Product> getById(const QString &productId) const;
    [[nodiscard]] bool hasStockHistory(const QString &productId) const;
    [[nodiscard]] CategoryCounts categoryCounts() const;

private:
    // Adds one write to the records of a change.
    static void queue(QList<SyncWriteOperation> &records, const QString &collection,
                      const QString &localId, const QString &op,
                      const Json &payload = Json::object());
    // The deletes of recipe lines, recipes and items that go with their product or variant.
    static void queueRemovals(QList<SyncWriteOperation> &records,
                              const QList<ProductionRecipeItem> &components,
                              const QList<ProductionRecipe> &recipes, const QStringList &itemIds);
    // Hands a stored change's records to the recorder; nothing without one.
    void send(const QList<SyncWriteOperation> &records) const;

    ProductDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
    StaffRole m_role;
};
