#pragma once

#include "data/local/sql_value.h"

#include <QString>

#include <optional>

// Reads of nullable result columns for the hand-written selects of the data-access objects.
namespace DaoReads {

[[nodiscard]] inline std::optional<QString> optionalText(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toText();
}

[[nodiscard]] inline std::optional<qint64> optionalInt(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}

} // namespace DaoReads
