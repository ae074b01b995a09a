/*
 * Answers purchase reads by asking the cloud read API for named fields and turning the JSON rows
 * into the purchase structs. list and summary share one filter, so the count and total cover the
 * same purchases that the pages are cut from. getPurchase and lines ask by purchase id instead.
 * The small helpers above the methods settle what a missing field becomes, and the methods add
 * their own checks where "not set" must stay distinct from zero.
 */
#include "application/purchase/data/purchase_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_filters.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"
#include "data/sync/sync_mappers.h"
#include "application/purchase/data/purchase_repository.h"

namespace {

const QString kPurchase = QString(Collection::Purchase);

// The date range applies only when both ends are set; one end alone adds no condition. A search of
// blanks is trimmed to nothing and adds none either.
Json listFilter(const PurchaseFilter &filter)
{
    // Starting from an array with the live condition lets the others be appended and keeps "_and"
    // from ever being empty.
    Json all = Json::array({CloudFilters::live()});
    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        all.push_back(CloudFilters::anyContains(
            {QStringLiteral("supplier_name"), QStringLiteral("number")}, search));
    }
    if (filter.from && filter.to) {
        all.push_back({{"created_at",
                        {{"_between", Json::array({SyncMappers::unixToIso(*filter.from),
                                                   SyncMappers::unixToIso(*filter.to)})}}}});
    }
    return {{"_and", all}};
}

QString textOr(const Json &row, const char *key, const QString &fallback)
{
    return jsonTextOf(row, key).value_or(fallback);
}

// Also used for quantities. The key is looked for first, so a field the row lacks is never indexed
// and counts as 0.
qint64 moneyOf(const Json &row, const char *key)
{
    return row.contains(key) ? SyncMappers::moneyToInt(row[key]) : 0;
}

// The "name" of a related record, or "" when it is missing, not an object or has none.
QString relatedName(const Json &row, const char *key)
{
    // Tested from the outside in, so row[key] is read only once the key is known to exist. A
    // relation that arrives as a plain id, such as {"product": "p1"}, gives "".
    if (!row.is_object() || !row.contains(key) || !row[key].is_object())
        return {};
    return jsonTextOf(row[key], "name").value_or(QString());
}

} // namespace

// Only a reference is kept, so the API must outlive this object.
PurchaseCloudRepository::PurchaseCloudRepository(CloudReadApi &api)
    : m_api(api)
{}

// Shares its page size with the local repository, so an offset means the same in both: offset 100
// starts at the 101st newest purchase, the third page.
QList<PurchaseListItem> PurchaseCloudRepository::list(const PurchaseFilter &filter,
                                                      int offset) const
{
    QList<PurchaseListItem> items;
    for (const Json &row :
         m_api.list(kPurchase, QStringLiteral("id,number,supplier_name,status,total,created_at"),
                    listFilter(filter), QStringLiteral("-created_at"), PurchaseRepository::PageSize,
                    offset)) {
        items << PurchaseListItem{.id = textOr(row, "id", QString()),
                                  .number = textOr(row, "number", QStringLiteral("-")),
                                  .supplierName = textOr(row, "supplier_name", QStringLiteral("-")),
                                  .status = textOr(row, "status", QString()),
                                  .total = moneyOf(row, "total"),
                                  .createdAt =
                                      SyncMappers::isoToUnix(jsonTextOf(row, "created_at"))};
    }
    return items;
}

// Adds up the rows here, so its cost grows with the number of matches. A row without a total still
// counts and adds 0.
PurchaseListSummary PurchaseCloudRepository::summary(const PurchaseFilter &filter) const
{
    PurchaseListSummary summary;
    for (const Json &row : m_api.list(kPurchase, QStringLiteral("total"), listFilter(filter))) {
        ++summary.count;
        summary.total += moneyOf(row, "total");
    }
    return summary;
}

// Has no live condition, unlike the other reads: a deleted purchase is still answered, with
// isDeleted telling so.
std::optional<PurchaseRow> PurchaseCloudRepository::getPurchase(const QString &id) const
{
    const QList<Json> rows = m_api.list(
        kPurchase,
        QStringLiteral("id,number,supplier_name,supplier_phone,total,status,pay_from_account,"
                       "created_at,is_deleted,stock_adjustment,cost_adjustment"),
        {{"id", {{"_eq", id}}}}, {}, 1);
    if (rows.isEmpty())
        return std::nullopt;
    const Json &row = rows.first();
    PurchaseRow purchase;
    purchase.id = textOr(row, "id", QString());
    purchase.number = textOr(row, "number", QString());
    purchase.supplierName = textOr(row, "supplier_name", QString());
    purchase.supplierPhone = jsonTextOf(row, "supplier_phone");
    // An absent or null total leaves the field at its default instead of passing for a recorded
    // value.
    if (row.contains("total") && !row["total"].is_null())
        purchase.total = SyncMappers::moneyToInt(row["total"]);
    purchase.status = textOr(row, "status", QString());
    purchase.payFromAccount = jsonTextOf(row, "pay_from_account");
    purchase.createdAt = SyncMappers::isoToUnix(jsonTextOf(row, "created_at"));
    // A missing flag reaches boolOf as a JSON null, not as an error.
    purchase.isDeleted = SyncMappers::boolOf(row.value("is_deleted", Json()));
    purchase.stockAdjustment = SyncMappers::boolOf(row.value("stock_adjustment", Json()));
    purchase.costAdjustment = textOr(row, "cost_adjustment", QStringLiteral("Average"));
    return purchase;
}

QList<PurchaseLineDetail> PurchaseCloudRepository::lines(const QString &purchaseId) const
{
    const Json filter = {
        {"_and", Json::array({CloudFilters::live(), {{"purchase", {{"_eq", purchaseId}}}}})}};
    QList<PurchaseLineDetail> out;
    // The dotted fields arrive as nested objects under "unit", "product" and "item", which is why
    // they are read through relatedName or an object check.
    for (const Json &row :
         m_api.list(QString(Collection::PurchaseItems),
                    QStringLiteral("price,qty,base_qty,subtotal,unit.name,product.name,item.name"),
                    filter)) {
        PurchaseLineDetail line;
        line.name = purchaseLineName(relatedName(row, "product"), relatedName(row, "item"));
        line.qty = moneyOf(row, "qty");
        line.price = moneyOf(row, "price");
        line.subtotal = moneyOf(row, "subtotal");
        // unitName stays unset when the unit is absent or is not an object.
        if (row.contains("unit") && row["unit"].is_object())
            line.unitName = jsonTextOf(row["unit"], "name");
        // An unset base quantity stays unset, so that it is not mistaken for a quantity of 0.
        if (row.contains("base_qty") && !row["base_qty"].is_null())
            line.baseQty = SyncMappers::moneyToInt(row["base_qty"]);
        out << line;
    }
    return out;
}
