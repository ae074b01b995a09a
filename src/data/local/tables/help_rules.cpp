/*
 * Turns a JSON number of whichever kind into a qint64, testing unsigned first because the library
 * also counts unsigned values as integers.
 */
#include "data/local/tables/help_rules.h"

#include "foundation/utils/json.h"

#include <cmath>
#include <limits>

qint64 helpSortValue(const Json &value)
{
    if (value.is_number_unsigned())
        return value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                   ? 0
                   : qint64(value.get<quint64>());
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_number_float())
        return 0;
    const double number = std::trunc(value.get<double>());
    // The bound sits just below the qint64 limit of about 9.22e18, so the cast below stays in
    // range.
    if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
        return 0;
    return qint64(number);
}
