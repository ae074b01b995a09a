/*
 * Checks the numbers and short Indonesian texts shown around a report: growth against the previous
 * period, axis labels, busiest hour and weekday, gap filling, date ranges and averages. The
 * buckets are written by hand, so no sales data has to be loaded. Dates are built at local
 * midnight and converted with DateX where a period needs seconds.
 */
#include "domain/reports/report_growth.h"
#include "domain/reports/report_labels.h"

#include "foundation/utils/date_x.h"

#include <gtest/gtest.h>

using namespace Reports;

namespace {

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(ReportGrowthTest, MeasuresAgainstThePreviousMagnitude)
{
    struct Case
    {
        const char *name;
        double current;
        double previous;
        std::optional<double> expected;
    };
    // The change is divided by the absolute previous value, which keeps the sign right when that
    // value is negative: (50000 + 100000) / 100000 gives 150%. Dividing by -100000 would turn this
    // rise into a fall.
    const Case cases[] = {
        {"rise", 1250000, 1000000, 25.0},
        {"fall", 750, 1000, -25.0},
        {"nothing before", 500, 0, std::nullopt},
        // A loss turning into a profit is a rise, a deeper loss a fall.
        {"loss to profit", 50000, -100000, 150.0},
        {"deeper loss", -150000, -100000, -50.0},
        {"relative margin", 30, 25, 20.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ReportGrowth::percent(c.current, c.previous);
        // This has to stop the test on a mismatch, since both optionals are dereferenced below. A
        // previous value of 0 has no percentage, so the result is empty.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9);
        }
    }
}

TEST(ReportLabelsTest, TrendLabelsFollowTheSeriesLength)
{
    // 1 March 2025 is a Saturday and 5 March a Wednesday.
    const DailyPoint saturday{day(2025, 3, 1), 0, 0};
    const DailyPoint fifth{day(2025, 3, 5), 0, 0};
    EXPECT_EQ(ReportLabels::trendLabel(saturday, false, 7), QStringLiteral("Sab"));
    EXPECT_EQ(ReportLabels::trendLabel(fifth, false, 10), QStringLiteral("Rab"));
    // Up to 10 points get a weekday name; from 11 on names would repeat too often to tell days
    // apart, and the label is day/month.
    EXPECT_EQ(ReportLabels::trendLabel(fifth, false, 11), QStringLiteral("5/3"));
    EXPECT_EQ(ReportLabels::trendLabel(fifth, false, 31), QStringLiteral("5/3"));
    // With the monthly flag set the label is the month name, whatever weekday the point falls on.
    EXPECT_EQ(ReportLabels::trendLabel(DailyPoint{day(2025, 1, 1), 0, 0}, true, 12),
              QStringLiteral("Jan"));
    EXPECT_EQ(ReportLabels::trendLabel(DailyPoint{day(2025, 8, 1), 0, 0}, true, 12),
              QStringLiteral("Agu"));
}

TEST(ReportLabelsTest, BusiestBucketsTakeTheEarlierOnATie)
{
    const QList<HourBucket> hours{{9, 50000}, {12, 50000}, {23, 5000}};
    // 9 and 12 o'clock both have 50000, and the first one wins. A comparison that accepts equal
    // values would return 12.
    EXPECT_EQ(ReportLabels::busiestHour(hours)->hour, 9);
    EXPECT_FALSE(ReportLabels::busiestHour({}).has_value());
    const QList<WeekdayBucket> days{{1, 55000}, {3, 55000}, {6, 10}};
    EXPECT_EQ(ReportLabels::busiestWeekday(days)->weekday, 1);
    EXPECT_EQ(ReportLabels::reportWeekdayShort(1), QStringLiteral("Sen"));
    // Weekdays count from 0 for Sunday, so 1 is Monday.
    EXPECT_EQ(ReportLabels::reportWeekdayShort(0), QStringLiteral("Min"));
}

TEST(ReportLabelsTest, HoursAndWeekdaysAreFilledWithZeros)
{
    // Only the gap between the first and last hour with sales is filled, so 8 and 11 give four
    // buckets and not a whole day.
    const QList<HourBucket> range = ReportLabels::hourRange({{8, 100}, {11, 200}});
    ASSERT_EQ(range.size(), 4);
    EXPECT_EQ(range[0], (HourBucket{8, 100}));
    EXPECT_EQ(range[1], (HourBucket{9, 0}));
    EXPECT_EQ(range[2], (HourBucket{10, 0}));
    EXPECT_EQ(range[3], (HourBucket{11, 200}));
    EXPECT_TRUE(ReportLabels::hourRange({}).isEmpty());
    // The week, in contrast, is always complete: seven buckets, each at the index of its weekday.
    const QList<WeekdayBucket> week = ReportLabels::fullWeek({{3, 70}});
    ASSERT_EQ(week.size(), 7);
    EXPECT_EQ(week[0], (WeekdayBucket{0, 0}));
    EXPECT_EQ(week[3], (WeekdayBucket{3, 70}));
    EXPECT_EQ(ReportLabels::twoDigitHour(9), QStringLiteral("09"));
}

TEST(ReportLabelsTest, RangeTextShowsOneDateForOneDay)
{
    ReportPeriod oneDay;
    oneDay.from = DateX::toUnix(day(2025, 3, 5));
    // 86399 seconds after midnight is 23:59:59, still the same date, so a single date is printed.
    oneDay.to = oneDay.from + 86399;
    EXPECT_EQ(ReportLabels::rangeText(oneDay, QStringLiteral(" - ")), QStringLiteral("05/03/2025"));
    ReportPeriod month = oneDay;
    month.from = DateX::toUnix(day(2025, 3, 1));
    month.to = DateX::toUnix(day(2025, 3, 31)) + 86399;
    EXPECT_EQ(ReportLabels::rangeText(month, QStringLiteral(" – ")),
              QStringLiteral("01/03/2025 – 31/03/2025"));
}

TEST(ReportLabelsTest, AveragesAndFractions)
{
    // 50000.5 rounds up to 50001.
    EXPECT_EQ(ReportLabels::average(100001, 2), 50001);
    EXPECT_EQ(ReportLabels::average(0, 0), 0);
    // A count of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(ReportLabels::average(5, 0), 0);
    EXPECT_DOUBLE_EQ(ReportLabels::fractionOf(50, 200), 0.25);
    EXPECT_DOUBLE_EQ(ReportLabels::fractionOf(50, 0), 0.0);
}
