/*
 * Gives pulled rows a stored name that no other live row of the table holds. storedName picks it
 * as a row is written; restore is for after the batch, since a name may only come free through a
 * later row. Both ask taken(), which leaves out the row's own id.
 */
#include "data/sync/remote/mirrored_names.h"

#include "foundation/utils/json.h"
#include "data/local/database_connection.h"
#include "data/sync/remote/cloud_row.h"

MirroredNames::MirroredNames(const char *table, const char *scopeField)
    : m_table(table)
    , m_scope(scopeField)
{}

QString MirroredNames::scopeOf(const Json &row) const
{
    return m_scope ? CloudRow::textOrEmpty(row, m_scope) : QString();
}

bool MirroredNames::taken(DatabaseConnection &db, const QString &scope, const QString &name,
                          const QString &id) const
{
    // Table and column names are the sources' own constants.
    QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE name = ? COLLATE NOCASE AND "
                                 "is_deleted = 0 AND id <> ?")
                      .arg(QLatin1StringView(m_table));
    SqlArgs args = {name, id};
    if (m_scope) {
        sql += QStringLiteral(" AND %1 = ?").arg(QLatin1StringView(m_scope));
        args << scope;
    }
    return db.selectOne(sql + QStringLiteral(" LIMIT 1"), args).has_value();
}

QString MirroredNames::storedName(DatabaseConnection &db, const QString &id, const Json &row) const
{
    const QString name = CloudRow::textOrEmpty(row, "name");
    // taken() looks at live rows only, so a deleted row can keep its name beside a live one.
    if (CloudRow::boolOf(row, "is_deleted"))
        return name;
    const QString scope = scopeOf(row);
    QString stored = name;
    // With "Kopi" and "Kopi (2)" held by others, the row is stored as "Kopi (3)".
    for (int n = 2; taken(db, scope, stored, id); ++n)
        stored = name + QStringLiteral(" (%1)").arg(n);
    return stored;
}

void MirroredNames::restore(DatabaseConnection &db,
                            const QList<std::pair<QString, const Json *>> &written) const
{
    // When two rows swap A and B, the first is stored as "B (2)" while the second still holds B.
    // Once the second has taken A, B is free and the first gets it here.
    for (const auto &[id, row] : written) {
        const QString name = CloudRow::textOrEmpty(*row, "name");
        const std::optional<ResultRow> stored = db.selectOne(
            QStringLiteral("SELECT name FROM %1 WHERE id = ?").arg(QLatin1StringView(m_table)),
            {id});
        if (!stored || stored->at(0).toText() == name || CloudRow::boolOf(*row, "is_deleted"))
            continue;
        if (!taken(db, scopeOf(*row), name, id))
            db.execute(QStringLiteral("UPDATE %1 SET name = ? WHERE id = ?")
                           .arg(QLatin1StringView(m_table)),
                       {name, id});
    }
}
