/*
 * Answers the stock screens from cloud rows, fetched through the read API as JSON and mapped to
 * the domain types. Balances come from two reads: the active items, and the live stock rows summed
 * per item id, which mapBalances then joins. Filtering by level needs those sums, so it happens
 * here after the join and not in the query. Movements and cards are single queries mapped row by
 * row. Nothing is cached, so each call reads again.
 */
#include "application/stock/data/stock_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/sync/sync_mappers.h"

#include <algorithm>

namespace {

const QString kItems = QString(Collection::Items);
const QString kStocks = QString(Collection::Stocks);
const QString kStockCards = QString(Collection::StockCards);

// The condition that leaves out soft-deleted rows; queries use it alone or joined with others
// under "_and".
Json live()
{
    return Json{{"is_deleted", {{"_neq", true}}}};
}

// The text form of a value: a text as it is, a number as written, anything else "".
QString textOf(const Json &value)
{
    if (value.is_string())
        return value.get<QString>();
    // An id sent as the number 7 becomes "7", so it can be compared with ids sent as text.
    if (value.is_number() || value.is_boolean())
        return QString::fromStdString(value.dump());
    return {};
}

// A row that is not an object, a missing key and a null all give an empty string, so mapping does
// not stop on an incomplete row.
QString textAt(const Json &row, const char *key)
{
    if (!row.is_object())
        return {};
    const auto value = row.find(key);
    return value == row.end() ? QString() : textOf(*value);
}

// Gives null for a missing key, which lets callers tell an absent value from an empty text; textAt
// cannot.
Json valueAt(const Json &row, const char *key)
{
    if (!row.is_object())
        return Json();
    const auto value = row.find(key);
    return value == row.end() ? Json() : *value;
}

// The object under key, or null when it is missing or not an object.
Json objectAt(const Json &row, const char *key)
{
    if (!row.is_object())
        return Json();
    const auto value = row.find(key);
    return value != row.end() && value->is_object() ? *value : Json();
}

QList<ItemBalance> mapBalances(const QList<Json> &items, const QHash<QString, qint64> &balances)
{
    QList<ItemBalance> out;
    out.reserve(items.size());
    for (const Json &item : items) {
        ItemBalance balance;
        balance.itemId = textAt(item, "id");
        balance.itemName = textAt(item, "name");
        balance.productName = textAt(objectAt(item, "product"), "name");
        // An item without stock rows is still listed, with a balance of 0.
        balance.balance = balances.value(balance.itemId, 0);
        out << balance;
    }
    return out;
}

// Plain character-code order; items of one product keep the order they came in.
void sortByProductName(QList<ItemBalance> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const ItemBalance &a, const ItemBalance &b) {
        return a.productName < b.productName;
    });
}

StockMovementRow movement(const Json &row)
{
    const Json item = objectAt(row, "item");
    const Json product = objectAt(item, "product");
    StockMovementRow out;
    out.type = textAt(row, "type");
    out.qty = SyncMappers::moneyToInt(valueAt(row, "qty"));
    out.stock = SyncMappers::moneyToInt(valueAt(row, "stock"));
    const QString createdAt = textAt(row, "created_at");
    out.createdAt =
        SyncMappers::isoToUnix(createdAt.isEmpty() ? std::nullopt : std::optional(createdAt));
    out.name = stockItemName(textAt(product, "name"), textAt(item, "name"));
    const Json note = valueAt(row, "note");
    // A null note stays unset, while an empty text is kept as an empty note.
    if (!note.is_null())
        out.note = textOf(note);
    return out;
}

StockCard stockCard(const Json &row)
{
    StockCard card;
    card.id = textAt(row, "id");
    card.number = textAt(row, "number");
    const Json title = valueAt(row, "title");
    if (!title.is_null())
        card.title = textOf(title);
    const Json createdAt = valueAt(row, "created_at");
    // A null or missing time leaves the field at its default instead of passing through the
    // converter.
    if (!createdAt.is_null()) {
        const QString text = textOf(createdAt);
        card.createdAt =
            SyncMappers::isoToUnix(text.isEmpty() ? std::nullopt : std::optional(text));
    }
    // The query asks for live cards only and does not fetch the flag, so it is set here.
    card.isDeleted = false;
    return card;
}

} // namespace

StockCloudRepository::StockCloudRepository(CloudReadApi &api)
    : m_api(api)
{}

QList<ItemBalance> StockCloudRepository::itemBalancesAll()
{
    const QList<Json> items = activeItems(std::nullopt);
    QList<ItemBalance> rows = mapBalances(items, balancesByItem());
    // The query already orders by product name, but the server's collation may differ from
    // character-code order, so the rows are sorted again.
    sortByProductName(rows);
    return rows;
}

QList<ItemBalance> StockCloudRepository::itemBalances(const StockFilter &filter, int offset,
                                                      const QString &search)
{
    const bool hasCategory = filter.categoryId && !filter.categoryId->isEmpty();
    // With no category and no level the page does not depend on the balances, so the server can
    // cut it and only one page of items is fetched.
    if (!hasCategory && filter.level == StockLevel::All) {
        const QList<Json> page = activeItems(std::nullopt, PageSize, offset, search);
        return mapBalances(page, balancesByItem());
    }

    // Limit -1 and offset 0 ask for the whole match. The caller's offset counts rows that are left
    // after narrowing, so it must not reach the server here.
    const QList<Json> items = activeItems(filter.categoryId, -1, 0, search);
    QList<ItemBalance> rows = mapBalances(items, balancesByItem());
    if (filter.level != StockLevel::All) {
        const StockBounds bounds = filter.bounds();
        // Both bounds are inclusive and either may be missing: with a minimum of 1 and a maximum
        // of 5, balances 1 and 5 stay while 0 and 6 go.
        rows.removeIf([&bounds](const ItemBalance &row) {
            return (bounds.min && row.balance < *bounds.min)
                   || (bounds.max && row.balance > *bounds.max);
        });
    }
    sortByProductName(rows);
    // An offset past the end gives an empty page, and the last page may be short: of 120 rows,
    // offset 100 returns 20.
    if (offset < 0 || offset >= rows.size())
        return {};
    return rows.mid(offset, PageSize);
}

StockSummary StockCloudRepository::summary(qint64 lowThreshold)
{
    StockSummary summary;
    for (const ItemBalance &row : itemBalancesAll()) {
        summary.total += row.balance;
        ++summary.items;
        // The threshold itself counts as low: with 5, balances of 5, 0 and -2 are all counted.
        if (row.balance <= lowThreshold)
            ++summary.low;
    }
    return summary;
}

QList<StockMovementRow> StockCloudRepository::allMovements(int offset)
{
    return movementPage(offset);
}

QList<StockMovementRow> StockCloudRepository::itemMovements(const QString &itemId, int offset)
{
    return movementPage(offset, Json{{"item", {{"_eq", itemId}}}});
}

QList<StockMovementRow> StockCloudRepository::movements(const QString &cardId, int offset)
{
    return movementPage(offset, Json{{"stock_card", {{"_eq", cardId}}}});
}

QList<StockCard> StockCloudRepository::stockCards()
{
    QList<StockCard> cards;
    for (const Json &row : m_api.list(kStockCards, QStringLiteral("id,number,title,created_at"),
                                      live(), QStringLiteral("-created_at"), -1))
        cards << stockCard(row);
    return cards;
}

QList<Json> StockCloudRepository::activeItems(const std::optional<QString> &categoryId, int limit,
                                              int offset, const QString &search)
{
    Json conditions = Json::array();
    conditions.push_back(live());
    conditions.push_back(Json{{"stock_enabled", {{"_eq", true}}}});
    // An empty category id means no category, the same test as in itemBalances; the two must
    // agree.
    if (categoryId && !categoryId->isEmpty())
        conditions.push_back(Json{{"product", {{"category", {{"_eq", *categoryId}}}}}});
    // A search of blanks alone adds no condition. Otherwise the text may match either the
    // product's name or the item's own, in any letter case.
    const QString text = search.trimmed();
    if (!text.isEmpty()) {
        conditions.push_back(
            Json{{"_or", Json::array({Json{{"product", {{"name", {{"_icontains", text}}}}}},
                                      Json{{"name", {{"_icontains", text}}}}})}});
    }
    return m_api.list(kItems, QStringLiteral("id,name,product.id,product.name"),
                      Json{{"_and", conditions}}, QStringLiteral("product.name"), limit, offset);
}

QHash<QString, qint64> StockCloudRepository::balancesByItem()
{
    QHash<QString, qint64> balances;
    // Reads the stock rows of all items, even when the caller shows one page.
    for (const Json &row : m_api.list(kStocks, QStringLiteral("qty,item.id"), live())) {
        const Json item = objectAt(row, "item");
        // The relation can arrive expanded, as an object with an id, or as the bare id; both lead
        // to the same key.
        const QString itemId = item.is_object() ? textAt(item, "id") : textAt(row, "item");
        if (itemId.isEmpty())
            continue;
        // Quantities are signed, so adding them gives the balance: 10 in and -3 out leave 7. The
        // first row of an item starts from 0.
        balances[itemId] += SyncMappers::moneyToInt(valueAt(row, "qty"));
    }
    return balances;
}

QList<StockMovementRow> StockCloudRepository::movementPage(int offset, const Json &extra)
{
    // The extra condition is joined to the live one and never replaces it, so a filter by item or
    // card still leaves deleted rows out.
    const Json filter = extra.is_null() ? live() : Json{{"_and", Json::array({live(), extra})}};
    QList<StockMovementRow> rows;
    for (const Json &row :
         m_api.list(kStocks,
                    QStringLiteral("type,qty,stock,created_at,note,item.id,item.name,"
                                   "item.product.name"),
                    filter, QStringLiteral("-created_at"), PageSize, offset))
        rows << movement(row);
    return rows;
}
