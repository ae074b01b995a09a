/*
 * Runs list, look-up, upsert and mark-as-deleted for several tables through one template, with the
 * table type supplying name, key and columns. Only the list filters on is_deleted.
 */
#include "data/local/daos/soft_delete_dao.h"

#include "data/local/daos/dao_writes.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/customer_supplier_tables.h"
#include "data/local/tables/settings_tables.h"

namespace {

template<typename Table>
QString keyEquals()
{
    // Uses the first primary key column alone, so the table needs a single-column key; the value
    // itself is bound.
    return Table().primaryKey().first().escapedName() + QStringLiteral(" = ?");
}

} // namespace

template<typename Table>
SoftDeleteDao<Table>::SoftDeleteDao(DatabaseContext &db, const char *orderBy)
    : m_db(db)
    , m_orderBy(orderBy)
{}

template<typename Table>
QList<typename SoftDeleteDao<Table>::Row> SoftDeleteDao<Table>::getAll() const
{
    // The order text is pasted into the SQL, not bound, and only its pointer is kept, so pass a
    // string literal.
    return Table().select(m_db.connection(), QStringLiteral("is_deleted = 0 ORDER BY ")
                                                 + QLatin1StringView(m_orderBy));
}

template<typename Table>
std::optional<typename SoftDeleteDao<Table>::Row>
SoftDeleteDao<Table>::getById(const QString &key) const
{
    return Table().selectOne(m_db.connection(), keyEquals<Table>(), {key});
}

template<typename Table>
void SoftDeleteDao<Table>::upsert(const Companion &row)
{
    Table().upsert(m_db.connection(), row);
}

template<typename Table>
int SoftDeleteDao<Table>::softDelete(const QString &key)
{
    return DaoWrites::softDeleteById<Table>(m_db.connection(), key);
}

// The template bodies live in this .cpp, so another table needs its own line here or its users
// fail to link.
template class SoftDeleteDao<CategoriesTable>;
template class SoftDeleteDao<CustomersTable>;
template class SoftDeleteDao<SuppliersTable>;
template class SoftDeleteDao<SettingPaymentMethodsTable>;
