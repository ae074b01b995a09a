/*
 * Reads and writes branch_item_prices through the sync database's connection, keeping no state but
 * a reference to that database, which must outlive the store. Clearing a price is an upsert with
 * is_deleted set: get and forBranch then pass the row over, while idOf still finds it, so a caller
 * can write to the same row again under its id.
 */
#include "data/sync/branch_price_store.h"

#include "data/local/database_connection.h"
#include "data/sync/sync_database.h"

#include <QSet>

BranchPriceStore::BranchPriceStore(SyncDatabase &db)
    : m_db(db)
{}

std::optional<BranchItemPrice> BranchPriceStore::get(const QString &branch,
                                                     const QString &item) const
{
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT * FROM branch_item_prices WHERE branch = ? AND item = ? AND "
                       "is_deleted = 0 LIMIT 1"),
        {branch, item});
    if (!row)
        return std::nullopt;
    return BranchItemPrice::fromRow(*row);
}

QList<BranchItemPrice> BranchPriceStore::forBranch(const QString &branch) const
{
    QList<BranchItemPrice> rows;
    // An upsert of a known id updates in place and keeps the rowid, so a repriced item does not
    // move in this list.
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT * FROM branch_item_prices WHERE branch = ? AND "
                            "is_deleted = 0 ORDER BY rowid"),
             {branch}))
        rows.append(BranchItemPrice::fromRow(row));
    return rows;
}

std::optional<QString> BranchPriceStore::idOf(const QString &branch, const QString &item) const
{
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT id FROM branch_item_prices WHERE branch = ? AND item = ?"),
        {branch, item});
    if (!row)
        return std::nullopt;
    return row->at(0).toText();
}

void BranchPriceStore::upsert(const BranchItemPrice &row)
{
    // Only a clash on id turns the insert into an update; a row of the same branch and item under
    // another id is not matched here.
    m_db.connection().execute(
        QStringLiteral("INSERT INTO branch_item_prices (id, branch, item, price, cost, "
                       "is_deleted, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO "
                       "UPDATE SET branch = excluded.branch, item = excluded.item, price = "
                       "excluded.price, cost = excluded.cost, is_deleted = excluded.is_deleted, "
                       "updated_at = excluded.updated_at"),
        {row.id, row.branch, row.item, row.price, row.cost, row.isDeleted, row.updatedAt});
}

// Removes rows outright, so idOf no longer finds them. Each distinct id takes one statement: the
// list a, b, a runs two. A throw leaves the remaining ids untried.
void BranchPriceStore::deleteByIds(const QStringList &ids)
{
    DatabaseConnection &db = m_db.connection();
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        db.execute(QStringLiteral("DELETE FROM branch_item_prices WHERE id = ?"), {id});
    }
}
