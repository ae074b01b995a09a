/*
 * Tests how daily totals, keyed by date text, become the series of a sales chart, and how a
 * summary derives its average order and margin. buildTrend walks the window between two Unix
 * times, looks up each day and fills missing ones with zeros; long windows are folded into months.
 * The window helpers work in local time, so the daylight saving test sets its own zone first.
 * Expected points are built with startOfDay, the same instant the window starts from.
 */
#include "domain/reports/sales_trend.h"

#include "support/tz_guard.h"

#include <QDateTime>

#include <gtest/gtest.h>

using Reports::DailyPoint;
using Reports::DayTotals;

namespace {

// startOfDay also works in zones where a clock change skips midnight.
qint64 dayStart(const QDate &day)
{
    return day.startOfDay().toSecsSinceEpoch();
}

qint64 dayEnd(const QDate &day)
{
    // Built from the wall clock, not as start plus 86399, because a day with a clock change does
    // not last 24 hours.
    return QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch();
}

// Turns points back into day keys, so a repeated or skipped day shows up in the list.
QStringList keysOf(const QList<DailyPoint> &points)
{
    QStringList keys;
    for (const DailyPoint &point : points)
        keys << Reports::dayKey(point.date.date());
    return keys;
}

} // namespace

TEST(SalesTrendTest, EveryDayOfTheWindowGetsAPointZeroWhenUnsold)
{
    // The lookup goes from window to totals, so the February entry must neither add a point nor
    // leak into a sum.
    const QHash<QString, DayTotals> byDay{{"2025-03-01", {50000, 1}},
                                          {"2025-03-03", {55000, 2}},
                                          {"2025-02-28", {999, 9}}}; // outside the window
    const Reports::SalesTrend trend =
        Reports::buildTrend(byDay, dayStart({2025, 3, 1}), dayEnd({2025, 3, 7}));
    EXPECT_FALSE(trend.monthly);
    ASSERT_EQ(trend.points.size(), 7);
    EXPECT_EQ(trend.points[0], (DailyPoint{QDate(2025, 3, 1).startOfDay(), 50000, 1}));
    EXPECT_EQ(trend.points[1], (DailyPoint{QDate(2025, 3, 2).startOfDay(), 0, 0}));
    EXPECT_EQ(trend.points[2], (DailyPoint{QDate(2025, 3, 3).startOfDay(), 55000, 2}));
    EXPECT_EQ(trend.points[6], (DailyPoint{QDate(2025, 3, 7).startOfDay(), 0, 0}));

    const Reports::SalesTrend oneDay =
        Reports::buildTrend({}, dayStart({2025, 3, 7}), dayEnd({2025, 3, 7}));
    // A window of one day without sales still yields one zero point, not an empty series.
    EXPECT_EQ(oneDay.points, (QList<DailyPoint>{{QDate(2025, 3, 7).startOfDay(), 0, 0}}));
}

TEST(SalesTrendTest, FoldsIntoCalendarMonthsFrom46Days)
{
    const QHash<QString, DayTotals> byDay{{"2025-01-01", {100, 1}},
                                          {"2025-01-31", {200, 2}},
                                          {"2025-02-14", {300, 3}},
                                          {"2025-02-15", {400, 4}},
                                          {"2025-02-16", {999, 9}}};

    const Reports::SalesTrend daily =
        Reports::buildTrend(byDay, dayStart({2025, 1, 1}), dayEnd({2025, 2, 14}));
    // 31 days of January plus 14 of February make 45, the longest window that stays daily.
    EXPECT_FALSE(daily.monthly);
    EXPECT_EQ(daily.points.size(), 45);

    const Reports::SalesTrend monthly =
        Reports::buildTrend(byDay, dayStart({2025, 1, 1}), dayEnd({2025, 2, 15}));
    EXPECT_TRUE(monthly.monthly);
    // February is 300 + 400 = 700 with 3 + 4 = 7 orders. The 16th lies in the same month but after
    // the window, so its 999 is left out. Each month is dated on its first day.
    EXPECT_EQ(monthly.points, (QList<DailyPoint>{{QDate(2025, 1, 1).startOfDay(), 300, 3},
                                                 {QDate(2025, 2, 1).startOfDay(), 700, 7}}));
}

TEST(SalesTrendTest, DayKeysStayDistinctAcrossTheAutumnChange)
{
    // In Berlin 26 October 2025 lasts 25 hours. Stepping by 86400 seconds would go from its
    // midnight to 23:00 on the same date, repeating that key and missing the 27th.
    const TzGuard zone("Europe/Berlin");
    const QHash<QString, DayTotals> byDay{{"2025-10-26", {10, 1}}, {"2025-10-27", {20, 2}}};
    const Reports::SalesTrend trend =
        Reports::buildTrend(byDay, dayStart({2025, 10, 21}), dayEnd({2025, 10, 27}));
    EXPECT_EQ(keysOf(trend.points),
              (QStringList{"2025-10-21", "2025-10-22", "2025-10-23", "2025-10-24", "2025-10-25",
                           "2025-10-26", "2025-10-27"}));
    // Each point must be at local midnight, also after the clock change.
    for (const DailyPoint &point : trend.points)
        EXPECT_EQ(point.date.time(), QTime(0, 0));
    EXPECT_EQ(trend.points[5].netto, 10);
    EXPECT_EQ(trend.points[6].netto, 20);
}

TEST(SalesSummaryModelTest, AverageOrderValueAndMargin)
{
    const struct
    {
        const char *name;
        Reports::SalesSummary summary;
        qint64 aov;
        double marginPct;
    } cases[] = {
        {"half rounds up", {.netto = 100001, .count = 2, .cogs = 0}, 50001, 100.0},
        {"small half rounds up", {.netto = 5, .count = 2}, 3, 100.0},
        {"no orders", {}, 0, 0.0},
        {"cost above sales", {.netto = 1000, .count = 1, .cogs = 1500}, 1000, -50.0},
        {"cost without sales", {.netto = 0, .count = 1, .cogs = 500}, 0, 0.0},
        {"fixture", {.netto = 105000, .count = 3, .cogs = 36000}, 35000, 69000.0 / 1050.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.summary.aov(), c.aov);
        EXPECT_DOUBLE_EQ(c.summary.marginPct(), c.marginPct);
    }
}
