#pragma once

#include "data/local/sql_value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The names of a result's columns, shared by all rows of one result.
class ResultColumns final
{
public:
    explicit ResultColumns(QStringList names);

    [[nodiscard]] const QStringList &names() const { return m_names; }
    [[nodiscard]] int indexOf(const QString &name) const { return m_index.value(name, -1); }

private:
    QStringList m_names;
    QHash<QString, int> m_index;
};

// One row of a query result: values by position or by result-column name.
class ResultRow final
{
public:
    ResultRow(std::shared_ptr<const ResultColumns> columns, QList<SqlValue> values);

    [[nodiscard]] int size() const { return int(m_values.size()); }
    [[nodiscard]] const SqlValue &at(int index) const { return m_values.at(index); }
    [[nodiscard]] QStringList columnNames() const { return m_columns->names(); }
    [[nodiscard]] bool contains(const QString &name) const { return m_columns->indexOf(name) >= 0; }
    // NULL when the result has no column of that name.
    [[nodiscard]] SqlValue value(const QString &name) const;

private:
    std::shared_ptr<const ResultColumns> m_columns;
    QList<SqlValue> m_values;
};
