/*
 * Builds the supplier search as one SQL condition whose text and bound values go together into a
 * single select.
 */
#include "data/local/daos/supplier_dao.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/sql_condition.h"

SupplierDao::SupplierDao(DatabaseContext &db)
    : SoftDeleteDao(db)
{}

QList<Supplier> SupplierDao::search(const QString &text) const
{
    const SuppliersTable table;
    SqlCondition filter = SqlCondition::equals(table.isDeleted(), false);
    if (!text.isEmpty()) {
        filter = filter
                 && (SqlCondition::contains(table.name(), text)
                     || SqlCondition::contains(table.phone(), text));
    }
    // The ordering follows the finished condition, since a filter joined on after ORDER BY would
    // not be valid SQL.
    return table.select(m_db.connection(), filter.sql() + QStringLiteral(" ORDER BY name ASC"),
                        filter.args());
}
