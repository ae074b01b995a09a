/*
 * Answers order history reads from the cloud collection of orders. A read builds a JSON filter,
 * asks the reader for rows and, where it lists orders, turns each row into a TransactionListItem.
 * History and customer lists take a second read for the payment method labels, handed to the
 * mapping as a hash. The summary is added up on the device. The object holds just a reference to
 * the reader, which must outlive it.
 */
#include "application/transactions/data/transaction_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"
#include "data/sync/sync_mappers.h"
#include "application/settings/data/settings_cloud_repository.h"

namespace {

const QString kOrders = QString(Collection::Orders);
const QString kFields =
    QStringLiteral("id,number,total,status,order_type,created_at,payment_method,customer.name");
const QString kNewestFirst = QStringLiteral("-created_at");
constexpr int kPageSize = 50;
constexpr int kSavedLimit = 200;

// The order reads here start their conditions with this one, so a flagged order stays out of lists
// and sums alike.
Json live()
{
    return {{"is_deleted", {{"_neq", true}}}};
}

Json equals(const char *field, const QString &value)
{
    return {{field, {{"_eq", value}}}};
}

} // namespace

TransactionCloudRepository::TransactionCloudRepository(CloudReadApi &reader)
    : m_reader(reader)
{}

// The list and the summary share this filter, so a total covers the same orders as its list. With
// status All, a payment method and no order type or search, the _and holds four conditions: not
// deleted, the three statuses, the dates and the method.
Json TransactionCloudRepository::filterOf(const TxFilter &filter)
{
    Json statuses = Json::array();
    for (const QString &status : txStatuses(filter.status))
        statuses.push_back(status);
    Json conditions = Json::array({live(), {{"status", {{"_in", statuses}}}}});
    // The filter holds unix seconds, so both bounds are turned into ISO text before they are sent.
    conditions.push_back(
        {{"created_at",
          {{"_between",
            {SyncMappers::unixToIso(filter.from), SyncMappers::unixToIso(filter.to)}}}}});
    if (filter.paymentMethod)
        conditions.push_back(equals("payment_method", *filter.paymentMethod));
    if (const std::optional<QString> type = filter.orderTypeText())
        conditions.push_back(equals("order_type", *type));
    if (!filter.search.isEmpty()) {
        // The number and the customer's name are alternatives in one _or, so a search still
        // narrows the conditions around it.
        conditions.push_back({{"_or",
                               {{{"number", {{"_icontains", filter.search}}}},
                                {{"customer", {{"name", {{"_icontains", filter.search}}}}}}}}});
    }
    return {{"_and", conditions}};
}

TransactionListItem TransactionCloudRepository::itemOf(const Json &row,
                                                       const QHash<QString, QString> &labels)
{
    TransactionListItem item;
    item.id = jsonTextOf(row, "id").value_or(QString());
    item.number = jsonTextOf(row, "number").value_or(QStringLiteral("-"));
    item.total = SyncMappers::moneyToInt(row.value("total", Json()));
    if (const std::optional<QString> created = jsonTextOf(row, "created_at"))
        item.createdAt = SyncMappers::isoToUnix(created);
    const auto customer = row.find("customer");
    // A sale without a customer has no object here, and the name then stays unset.
    if (customer != row.end() && customer->is_object())
        item.customerName = jsonTextOf(*customer, "name");
    item.paymentMethod = jsonTextOf(row, "payment_method");
    if (item.paymentMethod) {
        // A hash lookup gives an empty text for an unknown method, so that case and a method
        // stored without a label both fall back to the method itself.
        const QString label = labels.value(*item.paymentMethod);
        item.paymentLabel = label.isEmpty() ? *item.paymentMethod : label;
    }
    item.status = jsonTextOf(row, "status");
    item.orderType = jsonTextOf(row, "order_type");
    return item;
}

QHash<QString, QString> TransactionCloudRepository::paymentLabels() const
{
    QHash<QString, QString> labels;
    for (const Json &row : m_reader.list(QString(Collection::SettingPaymentMethods),
                                         QStringLiteral("name,label"), Json(), {}, -1)) {
        const std::optional<QString> name = jsonTextOf(row, "name");
        // The name is the key that orders refer to; a row without one could match nothing and is
        // skipped.
        if (name)
            labels.insert(*name, jsonTextOf(row, "label").value_or(QString()));
    }
    return labels;
}

QList<TransactionListItem>
TransactionCloudRepository::mapped(const QList<Json> &rows,
                                   const QHash<QString, QString> &labels) const
{
    QList<TransactionListItem> items;
    items.reserve(rows.size());
    for (const Json &row : rows)
        items.append(itemOf(row, labels));
    return items;
}

QList<TransactionListItem> TransactionCloudRepository::list(const TxFilter &filter,
                                                            int offset) const
{
    // A page takes two reads, the orders and then the labels; if either throws, the whole call
    // fails.
    const QList<Json> rows = m_reader.list(kOrders, kFields, filterOf(filter),
                                           txCloudSort(filter.sort), kPageSize, offset);
    return mapped(rows, paymentLabels());
}

QList<TransactionListItem> TransactionCloudRepository::listAll(const TxFilter &filter) const
{
    const QList<Json> rows =
        m_reader.list(kOrders, kFields, filterOf(filter), txCloudSort(filter.sort), -1);
    return mapped(rows, paymentLabels());
}

TxSummary TransactionCloudRepository::summary(const TxFilter &filter) const
{
    TxSummary summary;
    // Asks for the total field alone to keep the rows small; the count is the number of rows, and
    // no rows give 0 and 0.
    for (const Json &row :
         m_reader.list(kOrders, QStringLiteral("total"), filterOf(filter), {}, -1)) {
        ++summary.count;
        summary.total += SyncMappers::moneyToInt(row.value("total", Json()));
    }
    return summary;
}

QList<TransactionListItem>
TransactionCloudRepository::savedOrders(const std::optional<QString> &branch) const
{
    Json conditions = Json::array({live(), equals("status", QStringLiteral("Saved"))});
    if (branch && !branch->isEmpty())
        conditions.push_back(equals("branch", *branch));
    // Held orders show the method itself, without a second read for the labels.
    return mapped(
        m_reader.list(kOrders, kFields, Json{{"_and", conditions}}, kNewestFirst, kSavedLimit), {});
}

QList<TransactionListItem>
TransactionCloudRepository::byCustomer(const QString &customerId,
                                       const std::optional<QString> &branch) const
{
    Json conditions = Json::array(
        {live(), equals("status", QStringLiteral("Completed")), equals("customer", customerId)});
    if (branch)
        conditions.push_back(equals("branch", *branch));
    const QList<Json> rows =
        m_reader.list(kOrders, kFields, Json{{"_and", conditions}}, kNewestFirst, -1);
    return mapped(rows, paymentLabels());
}

QList<SettingPaymentMethod> TransactionCloudRepository::paymentMethods() const
{
    return SettingsCloudRepository(m_reader).paymentMethods();
}
