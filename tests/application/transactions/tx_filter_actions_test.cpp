/*
 * Checks how period presets and custom ranges turn into filters, how a preset is applied to the
 * shared filter state, and how scroll offsets are remembered for each filter. The clock is fixed
 * in the tests that work out periods, so their bounds can be written as whole days counted from
 * kDayStart. Bounds are in seconds and inclusive, which is why a day ends at its start plus kDay
 * minus one. TxScrollMemory is tested by itself, with filters as its keys.
 */
#include "application/transactions/tx_filter_actions.h"

#include "foundation/utils/clock.h"
#include "application/transactions/transaction_providers.h"

#include <gtest/gtest.h>

namespace {

// 2025-05-20 10:00:00 in Jakarta, and that day's 00:00:00.
constexpr qint64 kNow = 1747710000;
// 36000 seconds, or ten hours, before kNow.
constexpr qint64 kDayStart = 1747674000;
constexpr qint64 kDay = 86400;

} // namespace

TEST(TxFilterActionsTest, PresetsSetThePeriodAndKeepTheOtherFields)
{
    ScopedFixedClock clock(kNow);
    const TxFilter current = TxFilter::initial().copyWith({.status = TxStatusFilter::All,
                                                           .paymentMethod = QStringLiteral("cash"),
                                                           .search = QStringLiteral("SO ")});
    const struct
    {
        const char *label;
        qint64 from;
        qint64 to;
    } cases[] = {
        {"Hari ini", kDayStart, kDayStart + kDay - 1},
        {"7 hari", kDayStart - 6 * kDay, kDayStart + kDay - 1},
        {"Bulan ini", kDayStart - 19 * kDay, kDayStart + kDay - 1},
        {"Semua", 0, kNow},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<TxFilter> next = txPresetFilter(current, c.label);
        ASSERT_TRUE(next);
        // Building the expected filter from current shows that status, payment method and search
        // text, with its trailing space, are left alone.
        EXPECT_EQ(*next, current.copyWith({.from = c.from, .to = c.to, .periodLabel = c.label}));
    }
    // An unknown label gives no filter at all.
    EXPECT_FALSE(txPresetFilter(current, "Kemarin"));
}

TEST(TxFilterActionsTest, AllChosenAgainLaterReachesTheNewerOrders)
{
    ScopedFixedClock clock(kNow);
    ProviderContainer container;
    // The page keeps the filter alive while it shows.
    container.listen<std::shared_ptr<ValueNotifier<TxFilter>>>(txFilterProvider, nullptr,
                                                               [](const auto &) {});
    const TxFilter start = container.read(txFilterProvider)->state();
    EXPECT_EQ(start, TxFilter::initial());
    txApplyPreset(container, start, "Semua");
    const TxFilter atTen = container.read(txFilterProvider)->state();
    EXPECT_EQ(atTen.to, kNow);
    // Five minutes on, the same preset must move the upper bound, or orders made since then would
    // stay out of the list.
    clock.advance(300);
    txApplyPreset(container, atTen, "Semua");
    const TxFilter later = container.read(txFilterProvider)->state();
    EXPECT_EQ(later.to, kNow + 300);
    EXPECT_NE(later, atTen); // a new list for the new window
    // An unknown preset leaves the state as it was.
    txApplyPreset(container, later, "Nanti");
    EXPECT_EQ(container.read(txFilterProvider)->state(), later);
}

TEST(TxFilterActionsTest, ACustomRangeCoversWholeDaysAndNamesItselfInTheCustomEntry)
{
    ScopedFixedClock clock(kNow);
    const TxFilter range =
        txCustomRangeFilter(TxFilter::initial(), QDate(2025, 5, 3), QDate(2025, 5, 5));
    EXPECT_EQ(range.periodLabel, "03/05/2025 – 05/05/2025");
    // 3 May is 17 days before the 20th. The range ends one second before 6 May, which is 14 days
    // before, so 5 May counts in full.
    EXPECT_EQ(range.from, kDayStart - 17 * kDay);
    EXPECT_EQ(range.to, kDayStart - 14 * kDay - 1);
    EXPECT_EQ(txCustomPeriodLabel(range.periodLabel), "03/05/2025 – 05/05/2025");
    // Once a preset replaces the custom range, the custom entry goes back to its placeholder text.
    for (const QString &preset : txPeriodPresets())
        EXPECT_EQ(txCustomPeriodLabel(txPresetFilter(range, preset)->periodLabel),
                  "Tanggal kustom…");
}

TEST(TxFilterActionsTest, ScrollMemoryKeepsAnOffsetWhileTheFirstOrderStays)
{
    TxScrollMemory memory;
    const TxFilter month = TxFilter::initial();
    memory.store(month, "o9", 420);
    EXPECT_EQ(memory.offsetFor(month, "o9"), 420);
    EXPECT_EQ(memory.offsetFor(month, "o10"), std::nullopt); // a new order on top
    EXPECT_EQ(memory.offsetFor(month.copyWith({.search = "x"}), "o9"), std::nullopt);
}

TEST(TxFilterActionsTest, ScrollMemoryDropsTheLeastRecentlyStoredFilterPastEight)
{
    TxScrollMemory memory;
    QList<TxFilter> filters;
    for (int i = 0; i < 9; ++i)
        filters << TxFilter::initial().copyWith({.search = QString::number(i)});
    // Fills the memory to its limit of eight, with filter 0 as the oldest entry.
    for (int i = 0; i < 8; ++i)
        memory.store(filters[i], "o1", i);
    memory.store(filters[0], "o1", 50); // used again: now the newest
    memory.store(filters[8], "o1", 8);
    EXPECT_EQ(memory.size(), 8);
    // Filter 0 was stored again and moved to the end, so filter 1 is the oldest when the ninth
    // filter arrives, and it is the one dropped.
    EXPECT_FALSE(memory.contains(filters[1]));
    EXPECT_EQ(memory.offsetFor(filters[0], "o1"), 50);
    EXPECT_TRUE(memory.contains(filters[8]));
}
