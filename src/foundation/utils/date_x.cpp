/*
 * Converts between unix seconds and local calendar time, taking the current instant from Clock, so
 * a fixed clock also moves today's bounds and the default receipt date.
 */
#include "foundation/utils/date_x.h"

#include "foundation/utils/clock.h"

#include <QTimeZone>

namespace {

QDateTime nowLocal()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::nowMs());
}

qint64 localDayAt(const QDateTime &local, QTime time)
{
    // Converted to local time first, because a date-time in UTC may carry another calendar day:
    // 20:00 UTC on the 1st is 03:00 on the 2nd at UTC+7.
    const QDate day = local.toLocalTime().date();
    return DateX::toUnix(QDateTime(day, time));
}

} // namespace

qint64 DateX::nowUnix()
{
    return Clock::nowUnix();
}

qint64 DateX::toUnix(const QDateTime &local)
{
    return local.toMSecsSinceEpoch() / 1000;
}

QDateTime DateX::fromUnix(qint64 seconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000);
}

qint64 DateX::startOfDay(const QDateTime &local)
{
    return localDayAt(local, QTime(0, 0, 0));
}

qint64 DateX::endOfDay(const QDateTime &local)
{
    // This is the last whole second of the day, so a range using it must include its upper bound.
    return localDayAt(local, QTime(23, 59, 59));
}

qint64 DateX::todayStart()
{
    return startOfDay(nowLocal());
}

qint64 DateX::todayEnd()
{
    return endOfDay(nowLocal());
}

QString DateX::receiptDate(const std::optional<QDateTime> &local)
{
    const QDateTime when = local ? local->toLocalTime() : nowLocal();
    return when.toString(QStringLiteral("yyMMdd"));
}

QString DateX::pad3(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    // Zeros go on before the sign: 7 gives "007", -7 gives "-007", and 1234 stays as it is.
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString DateX::date(qint64 seconds)
{
    return fromUnix(seconds).toString(QStringLiteral("dd/MM/yyyy"));
}

QString DateX::dateTime(qint64 seconds)
{
    return fromUnix(seconds).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
