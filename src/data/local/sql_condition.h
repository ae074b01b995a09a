#pragma once

#include "data/local/sql_value.h"

#include <QString>

class Column;

// A WHERE condition built in code from typed columns and values. Its SQL text holds nothing but
// column names from the schema, fixed operators and "?" marks; every value is bound from args().
class SqlCondition final
{
public:
    // The condition every row meets.
    SqlCondition();

    [[nodiscard]] static SqlCondition equals(const Column &column, const SqlValue &value);
    // SQLite's LIKE: "%" and "_" in the pattern are wildcards, ASCII letters match in any case.
    [[nodiscard]] static SqlCondition like(const Column &column, const QString &pattern);
    // like(column, "%" + text + "%").
    [[nodiscard]] static SqlCondition contains(const Column &column, const QString &text);
    [[nodiscard]] static SqlCondition isNull(const Column &column);
    // The column holds more than white space: TRIM(COALESCE(column, '')) <> ''.
    [[nodiscard]] static SqlCondition isNotBlank(const Column &column);

    [[nodiscard]] SqlCondition operator&&(const SqlCondition &other) const;
    [[nodiscard]] SqlCondition operator||(const SqlCondition &other) const;
    [[nodiscard]] SqlCondition operator!() const;

    [[nodiscard]] const QString &sql() const { return m_sql; }
    [[nodiscard]] const SqlArgs &args() const { return m_args; }

private:
    SqlCondition(QString sql, SqlArgs args);

    QString m_sql;
    SqlArgs m_args;
};
