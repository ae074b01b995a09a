#include "data/local/daos/category_dao.h"

#include "data/local/daos/dao_writes.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

CategoryDao::CategoryDao(DatabaseContext &db)
    : m_db(db)
{}

QList<Category> CategoryDao::getAll() const
{
    return CategoriesTable().select(m_db.connection(),
                                    QStringLiteral("is_deleted = 0 ORDER BY name ASC"));
}

std::optional<Category> CategoryDao::getById(const QString &id) const
{
    const QList<Category> rows =
        CategoriesTable().select(m_db.connection(), QStringLiteral("id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

void CategoryDao::upsert(const CategoriesCompanion &category)
{
    CategoriesTable().upsert(m_db.connection(), category);
}

int CategoryDao::softDelete(const QString &id)
{
    return DaoWrites::softDeleteById<CategoriesTable>(m_db.connection(), id);
}
