#pragma once

#include "domain/reports/report_models.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace Reports {

// Sales of one local day, as summed by a report builder.
struct DayTotals
{
    qint64 netto = 0;
    qint64 count = 0;

    bool operator==(const DayTotals &) const = default;
};

struct SalesTrend
{
    QList<DailyPoint> points{};
    bool monthly = false;

    bool operator==(const SalesTrend &) const = default;
};

// From this many days on, the trend shows one point per month.
inline constexpr int MonthlyTrendDays = 46;

// The key of a local day in the day totals: "yyyy-MM-dd".
[[nodiscard]] QString dayKey(const QDate &day);

// One point per local day from the day of `from` to the day of `to`, zero where the totals have
// no entry; folded into calendar months, dated the 1st, when there are MonthlyTrendDays or more.
[[nodiscard]] SalesTrend buildTrend(const QHash<QString, DayTotals> &byDay, qint64 from, qint64 to);

} // namespace Reports
