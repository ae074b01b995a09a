/*
 * Reads single fields out of JSON loyalty records. The strict readers, integer and text, throw
 * LoyaltyTypeError when a field has the wrong shape, while shownText and enabledFlag fall back to
 * a plain value so that a bad record can still be displayed or treated as off. isOn joins both
 * styles: it asks enabledFlag first, then runs integer on the two divisors and turns a throw into
 * false.
 */
#include "domain/sale/loyalty_record.h"

#include "foundation/utils/json.h"

#include <cmath>
#include <limits>

LoyaltyTypeError::LoyaltyTypeError(const QString &detail)
    : AppException(QStringLiteral("Data loyalty tidak valid."), detail.toStdString())
{}

namespace LoyaltyRecord {

qint64 integer(const Json &record, const char *key)
{
    const QString name = QString::fromLatin1(key);
    if (!record.is_object())
        throw LoyaltyTypeError(QStringLiteral("loyalty record is not an object"));
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number())
        throw LoyaltyTypeError(QStringLiteral("\"%1\" is missing or not a number").arg(name));
    // Unsigned must be tested before the general integer case, because is_number_integer is also
    // true for unsigned values. Without this branch 2^63 would come out as a negative number
    // instead of being refused.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            throw LoyaltyTypeError(QStringLiteral("\"%1\" is beyond 64 bits").arg(name));
        return static_cast<qint64>(value);
    }
    if (it->is_number_integer())
        return it->get<qint64>();
    // Cutting comes before the range check: 12.9 gives 12 and -12.9 gives -12, while NaN and
    // infinity pass through trunc unchanged and are refused below.
    const double truncated = std::trunc(it->get<double>());
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ because -2^63 fits in qint64 and 2^63 does not; casting a double outside
    // that range is undefined behaviour.
    if (!std::isfinite(truncated) || truncated >= limit || truncated < -limit)
        throw LoyaltyTypeError(QStringLiteral("\"%1\" is beyond 64 bits").arg(name));
    return static_cast<qint64>(truncated);
}

QString shownText(const Json &record, const char *key)
{
    if (!record.is_object())
        return {};
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return it->get<QString>();
    if (it->is_number_unsigned())
        return QString::number(it->get<std::uint64_t>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number()) {
        const double truncated = std::trunc(it->get<double>());
        if (!std::isfinite(truncated))
            return {};
        // A value such as -0.4 is cut to negative zero, which equals 0 here and so shows without a
        // minus sign. Format 'f' keeps large values out of exponent notation.
        return truncated == 0 ? QStringLiteral("0") : QString::number(truncated, 'f', 0);
    }
    return QString::fromStdString(it->dump());
}

QString text(const Json &record, const char *key)
{
    if (!record.is_object())
        throw LoyaltyTypeError(QStringLiteral("loyalty record is not an object"));
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        throw LoyaltyTypeError(
            QStringLiteral("\"%1\" is missing or not text").arg(QString::fromLatin1(key)));
    return it->get<QString>();
}

bool enabledFlag(const Json &program)
{
    if (!program.is_object())
        return false;
    const auto it = program.find("enabled");
    if (it == program.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // Integer 1 and real 1.0 both count as on; 2 or the text "1" do not.
    return it->is_number() && it->get<double>() == 1.0;
}

bool isOn(const Json &program)
{
    if (!enabledFlag(program))
        return false;
    try {
        return integer(program, "earn_every") >= 1 && integer(program, "redeem_value") >= 1;
    } catch (const LoyaltyTypeError &) {
        return false;
    }
}

} // namespace LoyaltyRecord
