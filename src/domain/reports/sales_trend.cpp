#include "domain/reports/sales_trend.h"

#include "foundation/utils/date_x.h"

namespace Reports {

QString dayKey(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

SalesTrend buildTrend(const QHash<QString, DayTotals> &byDay, qint64 from, qint64 to)
{
    // Calendar days, not 24-hour steps: across a daylight-saving change a fixed step would repeat
    // one date and drop the last.
    const QDate first = DateX::fromUnix(from).date();
    const qint64 days = first.daysTo(DateX::fromUnix(to).date()) + 1;
    SalesTrend trend;
    for (qint64 i = 0; i < days; ++i) {
        const QDate day = first.addDays(i);
        const DayTotals totals = byDay.value(dayKey(day));
        trend.points << DailyPoint{day.startOfDay(), totals.netto, totals.count};
    }
    if (trend.points.size() < MonthlyTrendDays)
        return trend;

    // Days come in date order, so each month's days are adjacent.
    QList<DailyPoint> months;
    for (const DailyPoint &point : std::as_const(trend.points)) {
        const QDate day = point.date.date();
        const QDate monthStart(day.year(), day.month(), 1);
        if (months.isEmpty() || months.last().date.date() != monthStart)
            months << DailyPoint{monthStart.startOfDay(), 0, 0};
        months.last().netto += point.netto;
        months.last().count += point.count;
    }
    trend.points = months;
    trend.monthly = true;
    return trend;
}

} // namespace Reports
