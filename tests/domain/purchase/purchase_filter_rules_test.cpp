/*
 * Covers how a purchase list filter gets its period, either from a named preset or from two chosen
 * dates. A preset label is mapped to the same bounds the reports use, while the search text passes
 * through every change of period. The period label is stored in the filter along with its bounds,
 * and the functions return a new filter, so one starting filter can be reused for several presets.
 */
#include "domain/purchase/purchase_filter_rules.h"

#include "foundation/utils/clock.h"
#include "domain/reports/report_period.h"
#include "support/tz_guard.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

PurchaseFilter searched(const QString &search)
{
    PurchaseFilter filter;
    filter.search = search;
    return filter;
}

TEST(PurchaseFilterRulesTest, PresetsTakeTheReportBoundsAndSemuaKeepsOnlyTheSearch)
{
    // The zone must be set before the clock line, because QDateTime reads 10:00 as local time.
    TzGuard zone("Asia/Jakarta");
    // A fixed now keeps the filter and the ReportPeriod it is compared with on the same day, even
    // when the test runs across midnight.
    ScopedFixedClock clock(QDateTime(QDate(2026, 3, 15), QTime(10, 0)).toSecsSinceEpoch());
    const PurchaseFilter start = searched("abadi");
    const struct
    {
        const char *label;
        ReportPreset preset;
    } cases[] = {{"Hari ini", ReportPreset::Today},
                 {"7 hari", ReportPreset::Last7},
                 {"Bulan ini", ReportPreset::ThisMonth},
                 {"Bulan lalu", ReportPreset::LastMonth},
                 {"Tahun ini", ReportPreset::ThisYear}};
    for (const auto &c : cases) {
        const PurchaseFilter f = PurchaseFilterRules::applyPreset(start, c.label);
        const ReportPeriod period = ReportPeriod::of(c.preset);
        EXPECT_EQ(f.from, period.from) << c.label;
        EXPECT_EQ(f.to, period.to) << c.label;
        EXPECT_EQ(f.periodLabel, c.label);
        EXPECT_EQ(f.search, "abadi");
        EXPECT_FALSE(PurchaseFilterRules::isCustom(f));
    }
    const PurchaseFilter month = PurchaseFilterRules::applyPreset(start, "Bulan ini");
    // Equality with the starting filter proves that bounds and label are both gone and the search
    // is kept.
    EXPECT_EQ(PurchaseFilterRules::applyPreset(month, "Semua"), start);
    // An unknown label leaves the filter unchanged; it does not clear the period that was set.
    EXPECT_EQ(PurchaseFilterRules::applyPreset(month, "Minggu depan"), month);
    EXPECT_EQ(PurchaseFilterRules::presetLabels(),
              (QStringList{"Semua", "Hari ini", "7 hari", "Bulan ini", "Bulan lalu", "Tahun ini"}));
}

TEST(PurchaseFilterRulesTest, OneDayCustomRangeCoversTheWholeDayAndIsLabelledTwice)
{
    TzGuard zone("Asia/Jakarta");
    const PurchaseFilter f =
        PurchaseFilterRules::customRange(searched("x"), QDate(2026, 2, 3), QDate(2026, 2, 3));
    EXPECT_EQ(f.from, QDateTime(QDate(2026, 2, 3), QTime(0, 0)).toSecsSinceEpoch());
    // The end bound is the last second of the day, so a range from a day to itself is not empty.
    EXPECT_EQ(f.to, QDateTime(QDate(2026, 2, 3), QTime(23, 59, 59)).toSecsSinceEpoch());
    EXPECT_EQ(f.periodLabel, "03/02/2026 – 03/02/2026");
    EXPECT_EQ(f.search, "x");
    EXPECT_TRUE(PurchaseFilterRules::hasPeriod(f));
    // Unlike the filters built from presets above, one with a typed range counts as custom.
    EXPECT_TRUE(PurchaseFilterRules::isCustom(f));
    EXPECT_EQ(PurchaseFilterRules::applyPreset(f, "Semua"), searched("x"));
}

} // namespace
