/*
 * Turns loosely typed JSON values of cloud rows into times, flags and numbers. Times and flags go
 * to CloudValue; moneyToInt takes integers itself and leaves the rest to doubleOrNull.
 */
#include "data/sync/sync_mappers.h"

#include "foundation/utils/json.h"
#include "foundation/utils/money.h"
#include "data/local/cloud_value.h"

#include <cmath>

namespace SyncMappers {

qint64 isoToUnix(const std::optional<QString> &text)
{
    return text ? CloudValue::isoToUnix(*text) : 0;
}

QString unixToIso(qint64 seconds)
{
    return CloudValue::unixToIso(seconds);
}

bool boolOf(const Json &value)
{
    return CloudValue::boolOf(value);
}

bool boolOrDefault(const Json &value, bool fallback)
{
    // The fallback replaces null only; an unrecognised value still goes through boolOf.
    return value.is_null() ? fallback : boolOf(value);
}

std::optional<double> doubleOrNull(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number())
        return value.get<double>();
    const QString text =
        value.is_string() ? value.get<QString>() : QString::fromStdString(value.dump());
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

qint64 moneyToInt(const Json &value)
{
    // Integers skip the double, which cannot hold every whole number beyond 2^53.
    if (value.is_number_integer())
        return value.get<qint64>();
    const std::optional<double> number = doubleOrNull(value);
    return number ? roundHalfAwayFromZero(*number) : 0;
}

} // namespace SyncMappers
