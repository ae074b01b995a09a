/*
 * Resolves a report preset into a window of whole local days. It reads the clock once, picks a
 * first and last calendar date, and only then turns them into inclusive second bounds and a label.
 */
#include "domain/reports/report_period.h"

#include "foundation/utils/date_x.h"

#include <QDate>

#include <utility>

namespace {

// Converts to local time before taking the date, since near midnight a UTC value can fall on
// another calendar day.
QDate localDateOf(const QDateTime &when)
{
    return when.toLocalTime().date();
}

} // namespace

ReportPeriod ReportPeriod::of(ReportPreset preset, const std::optional<QDateTime> &customFrom,
                              const std::optional<QDateTime> &customTo)
{
    // Days are stepped on the calendar, not in 24-hour spans, so that a day of 23 or 25 hours
    // (daylight saving) neither repeats nor skips a date.
    const QDate today = localDateOf(DateX::fromUnix(DateX::nowUnix()));
    QDate first = today;
    QDate last = today;
    QString label;
    switch (preset) {
    case ReportPreset::Today:
        label = QStringLiteral("Hari ini");
        break;
    case ReportPreset::Yesterday:
        first = last = today.addDays(-1);
        label = QStringLiteral("Kemarin");
        break;
    case ReportPreset::Last7:
        // Six days back plus today makes seven.
        first = today.addDays(-6);
        label = QStringLiteral("7 hari");
        break;
    case ReportPreset::ThisMonth:
        first = QDate(today.year(), today.month(), 1);
        label = QStringLiteral("Bulan ini");
        break;
    case ReportPreset::LastMonth:
        // last is set first because first is read from it. Stepping back from the 1st handles
        // month lengths and the year change: in January it gives 31 December, then 1 December.
        last = QDate(today.year(), today.month(), 1).addDays(-1);
        first = QDate(last.year(), last.month(), 1);
        label = QStringLiteral("Bulan lalu");
        break;
    case ReportPreset::ThisYear:
        first = QDate(today.year(), 1, 1);
        label = QStringLiteral("Tahun ini");
        break;
    case ReportPreset::Custom:
        first = customFrom ? localDateOf(*customFrom) : today;
        last = customTo ? localDateOf(*customTo) : today;
        if (first > last)
            std::swap(first, last);
        break;
    }
    ReportPeriod period;
    period.from = DateX::startOfDay(first.startOfDay());
    period.to = DateX::endOfDay(last.startOfDay());
    period.preset = preset;
    // The switch leaves the label empty for Custom, so it is built here from the final bounds,
    // after any swap.
    period.label =
        preset == ReportPreset::Custom
            ? DateX::date(period.from) + QStringLiteral(" \u2013 ") + DateX::date(period.to)
            : label;
    return period;
}
