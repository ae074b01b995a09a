/*
 * Turns amounts into grouped text and back, and does arithmetic that stops at the ends of qint64.
 * Formatting splits an amount into a sign and an unsigned magnitude, and doubles are rounded to
 * integers first, so both kinds share one grouping routine.
 */
#include "foundation/utils/money.h"

#include <cmath>
#include <limits>

namespace {

QString groupDigits(quint64 magnitude)
{
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    // Counts the digits before the first full group: 1234567 has a lead of 1, so points fall
    // before indexes 1 and 4, giving 1.234.567.
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i - lead) % 3 == 0)
            out += QLatin1Char('.');
        out += digits.at(i);
    }
    return out;
}

quint64 magnitudeOf(qint64 amount)
{
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest qint64,
    // whose negation does not fit the signed type.
    return amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
}

} // namespace

qint64 roundHalfAwayFromZero(double value)
{
    const double rounded = std::round(value);
    if (!std::isfinite(rounded))
        return 0;
    // The bound is 2^63, one past the largest qint64; converting a double that large would be
    // undefined behaviour, so it is clamped before the cast.
    if (rounded >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

QString Money::format(qint64 amount)
{
    const QString digits = groupDigits(magnitudeOf(amount));
    return amount < 0 ? QStringLiteral("-Rp") + digits : QStringLiteral("Rp") + digits;
}

QString Money::format(double amount)
{
    return format(roundHalfAwayFromZero(amount));
}

QString Money::plain(qint64 amount)
{
    const QString digits = groupDigits(magnitudeOf(amount));
    return amount < 0 ? QLatin1Char('-') + digits : digits;
}

QString Money::plain(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    // "#,##0.###": at most three fraction digits, rounded half away from zero, zeros dropped.
    const qint64 thousandths = roundHalfAwayFromZero(amount * 1000.0);
    const quint64 magnitude = magnitudeOf(thousandths);
    const quint64 whole = magnitude / 1000;
    // Padding to three places keeps leading zeros: 1234.05 becomes 1234050 thousandths, fraction
    // "050", trimmed to "05" and shown as 1.234,05.
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString out = groupDigits(whole);
    if (!fraction.isEmpty())
        out += QLatin1Char(',') + fraction;
    return thousandths < 0 ? QLatin1Char('-') + out : out;
}

qint64 Money::parse(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    quint64 value = 0;
    bool any = false;
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        any = true;
        const quint64 digit = quint64(c.unicode() - '0');
        // Tested before multiplying, so value * 10 + digit stays within the limit; an overflow
        // gives 0 for the whole text, not a shortened amount.
        if (value > (limit - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return any ? qint64(value) : 0;
}

namespace {

qint64 saturated(bool positive)
{
    return positive ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace

qint64 MoneyMath::add(qint64 a, qint64 b)
{
    qint64 out = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    return __builtin_add_overflow(a, b, &out) ? saturated(b > 0) : out;
}

qint64 MoneyMath::subtract(qint64 a, qint64 b)
{
    qint64 out = 0;
    return __builtin_sub_overflow(a, b, &out) ? saturated(b < 0) : out;
}

qint64 MoneyMath::multiply(qint64 a, qint64 b)
{
    qint64 out = 0;
    // Equal signs mean the true product is positive; a zero operand cannot overflow, so it never
    // reaches this choice.
    return __builtin_mul_overflow(a, b, &out) ? saturated((a < 0) == (b < 0)) : out;
}

bool MoneyMath::inRange(qint64 amount)
{
    return amount >= -maxAmount && amount <= maxAmount;
}
