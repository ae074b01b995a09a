#include "data/local/daos/stock_balance.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"

namespace {

// From the per-(item, branch) totals the triggers keep beside the ledger: a few rows per item
// through idx_stock_balances_item instead of the item's whole history. A total holds the live
// rows only, so it equals the ledger's sum under the same branch rule.
const QString ItemSum = QStringLiteral("SELECT COALESCE(SUM(qty),0) AS bal FROM stock_balances"
                                       " WHERE item = ?1");

} // namespace

namespace StockBalance {

QString itemQuery(const DatabaseContext &db)
{
    // The id passed isSafeBranchId, as in stockBranchFilter().
    return ItemSum + db.stockBranchFilter(QString());
}

qint64 ofItem(DatabaseContext &db, const QString &itemId)
{
    return db.connection().scalar(itemQuery(db), {itemId}).toInt();
}

qint64 ofItemFrom(DatabaseContext &db, const QString &itemId, const std::optional<QString> &branch)
{
    if (!branch)
        return ofItem(db, itemId);
    return db.connection()
        .scalar(ItemSum + QStringLiteral(" AND (branch IS NULL OR branch = ?2)"), {itemId, *branch})
        .toInt();
}

QString subquery(const QString &itemColumn, const QString &branchFilter)
{
    // From the per-branch totals the triggers keep (stock_balances has the ledger's item and
    // branch columns, so the branch filter applies unchanged): a few rows per item instead of
    // its whole history. NULL, as a sum over no rows, when no live row counts.
    return QStringLiteral("(SELECT CASE WHEN SUM(%1.live_rows) > 0 THEN SUM(%1.qty) END"
                          " FROM stock_balances %1 WHERE %1.item = %2%3)")
        .arg(LedgerAlias, itemColumn, branchFilter);
}

QString subquery(const DatabaseContext &db, const QString &itemColumn)
{
    return subquery(itemColumn, db.stockBranchFilter(LedgerAlias));
}

} // namespace StockBalance
