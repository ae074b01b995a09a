/*
 * Converts a SQLite value to an integer, double or text by switching on its type, and prepares
 * marks and arguments for lists of bound values. Numeric readings of a text fall back on one
 * prefix parser, and doubles on their way to an integer pass through one clamp.
 */
#include "data/local/sql_value.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// The longest leading number of a text, as SQLite reads "12abc" as 12.
double leadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    // For "12abc" the lengths 5, 4 and 3 fail and length 2 gives 12; without a numeric start the
    // result is 0.
    for (qsizetype length = trimmed.size(); length > 0; --length) {
        bool ok = false;
        const double value = trimmed.left(length).toDouble(&ok);
        if (ok)
            return value;
    }
    return 0.0;
}

qint64 clampToInt(double value)
{
    // NaN fails both comparisons below, so it must be caught before the cast, which is undefined
    // for values outside qint64's range.
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

} // namespace

qint64 SqlValue::toInt() const
{
    switch (m_type) {
    case Type::Integer:
        return m_integer;
    case Type::Real:
        return clampToInt(m_real);
    case Type::Text: {
        bool ok = false;
        // A whole number is read directly, since a detour through double would lose digits above
        // 2^53.
        const qint64 value = m_text.trimmed().toLongLong(&ok);
        return ok ? value : clampToInt(leadingNumber(m_text));
    }
    case Type::Null:
        break;
    }
    return 0;
}

double SqlValue::toDouble() const
{
    switch (m_type) {
    case Type::Integer:
        return double(m_integer);
    case Type::Real:
        return m_real;
    case Type::Text:
        return leadingNumber(m_text);
    case Type::Null:
        break;
    }
    return 0.0;
}

QString SqlValue::toText() const
{
    switch (m_type) {
    case Type::Integer:
        return QString::number(m_integer);
    case Type::Real:
        // Seventeen significant digits let the text read back as the same double.
        return QString::number(m_real, 'g', 17);
    case Type::Text:
        return m_text;
    case Type::Null:
        break;
    }
    return {};
}

QString sqlPlaceholders(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QStringLiteral(", "));
}

SqlArgs sqlTextArgs(const QList<QString> &texts)
{
    SqlArgs args;
    args.reserve(texts.size());
    for (const QString &text : texts)
        args << text;
    return args;
}
