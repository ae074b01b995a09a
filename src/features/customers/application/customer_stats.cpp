/*
 * Reduces a list of orders to three display strings: the count, the formatted sum, and a date or a
 * dash.
 */
#include "features/customers/application/customer_stats.h"

#include "core/utils/date_x.h"
#include "core/utils/money.h"
#include "features/transactions/data/transaction_filter.h"

CustomerStats customerStats(const QList<TransactionListItem> &orders)
{
    qint64 total = 0;
    for (const TransactionListItem &order : orders)
        total += order.total;
    // The list is not sorted here, so the caller's order decides which date shows.
    const bool dated = !orders.isEmpty() && orders.first().createdAt.has_value();
    return {QString::number(orders.size()), Money::format(total),
            dated ? DateX::date(*orders.first().createdAt) : QStringLiteral("—")};
}
