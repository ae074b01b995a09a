#pragma once

#include "data/local/sql_value.h"

#include <QString>

class DatabaseConnection;

// Writes that several data-access objects make the same way.
namespace DaoWrites {

// Marks the row with this id deleted and leaves it in place; returns the rows changed (0 or 1).
template<typename Table>
int softDeleteById(DatabaseConnection &connection, const QString &id)
{
    typename Table::Companion deleted;
    deleted.isDeleted = true;
    return Table().update(connection, deleted, QStringLiteral("id = ?"), {id});
}

} // namespace DaoWrites
