/*
 * Writes products with their items and extra units, turns each write into records for the sync
 * queue, and serves the local reads. The writes share one path: refuse the cashier, run the
 * guards, store the rows and build the records inside one WriteSupport::storeWith call, then pass
 * the records to send. update and remove look up what will be deleted before they store, because
 * the delete records are built only after the tables have changed. Parents are queued before
 * children when created, and children before parents when removed.
 */
#include "application/products/data/product_repository.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "foundation/utils/validators.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/unit_dao.h"
#include "data/sync/sync_recorder.h"
#include "application/common/data/write_support.h"

#include <QRegularExpression>
#include <QSet>

#include <exception>
#include <utility>

namespace {

const QString kProducts = QString(Collection::Products);
const QString kItems = QString(Collection::Items);
const QString kConversions = QString(Collection::ProductUnitConversions);
const QString kCreate = QStringLiteral("create");
const QString kUpdate = QStringLiteral("update");
const QString kDelete = QStringLiteral("delete");

// The refusals are shown to the user as they stand and are thrown before a row is written.
const QString kBaseUnitLocked =
    QStringLiteral("Satuan utama tidak dapat diubah setelah ada riwayat stok.");
const QString kProducedItemAsMaterial =
    QStringLiteral("Item hasil produksi tidak dapat diubah menjadi bahan baku.");
const QString kMaterialAsSellable =
    QStringLiteral("Item masih digunakan pada BOM dan harus tetap berjenis Bahan Baku.");
const QString kVariantStillMaterial =
    QStringLiteral("Varian tidak dapat dihapus karena masih digunakan sebagai bahan baku pada "
                   "resep produksi lain.");
const QString kProductStillMaterial =
    QStringLiteral("Produk tidak dapat dihapus karena masih digunakan sebagai bahan baku pada "
                   "resep produksi lain.");

// The cloud keeps a name or code of at most 255 characters; a longer one stored here would be
// refused when it is sent, long after the save.
void refuseOverlongTexts(const QString &name, const QList<ItemInput> &items)
{
    // Only the first refusal is kept, so the user reads one message: the product name is checked
    // first, then each item's name before its SKU.
    std::optional<QString> refusal = Validators::shortText(name, QStringLiteral("Nama produk"));
    for (const ItemInput &item : items) {
        if (!refusal)
            refusal = Validators::shortText(item.name, QStringLiteral("Nama varian"));
        if (!refusal)
            refusal = Validators::shortText(item.sku, QStringLiteral("SKU"));
    }
    if (refusal)
        throw AppException(*refusal);
}

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    // A text that is present but empty counts as absent, which leaves the callers one case to
    // test.
    return text && !text->isEmpty() ? text : std::nullopt;
}

// A file id of the cloud file store goes as "image"; picture data is uploaded by the sync engine
// from "_image_b64"; no picture adds nothing.
void addImageEntry(Json &payload, const std::optional<QString> &image)
{
    // Anchored at both ends, so picture data that merely contains such an id still goes as
    // "_image_b64". Being static, the pattern is built once and not for every save.
    static const QRegularExpression fileId(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (!nonEmpty(image))
        return;
    payload[fileId.match(*image).hasMatch() ? "image" : "_image_b64"] = *image;
}

// An item as it is stored: a raw material is never priced and always counted.
struct BuiltItem
{
    QString id;
    // Tells update whether to queue the item as a create or an update; create sets it for every
    // item, even one that came with an id.
    bool isNew = true;
    ItemInput input;

    [[nodiscard]] bool isRaw() const { return input.role == ItemRole::RawMaterial; }
    // The row and the payload both read the price here, so the local table and the cloud get the
    // same figure. A raw material entered at 5000 is stored and sent as 0, while its cost is kept.
    [[nodiscard]] qint64 price() const { return isRaw() ? 0 : input.price; }
    [[nodiscard]] bool stockEnabled() const { return isRaw() || input.stockEnabled; }

    [[nodiscard]] ItemsCompanion row(const QString &productId, const QString &type) const
    {
        ItemsCompanion item;
        item.id = id;
        item.product = productId;
        item.type = type;
        item.name = input.name;
        item.price = price();
        item.cost = input.cost;
        // An empty SKU is treated as none both here and in the payload, so the two sides do not
        // differ.
        item.sku = nonEmpty(input.sku);
        item.itemRole = itemRoleText(input.role);
        item.stockEnabled = stockEnabled();
        return item;
    }

    // With create set, the payload also names the row, its product and its live state. An update
    // leaves these out, since the record itself already carries the local id and an item does not
    // move to another product.
    [[nodiscard]] Json payload(bool create, const QString &productId, const QString &type) const
    {
        Json payload = Json::object();
        if (create) {
            payload["local_id"] = id;
            payload["product"] = productId;
        }
        payload["name"] = input.name;
        payload["type"] = type;
        payload["price"] = price();
        payload["cost"] = input.cost;
        payload["sku"] = WriteSupport::nullable(nonEmpty(input.sku));
        payload["item_role"] = itemRoleText(input.role);
        payload["stock_enabled"] = stockEnabled();
        if (create)
            payload["is_deleted"] = false;
        return payload;
    }
};

// An extra unit of the product as it is stored, built on the same plan as BuiltItem: one id and
// one input feed both the row and the payload.
struct BuiltConversion
{
    QString id;
    bool isNew = true;
    ProductUnitInput input;

    [[nodiscard]] ProductUnitConversionsCompanion row(const QString &productId) const
    {
        ProductUnitConversionsCompanion conversion;
        conversion.id = id;
        conversion.product = productId;
        conversion.unit = input.unitId;
        conversion.factor = input.factor;
        return conversion;
    }

    [[nodiscard]] Json payload(bool create, const QString &productId) const
    {
        Json payload = Json::object();
        if (create) {
            payload["local_id"] = id;
            payload["product"] = productId;
        }
        payload["unit"] = input.unitId;
        payload["factor"] = input.factor;
        if (create)
            payload["is_deleted"] = false;
        return payload;
    }
};

// An AppException has a text meant for the user; any other exception gives its what(), read as
// UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->userText();
    return QString::fromUtf8(error.what());
}

} // namespace

// The DAO is held by reference and has to outlive this object, while the recorder is shared and
// may be null. The role is fixed here, so another role needs another repository.
ProductRepository::ProductRepository(ProductDao &dao, std::shared_ptr<SyncRecorder> recorder,
                                     StaffRole role)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
    , m_role(role)
{}

QString ProductRepository::create(const std::optional<QString> &categoryId,
                                  const std::optional<QString> &image,
                                  const QList<ItemInput> &items, const QString &name,
                                  const QString &type, const QList<ProductUnitInput> &units,
                                  const std::optional<QString> &unitId)
{
    // Comes first, so a refused role causes no lookup and no write.
    WriteSupport::refuseCashier(m_role);
    refuseOverlongTexts(name, items);
    // Made before anything is stored, because the item rows, the conversion rows and all the
    // records have to name the same product id.
    const QString productId = IdGen::v4();

    ProductsCompanion product;
    product.id = productId;
    product.name = name;
    product.category = categoryId;
    product.type = type;
    product.image = nonEmpty(image);
    product.unit = unitId;

    QList<BuiltItem> builtItems;
    QList<ItemsCompanion> itemRows;
    for (const ItemInput &input : items) {
        // An id given by the form is kept, otherwise one is made. The row is taken from the stored
        // BuiltItem, and the record is later built from that same entry, so both carry one id.
        builtItems.append({input.id.value_or(IdGen::v4()), true, input});
        itemRows.append(builtItems.last().row(productId, type));
    }
    QList<BuiltConversion> builtConversions;
    QList<ProductUnitConversionsCompanion> conversionRows;
    for (const ProductUnitInput &input : units) {
        builtConversions.append({input.id.value_or(IdGen::v4()), true, input});
        conversionRows.append(builtConversions.last().row(productId));
    }
    // The lambda writes the rows first and then returns the records that describe them. They are
    // not sent from in here; that waits until storeWith has returned.
    const QList<SyncWriteOperation> records = WriteSupport::storeWith(m_recorder.get(), [&] {
        m_dao.createProductWithItems(product, itemRows, conversionRows);
        QList<SyncWriteOperation> made;
        Json payload = Json::object();
        payload["local_id"] = productId;
        payload["name"] = name;
        payload["category"] = WriteSupport::nullable(categoryId);
        payload["type"] = type;
        payload["unit"] = WriteSupport::nullable(unitId);
        payload["is_deleted"] = false;
        addImageEntry(payload, image);
        // The product goes ahead of its items and conversions, whose payloads refer to it by id.
        queue(made, kProducts, productId, kCreate, payload);
        for (const BuiltItem &item : builtItems)
            queue(made, kItems, item.id, kCreate, item.payload(true, productId, type));
        for (const BuiltConversion &conversion : builtConversions)
            queue(made, kConversions, conversion.id, kCreate, conversion.payload(true, productId));
        return made;
    });
    // Only the sending is guarded. An exception out of storeWith passes through unchanged, and the
    // caller then gets no product id to go on with.
    try {
        send(records);
    } catch (const std::exception &error) {
        // The rows exist now: sending the inserts again would clash with their ids.
        throw ProductPartlyQueuedException(productId, errorText(error));
    }
    return productId;
}

void ProductRepository::update(const std::optional<QString> &categoryId,
                               const QString &givenProductId, const std::optional<QString> &image,
                               const QList<ItemInput> &items, const QString &name,
                               const QString &type, const QList<ProductUnitInput> &units,
                               const std::optional<QString> &unitId)
{
    WriteSupport::refuseCashier(m_role);
    refuseOverlongTexts(name, items);
    // Mapped before any other lookup, because the DAO calls below all work with local ids.
    const QString productId = WriteSupport::localId(m_recorder.get(), kProducts, givenProductId);

    // A product without a unit counts in the fallback unit, and so does a form that gives none.
    const std::optional<Product> stored = m_dao.getById(productId);
    const QString fallback(UnitDao::kFallbackUnit);
    const QString currentUnit = stored && nonEmpty(stored->unit) ? *stored->unit : fallback;
    const QString givenUnit = nonEmpty(unitId).value_or(fallback);
    // A product stored without a unit and a form that names the fallback unit compare equal, so
    // the save goes on. A product stored in another unit whose form gives none counts as a change
    // and is refused once it has stock history. The history is queried only when the units differ.
    if (currentUnit != givenUnit && m_dao.hasStockHistory(productId))
        throw AppException(kBaseUnitLocked);

    QList<BuiltItem> builtItems;
    QStringList keptItemIds;
    for (const ItemInput &input : items) {
        // An item without an id is new. It skips the recipe checks, since no recipe can refer to
        // an id made just now, and it does not belong in keptItemIds.
        if (!input.id) {
            builtItems.append({IdGen::v4(), true, input});
            continue;
        }
        // keptItemIds has to hold local ids, as it is compared with the stored items below; a
        // cloud id left unmapped would make a kept item look removed.
        const QString id = WriteSupport::localId(m_recorder.get(), kItems, *input.id);
        // The submitted role decides, changed or not.
        if (input.role == ItemRole::RawMaterial && m_dao.itemHasActiveRecipe(id))
            throw AppException(kProducedItemAsMaterial);
        if (input.role == ItemRole::Sellable && m_dao.itemUsedAsActiveMaterial(id))
            throw AppException(kMaterialAsSellable);
        builtItems.append({id, false, input});
        keptItemIds << id;
    }

    // Whatever is stored but was not submitted is to go: with A, B and C stored and A, C and a new
    // item submitted, only B is removed. The stored items are read before the new ones are
    // written, so those cannot turn up here.
    QStringList removedItemIds;
    for (const Item &item : m_dao.itemsOfProduct(productId)) {
        if (!keptItemIds.contains(item.id))
            removedItemIds << item.id;
    }
    // The removed ids are passed together and not one by one, so that a use within the removed set
    // can be told from a use outside it.
    if (!removedItemIds.isEmpty() && m_dao.materialUsedOutsideRemovedItems(removedItemIds))
        throw AppException(kVariantStillMaterial);
    // Fetched now because the delete records for these recipes and their lines are built after
    // updateProductWithItems has run.
    const QList<ProductionRecipe> removedRecipes = m_dao.productionRecipesOfItems(removedItemIds);
    QStringList removedRecipeIds;
    for (const ProductionRecipe &recipe : removedRecipes)
        removedRecipeIds << recipe.id;
    const QList<ProductionRecipeItem> removedComponents =
        m_dao.productionComponentsOfRecipes(removedRecipeIds);

    QList<BuiltConversion> builtConversions;
    QStringList keptConversionIds;
    for (const ProductUnitInput &input : units) {
        if (!input.id) {
            builtConversions.append({IdGen::v4(), true, input});
            continue;
        }
        builtConversions.append(
            {WriteSupport::localId(m_recorder.get(), kConversions, *input.id), false, input});
        keptConversionIds << builtConversions.last().id;
    }
    // The same comparison as for the items: a stored conversion that the form did not hand back is
    // deleted. An empty units list therefore removes all of them.
    QStringList removedConversionIds;
    for (const ProductUnitConversion &conversion : m_dao.unitConversionsOf(productId)) {
        if (!keptConversionIds.contains(conversion.id))
            removedConversionIds << conversion.id;
    }

    ProductsCompanion product;
    product.id = productId;
    product.name = name;
    product.category = categoryId;
    product.type = type;
    product.image = nonEmpty(image);
    // Stored as the form gave it, none included; the fallback unit served only the comparison
    // above.
    product.unit = unitId;
    QList<ItemsCompanion> itemRows;
    for (const BuiltItem &item : builtItems)
        itemRows.append(item.row(productId, type));
    QList<ProductUnitConversionsCompanion> conversionRows;
    for (const BuiltConversion &conversion : builtConversions) {
        conversionRows.append(conversion.row(productId));
        // row() leaves this field unset. An update states it, so that a submitted conversion is
        // written as live whatever its stored row said.
        conversionRows.last().isDeleted = false;
    }
    // The argument is evaluated before send is entered, so nothing is queued when the store
    // throws. Unlike in create, an exception from send reaches the caller as it is.
    send(WriteSupport::storeWith(m_recorder.get(), [&] {
        m_dao.updateProductWithItems(product, itemRows, conversionRows, keptItemIds,
                                     keptConversionIds);
        QList<SyncWriteOperation> made;
        Json payload = Json::object();
        payload["name"] = name;
        payload["category"] = WriteSupport::nullable(categoryId);
        payload["type"] = type;
        payload["unit"] = WriteSupport::nullable(unitId);
        // Together with the check below there are three outcomes: a picture is sent, a null is
        // sent when the stored product had one and the form has none, or the payload has no
        // picture entry at all. stored was read before the rows changed, so it still shows the old
        // picture.
        addImageEntry(payload, image);
        // Without this the cloud keeps the old picture and mirrors it back.
        if (!nonEmpty(image) && stored && nonEmpty(stored->image))
            payload["image"] = nullptr;
        queue(made, kProducts, productId, kUpdate, payload);
        for (const BuiltItem &item : builtItems)
            queue(made, kItems, item.id, item.isNew ? kCreate : kUpdate,
                  item.payload(item.isNew, productId, type));
        // The deletes for removed variants cover their recipes too, which would otherwise stay in
        // the cloud without the item they produce.
        queueRemovals(made, removedComponents, removedRecipes, removedItemIds);
        for (const BuiltConversion &conversion : builtConversions)
            queue(made, kConversions, conversion.id, conversion.isNew ? kCreate : kUpdate,
                  conversion.payload(conversion.isNew, productId));
        for (const QString &id : removedConversionIds)
            queue(made, kConversions, id, kDelete);
        return made;
    }));
}

void ProductRepository::remove(const QString &givenProductId)
{
    WriteSupport::refuseCashier(m_role);
    const QString productId = WriteSupport::localId(m_recorder.get(), kProducts, givenProductId);
    // All live items count as removed here, so the guard that update applies to dropped variants
    // is applied to the whole product.
    QStringList itemIds;
    for (const Item &item : m_dao.itemsOfProduct(productId))
        itemIds << item.id;
    // Recipes among the product's own items go with it.
    if (!itemIds.isEmpty() && m_dao.materialUsedOutsideRemovedItems(itemIds))
        throw AppException(kProductStillMaterial);

    const QList<ProductionRecipe> recipes = m_dao.productionRecipesOfItems(itemIds);
    QStringList recipeIds;
    for (const ProductionRecipe &recipe : recipes)
        recipeIds << recipe.id;
    const QList<ProductionRecipeItem> components = m_dao.productionComponentsOfRecipes(recipeIds);
    // Like the recipes and their lines, the conversions are read before the cascade below marks
    // the product's rows as deleted.
    const QList<ProductUnitConversion> conversions = m_dao.unitConversionsOf(productId);

    send(WriteSupport::storeWith(m_recorder.get(), [&] {
        m_dao.softDeleteProductCascade(productId);
        QList<SyncWriteOperation> made;
        queueRemovals(made, components, recipes, itemIds);
        for (const ProductUnitConversion &conversion : conversions)
            queue(made, kConversions, conversion.id, kDelete);
        // Queued last, after everything that refers to the product, which is the reverse of the
        // order in create.
        queue(made, kProducts, productId, kDelete);
        return made;
    }));
}

QList<ProductListItem>
ProductRepository::list(const ProductFilter &filter, int limit, int offset, bool stockKnown,
                        const QHash<QString, BranchItemPrice> &branchPrices) const
{
    ProductListFilter query;
    query.categoryId = filter.categoryId;
    query.search = filter.search;
    // With unknown stock the filter is switched off, since figures that do not count could
    // otherwise hide products.
    query.inStockOnly = filter.inStockOnly && stockKnown;
    query.sellableOnly = filter.sellableOnly;
    QList<ProductListItem> items;
    for (const ProductListRow &row : m_dao.productListRows(query, limit, offset)) {
        ProductListItem item;
        item.id = row.productId;
        item.name = row.productName;
        // A mirrored item without a price shows as free rather than hiding the product.
        item.price = row.price.value_or(0);
        item.stockEnabled = row.itemStockEnabled;
        // Without known stock no product is marked sold out, whatever count the row holds.
        item.soldOut = stockKnown && row.availableCount == 0;
        item.type = row.productType;
        item.categoryName = row.categoryName;
        item.image = row.productImage;
        item.role = itemRoleFromText(row.itemRole);
        item.cost = row.itemCost.value_or(0);
        // Price and cost are taken over independently. An item at 10000 with a branch price of
        // 12000 shows 12000 and keeps 10000 as ownPrice; with a branch price of 10000 ownPrice is
        // not set. A branch entry that lacks a price or a cost leaves the item's own figure in
        // place.
        if (const auto branch = branchPrices.constFind(row.firstItemId);
            branch != branchPrices.cend()) {
            if (branch->price && *branch->price != item.price) {
                // Has to be saved before the next line overwrites the price.
                item.ownPrice = item.price;
                item.price = *branch->price;
            }
            item.cost = branch->cost.value_or(item.cost);
        }
        item.variantCount = row.variantCount;
        // Left unset when the stock is unknown or the item is not counted, so that it cannot be
        // mistaken for a real figure.
        if (stockKnown && row.itemStockEnabled)
            item.stock = row.itemStock;
        items.append(item);
    }
    return items;
}

QList<Item> ProductRepository::itemsOf(const QString &productId, bool sellableOnly) const
{
    return m_dao.itemsOfProduct(WriteSupport::localId(m_recorder.get(), kProducts, productId),
                                sellableOnly);
}

std::optional<SkuMatch> ProductRepository::findBySku(const QString &text) const
{
    const QString sku = text.trimmed();
    // A blank scan ends here and never reaches the SKU lookup.
    if (sku.isEmpty())
        return std::nullopt;
    const std::optional<Item> item = m_dao.itemBySku(sku);
    if (!item)
        return std::nullopt;
    // The item already holds a local product id, so the DAO is asked directly and not through
    // getById, which would map it first.
    const std::optional<Product> product = m_dao.getById(item->product);
    return SkuMatch{*item, product ? product->name : QString()};
}

std::optional<Product> ProductRepository::getById(const QString &productId) const
{
    return m_dao.getById(WriteSupport::localId(m_recorder.get(), kProducts, productId));
}

bool ProductRepository::hasStockHistory(const QString &productId) const
{
    return m_dao.hasStockHistory(WriteSupport::localId(m_recorder.get(), kProducts, productId));
}

CategoryCounts ProductRepository::categoryCounts() const
{
    CategoryCounts counts;
    // The total is the sum over the rows: counts of 3, 5 and 2 add 10.
    for (const CategoryProductCount &count : m_dao.categoryProductCounts())
        counts.total += count.cnt;
    return counts;
}

// Only collects; nothing reaches the recorder before send. Deletes leave the payload at its
// default, an empty object, because the collection and the local id are enough to name the row.
void ProductRepository::queue(QList<SyncWriteOperation> &records, const QString &collection,
                              const QString &localId, const QString &op, const Json &payload)
{
    records.append({collection, op, localId, payload, std::nullopt});
}

void ProductRepository::queueRemovals(QList<SyncWriteOperation> &records,
                                      const QList<ProductionRecipeItem> &components,
                                      const QList<ProductionRecipe> &recipes,
                                      const QStringList &itemIds)
{
    // Goes from the inside out, lines before recipes and recipes before items, so that no delete
    // follows that of a row it refers to. Empty lists add nothing.
    for (const ProductionRecipeItem &component : components)
        queue(records, QString(Collection::ProductionRecipeItems), component.id, kDelete);
    for (const ProductionRecipe &recipe : recipes)
        queue(records, QString(Collection::ProductionRecipes), recipe.id, kDelete);
    for (const QString &id : itemIds)
        queue(records, kItems, id, kDelete);
}

void ProductRepository::send(const QList<SyncWriteOperation> &records) const
{
    // The whole change is handed over as one list, in the order in which it was built.
    if (m_recorder && !records.isEmpty())
        m_recorder->enqueueAll(records);
}
