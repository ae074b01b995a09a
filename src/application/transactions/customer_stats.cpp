/*
 * Reduces a customer's orders to three ready display texts in one pass.
 */
#include "application/transactions/customer_stats.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "application/transactions/data/transaction_filter.h"

CustomerStats customerStats(const QList<TransactionListItem> &orders)
{
    qint64 total = 0;
    for (const TransactionListItem &order : orders)
        total += order.total;
    // The first order is the newest, so its date is the last one; an undated one gives the dash.
    const bool dated = !orders.isEmpty() && orders.first().createdAt.has_value();
    return {QString::number(orders.size()), Money::format(total),
            dated ? DateX::date(*orders.first().createdAt) : QStringLiteral("—")};
}
