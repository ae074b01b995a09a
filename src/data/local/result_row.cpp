#include "data/local/result_row.h"

#include <utility>

ResultColumns::ResultColumns(QStringList names)
    : m_names(std::move(names))
{
    // The first of two equally named columns wins, as a by-name read of SQLite would.
    for (int i = int(m_names.size()) - 1; i >= 0; --i)
        m_index.insert(m_names.at(i), i);
}

ResultRow::ResultRow(std::shared_ptr<const ResultColumns> columns, QList<SqlValue> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{}

SqlValue ResultRow::value(const QString &name) const
{
    const int index = m_columns->indexOf(name);
    return index < 0 ? SqlValue() : m_values.at(index);
}
