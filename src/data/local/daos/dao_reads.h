/*
 * Turns result columns into C++ values. The overloads taking a row fetch the value by name through
 * column() and pass it either to the overload taking a value or straight to a conversion. The
 * optional readers test for NULL first; textOf, intOf, realOf and boolOf do not, so they suit
 * columns that are never NULL or whose NULL needs no telling apart.
 */
#pragma once

#include "data/local/result_row.h"
#include "data/local/sql_value.h"

#include <QString>

#include <optional>

// Reads of result columns for the hand-written selects of the data-access objects: a value, or
// of a nullable column none for NULL. A column the result lacks reads as NULL.
namespace DaoReads {

// NULL is tested before the conversion, so a stored empty text stays distinct from no text.
[[nodiscard]] inline std::optional<QString> optionalText(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toText();
}

// A stored 0 comes back as 0; only NULL gives nullopt.
[[nodiscard]] inline std::optional<qint64> optionalInt(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}

[[nodiscard]] inline std::optional<double> optionalReal(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// Three outcomes: true, false and not set.
[[nodiscard]] inline std::optional<bool> optionalBool(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toBool();
}

// The column of that result name.
[[nodiscard]] inline SqlValue column(const ResultRow &row, const char *name)
{
    // The name must be the one the select gives the column, such as order_id for "o.id AS
    // order_id".
    return row.value(QString::fromLatin1(name));
}

[[nodiscard]] inline QString textOf(const ResultRow &row, const char *name)
{
    return column(row, name).toText();
}

[[nodiscard]] inline qint64 intOf(const ResultRow &row, const char *name)
{
    return column(row, name).toInt();
}

[[nodiscard]] inline double realOf(const ResultRow &row, const char *name)
{
    return column(row, name).toDouble();
}

[[nodiscard]] inline bool boolOf(const ResultRow &row, const char *name)
{
    return column(row, name).toBool();
}

// A misspelt name gives nullopt just as NULL does, with no error to reveal it.
[[nodiscard]] inline std::optional<QString> optionalText(const ResultRow &row, const char *name)
{
    return optionalText(column(row, name));
}

[[nodiscard]] inline std::optional<qint64> optionalInt(const ResultRow &row, const char *name)
{
    return optionalInt(column(row, name));
}

[[nodiscard]] inline std::optional<double> optionalReal(const ResultRow &row, const char *name)
{
    return optionalReal(column(row, name));
}

[[nodiscard]] inline std::optional<bool> optionalBool(const ResultRow &row, const char *name)
{
    return optionalBool(column(row, name));
}

} // namespace DaoReads
