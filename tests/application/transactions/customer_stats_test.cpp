/*
 * Checks the three texts worked out from a customer's orders: how many there are, their summed
 * total and the date of the newest.
 */
#include "application/transactions/customer_stats.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "application/transactions/data/transaction_filter.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The total also forms the id and the number, so orders of one list stay distinct only while their
// totals differ.
TransactionListItem order(qint64 total, std::optional<qint64> createdAt)
{
    TransactionListItem item;
    item.id = QStringLiteral("o-%1").arg(total);
    item.number = QStringLiteral("TRX/%1").arg(total);
    item.total = total;
    item.createdAt = createdAt;
    item.status = QStringLiteral("Completed");
    return item;
}

TEST(CustomerStatsTest, FiguresOverTheOrderList)
{
    const qint64 newest = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toSecsSinceEpoch();
    const qint64 older = QDateTime(QDate(2025, 2, 1), QTime(12, 0)).toSecsSinceEpoch();
    struct Case
    {
        const char *name;
        QList<TransactionListItem> orders;
        CustomerStats expected;
    };
    // The date is taken from the first order alone. When that one has no time a dash is shown,
    // although the second order has one. The totals add up as 25000 + 10000 + 7500 = 42500.
    const QList<Case> cases{
        {"no orders", {}, {"0", Money::format(qint64(0)), "—"}},
        {"three orders, newest first",
         {order(25000, newest), order(10000, older), order(7500, older)},
         {"3", Money::format(qint64(42500)), DateX::date(newest)}},
        {"the newest without a time",
         {order(5000, std::nullopt), order(1000, older)},
         {"2", Money::format(qint64(6000)), "—"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(customerStats(c.orders), c.expected);
    }
    EXPECT_EQ(DateX::date(newest), QStringLiteral("05/03/2025"));
}

} // namespace
