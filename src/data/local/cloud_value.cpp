#include "data/local/cloud_value.h"

#include "foundation/utils/json.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cstdio>

bool CloudValue::boolOf(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() == 1.0;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        return text == "1" || text == "true";
    }
    return false;
}

qint64 CloudValue::isoToUnix(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // The fraction is dropped, not rounded: ".999999" must not reach the next second.
    static const QRegularExpression fraction(QStringLiteral("(:\\d{2})[.,]\\d+"));
    const QDateTime parsed = QDateTime::fromString(
        QString(trimmed).replace(fraction, QStringLiteral("\\1")), Qt::ISODate);
    return parsed.isValid() ? parsed.toSecsSinceEpoch() : 0;
}

qint64 CloudValue::isoToUnix(const Json &value)
{
    return value.is_string() ? isoToUnix(value.get<QString>()) : 0;
}

QString CloudValue::unixToIso(qint64 seconds)
{
    // By hand for the years a till writes: formatting through QDateTime costs more than the rest
    // of a row's payload, and every row of a sale carries a time.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((86399 - seconds) / 86400);
    const qint64 ofDay = seconds - days * 86400;
    const QDate date = QDate::fromJulianDay(2440588 + days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) {
        return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
            .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    }
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000Z",
                                     date.year(), date.month(), date.day(), int(ofDay / 3600),
                                     int(ofDay / 60 % 60), int(ofDay % 60));
    return QString::fromLatin1(text, length);
}
