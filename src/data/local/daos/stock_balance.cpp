#include "data/local/daos/stock_balance.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"

namespace {

// is_deleted holds 0 or 1 only (its CHECK): "= 0" makes it part of the index range of
// idx_stocks_item_active, so deleted rows are skipped instead of read and tested.
const QString ItemSum = QStringLiteral("SELECT COALESCE(SUM(qty),0) AS bal FROM stocks"
                                       " WHERE item = ? AND is_deleted = 0");

} // namespace

namespace StockBalance {

QString itemQuery(const DatabaseContext &db)
{
    const std::optional<QString> branch = db.activeStockBranch();
    if (!branch)
        return ItemSum;
    // The rows without a branch and the branch's own, as two ranges of
    // idx_stocks_item_branch_active (item, branch, is_deleted, qty): only counted rows are read
    // and nothing but qty is looked at, so a best seller's long history stays cheap. is_deleted
    // holds 0 or 1 only (its CHECK), so "= 0" counts the same rows as "!= 1". The id passed
    // isSafeBranchId, as in stockBranchFilter().
    return QStringLiteral(
               "SELECT (SELECT COALESCE(SUM(qty),0) FROM stocks WHERE item = ?1 AND branch IS NULL "
               "AND is_deleted = 0) + (SELECT COALESCE(SUM(qty),0) FROM stocks WHERE item = ?1 "
               "AND branch = '%1' AND is_deleted = 0) AS bal")
        .arg(*branch);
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
        .scalar(ItemSum + QStringLiteral(" AND (branch IS NULL OR branch = ?)"), {itemId, *branch})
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
