/*
 * Turns report buckets, dates and figures into labels, gap-free bar series and ratios. The only
 * state is the constant name lists. Weekdays come in two numberings: buckets count from Sunday as
 * 0, while weekdayShort takes Qt's 1 to 7.
 */
#include "domain/reports/report_labels.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"

#include <QStringList>

namespace ReportLabels {

QString monthShort(int month)
{
    static const QStringList names{"Jan", "Feb", "Mar", "Apr", "Mei", "Jun",
                                   "Jul", "Agu", "Sep", "Okt", "Nov", "Des"};
    return month >= 1 && month <= 12 ? names.at(month - 1) : QString();
}

QString weekdayShort(int dayOfWeek)
{
    static const QStringList names{"Sen", "Sel", "Rab", "Kam", "Jum", "Sab", "Min"};
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? names.at(dayOfWeek - 1) : QString();
}

QString reportWeekdayShort(int weekday)
{
    // Only Sunday differs between the numberings: 0 becomes 7 and reads "Min", while 1 to 6
    // already match.
    return weekdayShort(weekday == 0 ? 7 : weekday);
}

QString trendLabel(const Reports::DailyPoint &point, bool monthly, qsizetype points)
{
    const QDate day = point.date.date();
    // Tested before the point count, because a monthly trend of two or three points would
    // otherwise be labelled with weekdays.
    if (monthly)
        return monthShort(day.month());
    if (points < 11)
        return weekdayShort(day.dayOfWeek());
    return QStringLiteral("%1/%2").arg(day.day()).arg(day.month());
}

std::optional<Reports::HourBucket> busiestHour(const QList<Reports::HourBucket> &hours)
{
    std::optional<Reports::HourBucket> best;
    for (const Reports::HourBucket &bucket : hours) {
        // best starts empty rather than at 0, so the first bucket is taken even when its netto is
        // negative.
        if (!best || bucket.netto > best->netto)
            best = bucket;
    }
    return best;
}

std::optional<Reports::WeekdayBucket> busiestWeekday(const QList<Reports::WeekdayBucket> &weekdays)
{
    std::optional<Reports::WeekdayBucket> best;
    for (const Reports::WeekdayBucket &bucket : weekdays) {
        if (!best || bucket.netto > best->netto)
            best = bucket;
    }
    return best;
}

QList<Reports::HourBucket> hourRange(const QList<Reports::HourBucket> &hours)
{
    QList<Reports::HourBucket> out;
    if (hours.isEmpty())
        return out;
    // The ends come from the first and last elements, so the list must be ascending by hour:
    // buckets at 9 and 12 give 9, 10, 11 and 12.
    for (int hour = hours.first().hour; hour <= hours.last().hour; ++hour) {
        Reports::HourBucket bucket{hour, 0};
        for (const Reports::HourBucket &given : hours) {
            if (given.hour == hour)
                bucket.netto += given.netto;
        }
        out << bucket;
    }
    return out;
}

QList<Reports::WeekdayBucket> fullWeek(const QList<Reports::WeekdayBucket> &weekdays)
{
    QList<Reports::WeekdayBucket> out;
    // Input order does not matter here, duplicates are summed, and an empty list still gives seven
    // zero buckets.
    for (int weekday = 0; weekday < 7; ++weekday) {
        Reports::WeekdayBucket bucket{weekday, 0};
        for (const Reports::WeekdayBucket &given : weekdays) {
            if (given.weekday == weekday)
                bucket.netto += given.netto;
        }
        out << bucket;
    }
    return out;
}

QString twoDigitHour(int hour)
{
    return QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
}

QString rangeText(const ReportPeriod &period, const QString &separator)
{
    const QString from = DateX::date(period.from);
    const QString to = DateX::date(period.to);
    // The texts are compared too, since the bounds of a single day differ in seconds but read as
    // one date.
    if (period.from == period.to || from == to)
        return from;
    return from + separator + to;
}

double fractionOf(qint64 measure, qint64 first)
{
    return first == 0 ? 0.0 : double(measure) / double(first);
}

qint64 average(qint64 total, qint64 count)
{
    return count == 0 ? 0 : roundHalfAwayFromZero(double(total) / double(count));
}

} // namespace ReportLabels
