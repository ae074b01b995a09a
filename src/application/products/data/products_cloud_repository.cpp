/*
 * Builds the product list and the product count from cloud rows, joining items, branch prices and
 * products in memory by id. list() fetches the items, lays the branch's prices over them, groups
 * them under their product while picking one representative and counting what is available, then
 * filters, sorts and pages the products. The small JSON readers turn loosely typed fields into one
 * form, so that ids from different collections compare as equal text. The two free functions build
 * lookup tables keyed by cloud id, which the caller passes to the constructor before list() can
 * fill in stock and local ids.
 */
#include "application/products/data/products_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_mappers.h"
#include "data/sync/sync_store.h"
#include "data/cloud_read/cloud_read_api.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// Shared by the reads of items, branch prices and products, so a row marked deleted drops out of
// the join on whichever side it stands.
const Json kLive = Json{{"is_deleted", {{"_neq", true}}}};

// An id sent as the number 7 and one sent as the text "7" both become "7" and so match as hash
// keys. Any other kind of value gives an empty text.
QString idText(const Json &value)
{
    if (value.is_string())
        return value.get<QString>();
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

// A relation comes as a plain id or as an object holding "id".
QString relationId(const Json &row, const char *key)
{
    const auto value = row.find(key);
    if (value == row.end() || value->is_null())
        return {};
    if (value->is_object())
        return value->contains("id") ? idText((*value)["id"]) : QString();
    return idText(*value);
}

// A missing, null or unknown role reads as sellable.
bool isRaw(const Json &item)
{
    const auto role = item.find("item_role");
    return role != item.end() && role->is_string() && role->get<QString>() == "raw_material";
}

// A missing or null flag means tracked; an item is untracked only when the flag is present and
// reads false.
bool tracksStock(const Json &item)
{
    const auto value = item.find("stock_enabled");
    return value == item.end() || value->is_null() || SyncMappers::boolOf(*value);
}

// Accepts a number or a numeric text: "12.5" gives 12.5, while "abc", null or a missing field
// gives 0.
double costOf(const Json &item)
{
    const auto value = item.find("cost");
    if (value == item.end())
        return 0;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double number = value->get<QString>().trimmed().toDouble(&ok);
        return ok ? number : 0;
    }
    return 0;
}

// A missing price counts as 0, so among items of the same role it wins as the cheapest in
// representsBetter().
qint64 priceOf(const Json &item)
{
    const auto value = item.find("price");
    return value == item.end() ? 0 : SyncMappers::moneyToInt(*value);
}

// Sellable first, then cheaper, then the smaller id.
bool representsBetter(const Json &a, const Json &b)
{
    const bool rawA = isRaw(a);
    const bool rawB = isRaw(b);
    if (rawA != rawB)
        return !rawA;
    const qint64 priceA = priceOf(a);
    const qint64 priceB = priceOf(b);
    if (priceA != priceB)
        return priceA < priceB;
    // The ids compare as text, so "10" comes before "9". What matters is a fixed winner, whatever
    // order the rows arrive in.
    return relationId(a, "id") < relationId(b, "id");
}

// The tally of one product's items during a list() call.
struct ProductItems
{
    // Points into list()'s own items, so that list must not be changed or detached while the
    // tallies are in use.
    const Json *representative = nullptr;
    qint64 count = 0;
    qint64 available = 0;
};

} // namespace

QHash<QString, qint64> cloudStockIndex(const SyncStore &store, const StockDao &stock)
{
    const QHash<QString, qint64> balances = stock.balancesByItem();
    QHash<QString, qint64> index;
    // A mapped item without a balance gets 0 and so counts as sold out, whereas an unmapped item
    // has no entry and counts as available in list().
    for (const IdPair &pair : store.allMappings(QString(Collection::Items)))
        index.insert(pair.cloudId, balances.value(pair.localId, 0));
    return index;
}

QHash<QString, QString> cloudProductLocalIds(const SyncStore &store)
{
    QHash<QString, QString> ids;
    for (const IdPair &pair : store.allMappings(QString(Collection::Products)))
        ids.insert(pair.cloudId, pair.localId);
    return ids;
}

// The reader is kept by reference and must outlive this object; the other arguments are held by
// value.
ProductsCloudRepository::ProductsCloudRepository(CloudReadApi &reader,
                                                 std::optional<QString> branchId, bool includeCost,
                                                 std::optional<QHash<QString, qint64>> stockIndex,
                                                 QHash<QString, QString> localIds)
    : m_reader(reader)
    , m_branchId(std::move(branchId))
    , m_includeCost(includeCost)
    , m_stockIndex(std::move(stockIndex))
    , m_localIds(std::move(localIds))
{}

QList<ProductListItem> ProductsCloudRepository::list(const ProductFilter &filter, int offset) const
{
    // Not const, because the branch's prices are written into these rows below. The cost field is
    // requested only when costs may be shown.
    QList<Json> items = m_reader.list(
        QString(Collection::Items),
        m_includeCost ? QStringLiteral("id,product.id,price,cost,item_role,stock_enabled")
                      : QStringLiteral("id,product.id,price,item_role,stock_enabled"),
        kLive);
    // The items' own prices where the branch's took their place.
    QHash<QString, qint64> ownPrices;
    if (m_branchId && !m_branchId->isEmpty()) {
        const QList<Json> prices = m_reader.list(
            QString(Collection::BranchItemPrice),
            m_includeCost ? QStringLiteral("item,price,cost") : QStringLiteral("item,price"),
            Json{{"_and", Json::array({Json{{"branch", {{"_eq", *m_branchId}}}}, kLive})}});
        QHash<QString, Json> priceByItem;
        for (const Json &price : prices) {
            const QString item = relationId(price, "item");
            if (!item.isEmpty())
                priceByItem.insert(item, price); // a later row of the same item wins
        }
        // Overwriting the rows before grouping lets the choice of representative go by the
        // branch's price instead of the item's own.
        for (Json &item : items) {
            const auto price = priceByItem.constFind(relationId(item, "id"));
            if (price == priceByItem.cend())
                continue;
            // A null branch price leaves the item's own price standing. Cost is judged separately,
            // so one branch row may replace either field or both.
            if (price->contains("price") && !(*price)["price"].is_null()) {
                // Has to read the price before the next line overwrites it.
                ownPrices.insert(relationId(item, "id"), priceOf(item));
                item["price"] = (*price)["price"];
            }
            if (m_includeCost && price->contains("cost") && !(*price)["cost"].is_null())
                item["cost"] = (*price)["cost"];
        }
    }
    // The filter covers the product itself only, so the category's deleted flag is fetched along
    // with it and checked when the row is built.
    const QList<Json> products = m_reader.list(
        QString(Collection::Products),
        QStringLiteral("id,name,type,image,category.id,category.name,category.is_deleted"), kLive);

    QHash<QString, ProductItems> byProduct;
    for (const Json &item : std::as_const(items)) {
        // Skipped items add nothing to the counts, so a product with raw materials alone gets no
        // entry and drops out of a sellable-only list.
        if (filter.sellableOnly && isRaw(item))
            continue;
        ProductItems &entry = byProduct[relationId(item, "product")];
        ++entry.count;
        // The default iterator is a mere placeholder; the next statement repeats both conditions
        // before it compares or reads it.
        const auto balance = m_stockIndex && tracksStock(item)
                                 ? m_stockIndex->constFind(relationId(item, "id"))
                                 : QHash<QString, qint64>::const_iterator();
        const bool indexed = m_stockIndex && tracksStock(item) && balance != m_stockIndex->cend();
        // An item whose balance is unknown or untracked counts as available. Three tracked items
        // with balances 0, 5 and no entry give count 3 and available 2.
        if (!indexed || *balance >= 1)
            ++entry.available;
        if (!entry.representative || representsBetter(item, *entry.representative))
            entry.representative = &item;
    }

    const QString search = filter.search.trimmed().toLower();
    QList<ProductListItem> rows;
    for (const Json &product : products) {
        const QString productId = relationId(product, "id");
        const auto entry = byProduct.constFind(productId);
        // A product none of whose items passed the loop above has nothing to show as price or
        // role, so it is left out.
        if (entry == byProduct.cend() || !entry->representative)
            continue;
        const QString categoryId = relationId(product, "category");
        if (filter.categoryId && !filter.categoryId->isEmpty() && categoryId != *filter.categoryId)
            continue;
        const QString name = product.contains("name") && product["name"].is_string()
                                 ? product["name"].get<QString>()
                                 : QString();
        if (!search.isEmpty() && !name.toLower().contains(search))
            continue;
        if (filter.inStockOnly && entry->available == 0)
            continue;

        const Json &item = *entry->representative;
        ProductListItem row;
        row.id = productId;
        if (const auto local = m_localIds.constFind(productId); local != m_localIds.cend())
            row.localId = *local;
        row.name = name;
        row.price = priceOf(item);
        // Set only when the branch really changes the figure: own 10000 and branch 12000 give
        // price 12000 and ownPrice 10000, while equal prices leave it unset.
        if (const auto own = ownPrices.constFind(relationId(item, "id"));
            own != ownPrices.cend() && *own != row.price)
            row.ownPrice = *own;
        row.cost = m_includeCost ? costOf(item) : 0;
        row.stockEnabled = tracksStock(item);
        row.role = isRaw(item) ? ItemRole::RawMaterial : ItemRole::Sellable;
        if (product.contains("type") && product["type"].is_string())
            row.type = product["type"].get<QString>();
        // A deleted category only loses its name here; the category filter above still matches by
        // its id.
        const Json category = product.value("category", Json());
        if (category.is_object() && !SyncMappers::boolOf(category.value("is_deleted", Json()))
            && category.contains("name") && category["name"].is_string())
            row.categoryName = category["name"].get<QString>();
        const QString image = relationId(product, "image");
        if (!image.isEmpty())
            row.image = image;
        row.variantCount = entry->count;
        row.soldOut = entry->available == 0;
        // The stock shown is the representative's alone, while soldOut looks at all counted items.
        // A representative with balance 0 can therefore stand in a row that is not sold out.
        if (m_stockIndex && row.stockEnabled) {
            const auto balance = m_stockIndex->constFind(relationId(item, "id"));
            if (balance != m_stockIndex->cend())
                row.stock = *balance;
        }
        rows.append(row);
    }
    // Character-code order of the lower-cased names.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProductListItem &a, const ProductListItem &b) {
                         // Products with equal names keep the order the cloud sent, so pages cut
                         // from the same answers neither repeat nor skip a row.
                         return a.name.toLower() < b.name.toLower();
                     });
    // With 120 rows, offsets 0, 50 and 100 give 50, 50 and 20 rows, and 150 gives an empty page.
    if (offset >= rows.size())
        return {};
    return rows.mid(offset, PageSize);
}

// Counts the products that have at least one live item, raw materials included, and fills in the
// total only.
CategoryCounts ProductsCloudRepository::categoryCounts() const
{
    const QList<Json> items = m_reader.list(
        QString(Collection::Items),
        m_includeCost ? QStringLiteral("id,product.id,price,cost,item_role,stock_enabled")
                      : QStringLiteral("id,product.id,price,item_role,stock_enabled"),
        kLive);
    const QList<Json> products = m_reader.list(
        QString(Collection::Products),
        QStringLiteral("id,name,type,image,category.id,category.name,category.is_deleted"), kLive);
    // A set, so that a product with several items is counted once.
    QSet<QString> withItems;
    for (const Json &item : items)
        withItems.insert(relationId(item, "product"));
    CategoryCounts counts;
    for (const Json &product : products) {
        if (withItems.contains(relationId(product, "id")))
            ++counts.total;
    }
    return counts;
}
