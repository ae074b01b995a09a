#include "data/local/daos/supplier_dao.h"

#include "data/local/daos/dao_writes.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/sql_condition.h"

SupplierDao::SupplierDao(DatabaseContext &db)
    : m_db(db)
{}

QList<Supplier> SupplierDao::getAll() const
{
    return SuppliersTable().select(m_db.connection(),
                                   QStringLiteral("is_deleted = 0 ORDER BY name ASC"));
}

std::optional<Supplier> SupplierDao::getById(const QString &id) const
{
    const QList<Supplier> rows =
        SuppliersTable().select(m_db.connection(), QStringLiteral("id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

void SupplierDao::upsert(const SuppliersCompanion &supplier)
{
    SuppliersTable().upsert(m_db.connection(), supplier);
}

int SupplierDao::softDelete(const QString &id)
{
    return DaoWrites::softDeleteById<SuppliersTable>(m_db.connection(), id);
}

QList<Supplier> SupplierDao::search(const QString &text) const
{
    const SuppliersTable table;
    SqlCondition filter = SqlCondition::equals(table.isDeleted(), false);
    if (!text.isEmpty()) {
        filter = filter
                 && (SqlCondition::contains(table.name(), text)
                     || SqlCondition::contains(table.phone(), text));
    }
    return table.select(m_db.connection(), filter.sql() + QStringLiteral(" ORDER BY name ASC"),
                        filter.args());
}
