#pragma once

#include "domain/reports/report_models.h"
#include "domain/reports/report_period.h"

#include <QList>
#include <QString>

#include <optional>

// How the report screens and the report PDF name and pick what they show.
namespace ReportLabels {

// "Jan" .. "Des" for 1 .. 12.
[[nodiscard]] QString monthShort(int month);
// "Sen" .. "Min" for Qt's 1 (Monday) .. 7 (Sunday).
[[nodiscard]] QString weekdayShort(int dayOfWeek);
// "Min" .. "Sab" for a report weekday 0 (Sunday) .. 6.
[[nodiscard]] QString reportWeekdayShort(int weekday);

// The label of a trend bar: the month in a monthly trend, the weekday in a short one (under 11
// points), else day/month without padding.
[[nodiscard]] QString trendLabel(const Reports::DailyPoint &point, bool monthly, qsizetype points);

// The bucket with the highest netto; the earlier one on a tie; none without buckets.
[[nodiscard]] std::optional<Reports::HourBucket>
busiestHour(const QList<Reports::HourBucket> &hours);
[[nodiscard]] std::optional<Reports::WeekdayBucket>
busiestWeekday(const QList<Reports::WeekdayBucket> &weekdays);

// Every hour from the first bucket's to the last bucket's, 0 where there is none.
[[nodiscard]] QList<Reports::HourBucket> hourRange(const QList<Reports::HourBucket> &hours);
// Seven buckets, Sunday first, 0 where there is none.
[[nodiscard]] QList<Reports::WeekdayBucket> fullWeek(const QList<Reports::WeekdayBucket> &weekdays);

// "09" for 9.
[[nodiscard]] QString twoDigitHour(int hour);

// The dates of a period: one date when both ends read the same, else both joined by separator.
[[nodiscard]] QString rangeText(const ReportPeriod &period, const QString &separator);

// A bar's share: measure over the first line's measure, 0 when that is 0.
[[nodiscard]] double fractionOf(qint64 measure, qint64 first);

// The purchase average: total over count, halves away from zero; 0 without purchases.
[[nodiscard]] qint64 average(qint64 total, qint64 count);

} // namespace ReportLabels
