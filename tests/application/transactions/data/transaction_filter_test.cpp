/*
 * Checks the transaction filter as a plain value: its starting period under a fixed clock, how
 * copyWith keeps, changes or clears fields, equality and hashing, and the query texts that stand
 * for each status and sort choice.
 */
#include "application/transactions/data/transaction_filter.h"

#include "foundation/utils/clock.h"

#include <QHash>

#include <gtest/gtest.h>

TEST(TxFilterTest, InitialCoversTheMonthUpToTheEndOfToday)
{
    const struct
    {
        qint64 now;
        qint64 from;
        qint64 to;
    } cases[] = {
        // 1 March 10:00 Jakarta: the first day alone.
        {1740798000, 1740762000, 1740848399},
        // 31 March 10:00: the whole month up to 23:59:59 of the 31st.
        {1743390000, 1740762000, 1743440399},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now);
        // Holds the clock still for this round of the loop, so the period depends on c.now and not
        // on the day the test runs. From 1740762000, one day less a second gives 1740848399, and
        // 31 days less a second give 1743440399.
        const ScopedFixedClock clock(c.now);
        const TxFilter filter = TxFilter::initial();
        EXPECT_EQ(filter.from, c.from);
        EXPECT_EQ(filter.to, c.to);
        EXPECT_EQ(filter.periodLabel, QStringLiteral("Bulan ini"));
        EXPECT_EQ(filter.status, TxStatusFilter::Completed);
        EXPECT_EQ(filter.sort, TxSort::Newest);
        EXPECT_FALSE(filter.paymentMethod.has_value());
        EXPECT_FALSE(filter.orderType.has_value());
        EXPECT_TRUE(filter.search.isEmpty());
    }
}

// A field left out of the edit keeps its value, while a field given as an empty optional is
// cleared. The two must stay distinct, or a chosen payment method could never be removed again.
TEST(TxFilterTest, CopyWithKeepsWhatIsNotGivenAndClearsWithAnExplicitAbsentValue)
{
    TxFilter filter{.from = 1, .to = 2, .periodLabel = "Semua"};
    filter = filter.copyWith({.paymentMethod = QStringLiteral("cash"),
                              .orderType = OrderType::DineIn,
                              .search = QStringLiteral("SO-")});
    EXPECT_EQ(filter.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(filter.orderTypeText(), QStringLiteral("DineIn"));

    const TxFilter kept = filter.copyWith({.status = TxStatusFilter::Voided});
    EXPECT_EQ(kept.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(kept.orderType, OrderType::DineIn);
    EXPECT_EQ(kept.search, QStringLiteral("SO-"));
    EXPECT_EQ(kept.from, 1);

    // The empty optionals are spelled out with their types, which makes them given values. The
    // search is not mentioned and so survives.
    const TxFilter cleared = filter.copyWith(
        {.paymentMethod = std::optional<QString>{}, .orderType = std::optional<OrderType>{}});
    EXPECT_FALSE(cleared.paymentMethod.has_value());
    EXPECT_FALSE(cleared.orderType.has_value());
    EXPECT_EQ(cleared.search, QStringLiteral("SO-"));

    // An edit that changes nothing is the same key.
    const TxFilter same = filter.copyWith({.search = QStringLiteral("SO-")});
    EXPECT_EQ(same, filter);
    // Equal filters must hash alike, or a lookup by filter would miss an entry stored under the
    // same choices.
    EXPECT_EQ(qHash(same), qHash(filter));
    EXPECT_NE(cleared, filter);
}

TEST(TxFilterTest, StatusAndSortMapToTheirQueryValues)
{
    EXPECT_EQ(txStatuses(TxStatusFilter::All),
              (QStringList{"Completed", "Saved", "Void"}));
    EXPECT_EQ(txStatuses(TxStatusFilter::Voided), QStringList{"Void"});
    const struct
    {
        TxSort sort;
        const char *local;
        const char *cloud;
    } cases[] = {
        {TxSort::Newest, "orders.created_at DESC", "-created_at"},
        {TxSort::Oldest, "orders.created_at ASC", "created_at"},
        {TxSort::Highest, "orders.total DESC", "-total"},
        {TxSort::Lowest, "orders.total ASC", "total"},
    };
    // Each sort has two spellings, an SQL ordering for the local database and a field name for the
    // cloud, where a leading minus means descending.
    for (const auto &c : cases) {
        EXPECT_EQ(txLocalSort(c.sort), QLatin1String(c.local));
        EXPECT_EQ(txCloudSort(c.sort), QLatin1String(c.cloud));
    }
    EXPECT_TRUE((TransactionListItem{.status = QStringLiteral("Void")}).isVoid());
    EXPECT_FALSE((TransactionListItem{.status = QStringLiteral("Saved")}).isVoid());
}
