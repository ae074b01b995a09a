/*
 * Builds WHERE conditions as SQL text paired with an argument list, where the n-th "?" in the text
 * takes the n-th argument. The static builders test one column each, and the operators join
 * finished conditions into a new one, leaving their operands unchanged.
 */
#include "data/local/sql_condition.h"

#include "data/local/table_base.h"

SqlCondition::SqlCondition()
    : m_sql(QStringLiteral("1"))
{}

SqlCondition::SqlCondition(QString sql, SqlArgs args)
    : m_sql(std::move(sql))
    , m_args(std::move(args))
{}

SqlCondition SqlCondition::equals(const Column &column, const SqlValue &value)
{
    // "= NULL" is never true; a NULL asks for IS NULL.
    if (value.isNull())
        return isNull(column);
    return SqlCondition(column.qualifiedName() + QStringLiteral(" = ?"), {value});
}

SqlCondition SqlCondition::like(const Column &column, const QString &pattern)
{
    return SqlCondition(column.qualifiedName() + QStringLiteral(" LIKE ?"), {pattern});
}

SqlCondition SqlCondition::contains(const Column &column, const QString &text)
{
    return like(column, QLatin1Char('%') + text + QLatin1Char('%'));
}

SqlCondition SqlCondition::isNull(const Column &column)
{
    return SqlCondition(column.qualifiedName() + QStringLiteral(" IS NULL"), {});
}

SqlCondition SqlCondition::isNotBlank(const Column &column)
{
    // COALESCE turns NULL into '' so the test is false for it; NULL <> '' would be NULL, and would
    // stay NULL under operator!.
    return SqlCondition(QStringLiteral("TRIM(COALESCE(%1, '')) <> ''").arg(column.qualifiedName()),
                        {});
}

SqlCondition SqlCondition::operator&&(const SqlCondition &other) const
{
    // The parentheses keep each side whole, so (a OR b) AND c isn't read as a OR (b AND c). Left
    // arguments come first, as the left marks do.
    return SqlCondition(QStringLiteral("(%1) AND (%2)").arg(m_sql, other.m_sql),
                        m_args + other.m_args);
}

SqlCondition SqlCondition::operator||(const SqlCondition &other) const
{
    return SqlCondition(QStringLiteral("(%1) OR (%2)").arg(m_sql, other.m_sql),
                        m_args + other.m_args);
}

SqlCondition SqlCondition::operator!() const
{
    return SqlCondition(QStringLiteral("NOT (%1)").arg(m_sql), m_args);
}
