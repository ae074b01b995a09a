#pragma once

#include "data/local/sql_value.h"

#include <QString>

class DatabaseConnection;

// Writes that several data-access objects make the same way.
namespace DaoWrites {

// Marks the row with this key deleted and leaves it in place; returns the rows changed (0 or 1).
template<typename Table>
int softDeleteById(DatabaseConnection &connection, const QString &key)
{
    const Table table;
    typename Table::Companion deleted;
    deleted.isDeleted = true;
    return table.update(connection, deleted,
                        table.primaryKey().first().escapedName() + QStringLiteral(" = ?"), {key});
}

} // namespace DaoWrites
