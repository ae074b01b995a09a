/*
 * Serves the self-order inbox: it reads a branch's orders and their lines from the cloud, sends
 * the cashier's decision to the review service, and compares an order with the current catalogue.
 * The inbox joins two order reads with batched line reads, grouping the lines by order id before
 * itemOf builds each entry. Approve and reject both go through review, which signals a change of
 * orders after the service has answered. The conflict check runs its three cloud reads in parallel
 * and compares only when all have ended.
 */
#include "application/self_order/data/self_order_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_filters.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"
#include "data/sync/remote/cloud_row.h"
#include "data/sync/sync_mappers.h"
#include "application/self_order/data/self_order_values.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

namespace {

const QString kOrderFields = QStringLiteral(
    "id,number,status,total,dining_table.id,dining_table.name,self_order_customer_name,"
    "self_order_customer_phone,self_order_customer_email,note,incoming_at,created_at,"
    "self_order_rejection_reason,self_order_payment_mode,self_order_payment_status");
const QString kLineFields =
    QStringLiteral("id,orders,item.id,item.name,product.name,price,qty,subtotal,note");
const QString kNewestFirst = QStringLiteral("-incoming_at,-created_at");
constexpr qsizetype kIdsPerRead = 100;

Json idsOf(const QStringList &ids)
{
    Json array = Json::array();
    for (const QString &id : ids)
        array.push_back(id);
    return array;
}

Json allOf(std::initializer_list<Json> conditions)
{
    Json all = Json::array();
    for (const Json &condition : conditions)
        all.push_back(condition);
    return {{"_and", all}};
}

// The status comes as a whole operator object, so the same filter serves one status with _eq and
// several with _in.
Json selfOrdersOf(const QString &branch, const Json &status)
{
    return allOf({{{"branch", {{"_eq", branch}}}},
                  {{"source", {{"_eq", "SelfOrder"}}}},
                  {{"status", status}},
                  CloudFilters::live()});
}

// When the order came in, for the newest-first merge: "incoming_at", else "created_at".
QDateTime arrivalOf(const SelfOrderInboxItem &item)
{
    // An order without either time yields an invalid date, which Qt orders before every valid one,
    // so it lands at the end of the newest-first list.
    return item.incomingAt.value_or(QDateTime());
}

// A whole quantity is shown without decimals, others with two: 2.0 gives "2" and 1.5 gives "1.50".
QString plainQuantity(double qty)
{
    if (qty == std::floor(qty))
        return QString::number(qint64(qty));
    return QString::number(qty, 'f', 2);
}

// Accepts true, 1 and "1"; with another value the item counts as untracked and conflicts skips its
// stock test.
bool stockTracked(const Json &item)
{
    const Json &value = CloudRow::field(item, "stock_enabled");
    return value == Json(true) || value == Json(1) || value == Json("1");
}

} // namespace

SelfOrderInboxUnavailableException::SelfOrderInboxUnavailableException()
    : AppException(QStringLiteral("Inbox pesanan memerlukan koneksi internet. Sambungkan "
                                  "perangkat lalu coba lagi."))
{}

SelfOrderRepository::SelfOrderRepository(std::shared_ptr<CloudReadApi> api,
                                         SelfOrderServiceClient service,
                                         std::function<void()> bumpOrders)
    : m_api(std::move(api))
    , m_service(std::move(service))
    , m_bumpOrders(std::move(bumpOrders))
{}

// Returns the line together with the id of its order, which inbox uses as the grouping key. A row
// lacking either the order or the item id gives none and is left out.
std::optional<std::pair<QString, SelfOrderLine>> SelfOrderRepository::lineOf(const Json &row)
{
    const std::optional<QString> order = SelfOrderValues::id(CloudRow::field(row, "orders"));
    const std::optional<QString> item = SelfOrderValues::id(CloudRow::field(row, "item"));
    if (!order || !item)
        return std::nullopt;
    SelfOrderLine line;
    line.itemId = *item;
    line.name = SelfOrderValues::lineName(row);
    line.qty = SelfOrderValues::quantity(CloudRow::field(row, "qty"));
    line.price = SelfOrderValues::money(CloudRow::field(row, "price"));
    line.subtotal = SelfOrderValues::money(CloudRow::field(row, "subtotal"));
    line.note = CloudRow::text(row, "note");
    return std::make_pair(*order, line);
}

// Fields the cloud does not deliver keep the defaults of SelfOrderInboxItem, so an order without a
// number shows "-".
SelfOrderInboxItem SelfOrderRepository::itemOf(const Json &order, QList<SelfOrderLine> lines)
{
    SelfOrderInboxItem item;
    item.id = CloudRow::textOrEmpty(order, "id");
    if (const std::optional<QString> number = CloudRow::text(order, "number"))
        item.number = *number;
    if (const std::optional<QString> status = CloudRow::text(order, "status"))
        item.status = *status;
    item.total = SelfOrderValues::money(CloudRow::field(order, "total"));
    if (const std::optional<QString> table = SelfOrderValues::nestedName(order, "dining_table"))
        item.tableName = *table;
    const std::optional<QString> customer = CloudRow::text(order, "self_order_customer_name");
    // A name of spaces alone counts as missing and keeps the default customer name.
    if (customer && !customer->trimmed().isEmpty())
        item.customerName = *customer;
    item.customerPhone = CloudRow::text(order, "self_order_customer_phone");
    item.customerEmail = CloudRow::text(order, "self_order_customer_email");
    item.note = CloudRow::text(order, "note");
    item.rejectionReason = CloudRow::text(order, "self_order_rejection_reason");
    item.incomingAt = SelfOrderValues::isoTime(CloudRow::field(order, "incoming_at"));
    // The fallback is stored in the same field, so the time an entry carries is also the one it is
    // sorted by.
    if (!item.incomingAt)
        item.incomingAt = SelfOrderValues::isoTime(CloudRow::field(order, "created_at"));
    item.lines = std::move(lines);
    return item;
}

QList<SelfOrderInboxItem> SelfOrderRepository::inbox(const QString &branch) const
{
    const QString orders = QString(Collection::Orders);
    // Waiting orders are never capped, so an old one cannot drop out of the inbox and its count.
    QList<Json> rows = m_api->list(orders, kOrderFields,
                                   selfOrdersOf(branch, {{"_eq", "Incoming"}}), kNewestFirst, -1);
    // Decided orders pile up over time, so unlike the waiting ones they are limited, to the newest
    // decidedLimit.
    rows << m_api->list(orders, kOrderFields,
                        selfOrdersOf(branch, {{"_in", Json::array({"Saved", "Void"})}}),
                        kNewestFirst, decidedLimit);
    if (rows.isEmpty())
        return {};

    QStringList ids;
    for (const Json &row : rows)
        ids << CloudRow::textOrEmpty(row, "id");
    QHash<QString, QList<SelfOrderLine>> linesByOrder;
    // The ids are split to keep each filter bounded: 250 orders take three reads, of 100, 100 and
    // 50 ids.
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerRead) {
        const Json filter = allOf(
            {{{"orders", {{"_in", idsOf(ids.mid(from, kIdsPerRead))}}}}, CloudFilters::live()});
        for (const Json &row : m_api->list(QString(Collection::OrderItems), kLineFields, filter,
                                           QStringLiteral("date_created"), -1)) {
            // Appending keeps the order of the read, so an order's lines stay sorted by their
            // creation date.
            if (auto line = lineOf(row))
                linesByOrder[line->first] << line->second;
        }
    }

    QList<SelfOrderInboxItem> items;
    // An order for which no line was found still appears, with an empty list.
    for (const Json &row : rows)
        items << itemOf(row, linesByOrder.value(CloudRow::textOrEmpty(row, "id")));
    // Each read is sorted on its own, but together they are all waiting orders followed by all
    // decided ones. The stable sort merges them by arrival and keeps the read order where times
    // are equal.
    std::stable_sort(items.begin(), items.end(),
                     [](const SelfOrderInboxItem &a, const SelfOrderInboxItem &b) {
                         return arrivalOf(a) > arrivalOf(b);
                     });
    return items;
}

Json SelfOrderRepository::review(const QString &orderId, const QString &action,
                                 const std::optional<QString> &reason)
{
    Json body = {{"order_id", orderId}, {"action", action}};
    // Approve passes no reason, and the key is then absent from the body rather than null.
    if (reason)
        body["reason"] = *reason;
    const Json reply = m_service.post(QStringLiteral("/api/internal/order-review"), body,
                                      {QStringLiteral("Respons review pesanan tidak valid."),
                                       QStringLiteral("Review pesanan ditolak server."),
                                       QStringLiteral("Tidak dapat menghubungi layanan review "
                                                      "pesanan.")});
    // Reached only when the post returned; if it throws, no change is signalled. The callback may
    // be empty, hence the test.
    if (m_bumpOrders)
        m_bumpOrders();
    return reply;
}

Json SelfOrderRepository::approve(const QString &orderId)
{
    return review(orderId, QStringLiteral("approve"), std::nullopt);
}

Json SelfOrderRepository::reject(const QString &orderId, const QString &reason)
{
    return review(orderId, QStringLiteral("reject"), reason);
}

QList<SelfOrderConflict> SelfOrderRepository::conflicts(const SelfOrderInboxItem &order,
                                                        const QString &branch) const
{
    // Returns before any cloud read, since an order without lines leaves nothing to compare.
    if (order.lines.isEmpty())
        return {SelfOrderConflict{QStringLiteral("Order tidak memiliki item.")}};
    QStringList itemIds;
    for (const SelfOrderLine &line : order.lines)
        itemIds << line.itemId;
    const Json ids = idsOf(itemIds);
    // Shared by the price and the stock read, which both look for the same items in the same
    // branch.
    const Json branchRows =
        allOf({{{"branch", {{"_eq", branch}}}}, {{"item", {{"_in", ids}}}}, CloudFilters::live()});

    // Each task holds its own copy of the shared pointer, so the API object lives until the read
    // is over.
    const std::shared_ptr<CloudReadApi> api = m_api;
    auto read = [api](QString collection, QString fields, Json filter, QString sort) {
        // Captures by copy, because the task may still run after this lambda has returned and its
        // parameters are gone.
        return std::async(std::launch::async,
                          [=] { return api->list(collection, fields, filter, sort, -1); });
    };
    auto itemsRead = read(QString(Collection::Items), QStringLiteral("id,name,price,stock_enabled"),
                          allOf({{{"id", {{"_in", ids}}}}, CloudFilters::live()}), {});
    auto pricesRead =
        read(QString(Collection::BranchItemPrice), QStringLiteral("item,price"), branchRows, {});
    // The newest-first order matters: the loop over these rows keeps the first one it meets for
    // each item.
    auto stockRead =
        read(QString(Collection::Stocks), QStringLiteral("item,stock,created_at,date_created"),
             branchRows, QStringLiteral("-created_at,-date_created"));
    // Wait for all three before any failure goes on, so no read outlives the check.
    itemsRead.wait();
    pricesRead.wait();
    stockRead.wait();

    QHash<QString, Json> items;
    // get rethrows a failure of the read, which then leaves conflicts before anything is compared.
    for (const Json &row : itemsRead.get())
        items.insert(CloudRow::textOrEmpty(row, "id"), row);
    QHash<QString, qint64> prices;
    for (const Json &row : pricesRead.get()) {
        if (const std::optional<QString> item = SelfOrderValues::id(CloudRow::field(row, "item")))
            prices.insert(*item, SelfOrderValues::money(CloudRow::field(row, "price")));
    }
    QHash<QString, qint64> stock;
    for (const Json &row : stockRead.get()) {
        const std::optional<QString> item = SelfOrderValues::id(CloudRow::field(row, "item"));
        // Later rows of an item are older and are ignored: rows of 7 and then 12 give a stock of
        // 7.
        if (item && !stock.contains(*item))
            stock.insert(*item, SelfOrderValues::money(CloudRow::field(row, "stock")));
    }

    QList<SelfOrderConflict> found;
    for (const SelfOrderLine &line : order.lines) {
        const auto item = items.constFind(line.itemId);
        if (item == items.cend()) {
            found.append({line.name + QStringLiteral(" sudah tidak tersedia.")});
            // Without the catalogue row there is no price or stock flag to compare, so this
            // message is the only one for the line.
            continue;
        }
        // Tested with contains rather than by value, so a branch price of 0 still takes precedence
        // over the item's general price.
        const qint64 price = prices.contains(line.itemId)
                                 ? prices.value(line.itemId)
                                 : SelfOrderValues::money(CloudRow::field(*item, "price"));
        if (price != line.price) {
            // The three texts are filled in with one call, so a name that itself contains
            // something like %2 is not replaced in turn.
            found.append(
                {QStringLiteral("Harga %1 berubah dari Rp%2 menjadi Rp%3.")
                     .arg(line.name, QString::number(line.price), QString::number(price))});
        }
        if (stockTracked(*item)) {
            // A tracked item without a stock row counts as 0 left, so ordering 1 is a conflict.
            // Ordering exactly what is left is not: 3 of 3 passes, 4 of 3 is reported. A line can
            // bring both a price and a stock message.
            const qint64 left = stock.value(line.itemId, 0);
            if (line.qty > double(left)) {
                found.append({QStringLiteral("Stok %1 tersisa %2, pesanan meminta %3.")
                                  .arg(line.name, QString::number(left), plainQuantity(line.qty))});
            }
        }
    }
    return found;
}
