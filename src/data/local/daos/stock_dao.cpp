/*
 * Writes stock movements and cards, and answers questions about balances, stock value, unsold
 * items and movement history. Balances come from the per-branch totals in stock_balances, through
 * StockBalance or a grouped query, while the movement pages read the ledger rows themselves. The
 * context's stock branch filter is applied to both, but not to look-ups by id or note, nor to
 * cards. A caller that computes a new movement from a balance should read the balance and insert
 * within one transaction(), so that no other write comes between them.
 */
#include "data/local/daos/stock_dao.h"

#include "foundation/utils/app_constants.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/daos/stock_balance.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

using DaoReads::intOf;
using DaoReads::optionalInt;
using DaoReads::optionalText;
using DaoReads::textOf;

namespace {

// Reads columns by name, so each query that uses it has to deliver item_id, item_name, product_id,
// product_name and balance under exactly these names.
ItemBalanceRow itemBalanceRow(const ResultRow &row)
{
    return ItemBalanceRow{.itemId = textOf(row, "item_id"),
                          .itemName = optionalText(row, "item_name"),
                          .productId = textOf(row, "product_id"),
                          .productName = optionalText(row, "product_name"),
                          .balance = optionalInt(row, "balance")};
}

} // namespace

StockDao::StockDao(DatabaseContext &db)
    : m_db(db)
{}

void StockDao::transaction(const std::function<void()> &body)
{
    m_db.connection().transaction(body);
}

qint64 StockDao::insertMovement(const StocksCompanion &movement)
{
    // The branch is filled in before the insert, so the movement counts in the balance of the
    // branch it was made from.
    return StocksTable().insert(m_db.connection(), m_db.withStockBranch(movement));
}

qint64 StockDao::lastStockBalance(const QString &itemId) const
{
    return StockBalance::ofItem(m_db, itemId);
}

QList<ItemBalanceRow> StockDao::itemBalances() const
{
    // The LEFT JOIN keeps items whose product is missing; their NULL names sort first. The balance
    // is deliberately not coalesced: NULL tells "no counted movement" apart from a balance of 0.
    const QString sql =
        QStringLiteral("SELECT i.id AS item_id, i.name AS item_name, i.product AS product_id, "
                       "p.name AS product_name, %1 AS balance "
                       "FROM items i LEFT JOIN products p ON p.id = i.product "
                       "WHERE i.is_deleted = 0 AND i.stock_enabled = 1 ORDER BY p.name, p.id, i.id")
            .arg(StockBalance::subquery(m_db, QStringLiteral("i.id")));
    QList<ItemBalanceRow> rows;
    for (const ResultRow &row : m_db.connection().select(sql))
        rows << itemBalanceRow(row);
    return rows;
}

QList<ItemBalanceRow> StockDao::itemBalancesPaged(const ItemBalanceFilter &filter, int offset) const
{
    // Two arms in the page's order: items whose product row is missing (a NULL name sorts
    // first), then products walked along idx_products_name with their items. Each arm comes out
    // already ordered, so the merge stops after the page instead of summing every item's ledger
    // and sorting. Within one name, products keep their id order and items theirs.
    const QString balance = StockBalance::subquery(
        QStringLiteral("i.id"), m_db.stockBranchFilter(StockBalance::LedgerAlias));
    // The two WHERE texts must stay mutually exclusive, because UNION ALL does not remove
    // duplicates: this one takes only items without a product row, the other reaches items only
    // through an existing product. A new filter has to be added to both, or it would apply to part
    // of the list.
    QString orphanWhere =
        QStringLiteral("i.is_deleted = 0 AND i.stock_enabled = 1 "
                       "AND NOT EXISTS (SELECT 1 FROM products p WHERE p.id = i.product)");
    QString productWhere = QStringLiteral("i.is_deleted = 0 AND i.stock_enabled = 1");
    // Kept apart because the placeholders of the two arms do not follow the order in which the
    // filters are added below; they are joined once the statement is complete.
    SqlArgs orphanArgs;
    SqlArgs productArgs;
    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        const QString pattern = QLatin1Char('%') + search + QLatin1Char('%');
        // Without a product row only the item's own name can match.
        orphanWhere += QStringLiteral(" AND i.name LIKE ?");
        orphanArgs << pattern;
        productWhere += QStringLiteral(" AND (p.name LIKE ? OR i.name LIKE ?)");
        productArgs << pattern << pattern;
    }
    if (filter.categoryId && !filter.categoryId->isEmpty()) {
        // A category never matches an item without a product.
        orphanWhere += QStringLiteral(" AND 0");
        productWhere += QStringLiteral(" AND p.category = ?");
        productArgs << *filter.categoryId;
    }
    // One balance expression per row even when both bounds are given.
    const QString bounded = QStringLiteral("COALESCE(%1, 0)").arg(balance);
    // The same bounds text goes into both arms, so its arguments are passed twice. The COALESCE
    // lets an item without movements pass a maximum of 5 as 0, where a comparison with NULL would
    // drop it; a minimum of 1 excludes it. Both bounds are inclusive.
    QString bounds;
    SqlArgs boundArgs;
    if (filter.maxBalance && filter.minBalance) {
        bounds = QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(bounded);
        boundArgs << *filter.minBalance << *filter.maxBalance;
    } else if (filter.maxBalance) {
        bounds = QStringLiteral(" AND %1 <= ?").arg(bounded);
        boundArgs << *filter.maxBalance;
    } else if (filter.minBalance) {
        bounds = QStringLiteral(" AND %1 >= ?").arg(bounded);
        boundArgs << *filter.minBalance;
    }

    // A UNION takes its column names from the first arm, so the aliases there serve the ORDER BY
    // and itemBalanceRow(). product_key is selected only for sorting: it keeps products of the
    // same name apart and the pages stable. INDEXED BY makes the statement fail if
    // idx_products_name does not exist, so the index cannot be renamed or dropped on its own.
    const QString sql =
        QStringLiteral("SELECT i.id AS item_id, i.name AS item_name, i.product AS product_id, "
                       "NULL AS product_name, NULL AS product_key, %1 AS balance FROM items i "
                       "WHERE %2%4 "
                       "UNION ALL "
                       "SELECT i.id, i.name, i.product, p.name, p.id, %1 "
                       "FROM products p INDEXED BY idx_products_name "
                       "JOIN items i ON i.product = p.id WHERE %3%4 "
                       "ORDER BY product_name, product_key, item_id LIMIT ? OFFSET ?")
            .arg(balance, orphanWhere, productWhere, bounds);
    // Follows the question marks from left to right. A search for "tea" with a maximum of 5 at
    // offset 50 binds %tea%, 5 for the first arm, %tea%, %tea%, 5 for the second, then 50 and 50
    // for LIMIT and OFFSET.
    const SqlArgs args =
        orphanArgs + boundArgs + productArgs + boundArgs + SqlArgs{PageSize, offset};
    QList<ItemBalanceRow> rows;
    for (const ResultRow &row : m_db.connection().select(sql, args))
        rows << itemBalanceRow(row);
    return rows;
}

QHash<QString, qint64> StockDao::balancesByItem() const
{
    // WHERE 1 gives the branch filter, which starts with AND, something to attach to. HAVING drops
    // items whose counted rows are all deleted, so they are absent from the hash rather than
    // present with 0; a caller has to treat a missing key as no movement.
    QHash<QString, qint64> balances;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT item, SUM(qty) AS bal FROM stock_balances WHERE 1")
             + m_db.stockBranchFilter()
             + QStringLiteral(" GROUP BY item HAVING SUM(live_rows) > 0"))) {
        // Read by position, so the order of the two selected columns must stay item, then sum.
        balances.insert(row.at(0).toText(), row.at(1).toInt());
    }
    return balances;
}

BalanceSummary StockDao::balanceSummary(qint64 lowThreshold) const
{
    // MATERIALIZED has the balance of each item worked out once, though the outer query uses it
    // twice. Items without movements take part as 0: balances of 12, 3 and none with a threshold
    // of 5 give total 15, items 3 and low 2.
    const QString sql =
        QStringLiteral("WITH b AS MATERIALIZED (SELECT COALESCE(%1, 0) AS bal FROM items i "
                       "WHERE i.is_deleted = 0 AND i.stock_enabled = 1) "
                       "SELECT COALESCE(SUM(bal), 0) AS total, COUNT(*) AS items, "
                       "COALESCE(SUM(CASE WHEN bal <= ? THEN 1 ELSE 0 END), 0) AS low FROM b")
            .arg(StockBalance::subquery(m_db, QStringLiteral("i.id")));
    const std::optional<ResultRow> row = m_db.connection().selectOne(sql, {lowThreshold});
    if (!row)
        return {};
    return BalanceSummary{intOf(*row, "total"), intOf(*row, "items"), intOf(*row, "low")};
}

StockValueSummary StockDao::stockValue() const
{
    // One grouped pass over the per-branch totals the triggers keep, then each item's cost and
    // flags by its key. Items whose rows are all deleted have no live row and count nowhere.
    const QString sql =
        QStringLiteral(
            "WITH b AS (SELECT item, SUM(qty) AS bal FROM stock_balances "
            "WHERE 1%1 GROUP BY item HAVING SUM(live_rows) > 0) "
            "SELECT CAST(COALESCE(SUM(b.bal * COALESCE(i.cost, 0)), 0) AS INTEGER) AS value, "
            "COUNT(*) AS items, "
            "COALESCE(SUM(CASE WHEN b.bal <= ? THEN 1 ELSE 0 END), 0) AS low "
            "FROM b CROSS JOIN items i ON i.id = b.item "
            "WHERE i.is_deleted = 0 AND i.stock_enabled = 1")
            .arg(m_db.stockBranchFilter());
    // Items without a counted movement are left out here, so balances of 12, 3 and none give items
    // 2 and low 1, unlike balanceSummary(). In SQLite, CROSS JOIN fixes the join order, so the
    // grouped totals drive and items is looked up by id. The CAST cuts the finished sum, not each
    // product: 2.6 plus 2.6 gives 5. A missing cost counts as 0.
    const std::optional<ResultRow> row = m_db.connection().selectOne(sql, {LowStockLevel});
    if (!row)
        return {};
    return StockValueSummary{intOf(*row, "value"), intOf(*row, "items"), intOf(*row, "low")};
}

QList<DeadStockRow> StockDao::deadStock(qint64 start, qint64 end) const
{
    // The test for oi.item IS NOT NULL is essential: a single NULL in the list would keep NOT IN
    // from ever being true, and the result would be empty. The time window applies to the creation
    // of the order. The outer bal > 0 also drops items whose balance is NULL, and the item id
    // settles the order of equal balances.
    const QString sql =
        QStringLiteral("WITH b AS MATERIALIZED (SELECT i.id AS item_id, i.name AS item_name, "
                       "p.name AS product_name, %1 AS bal "
                       "FROM items i LEFT JOIN products p ON p.id = i.product "
                       "WHERE i.is_deleted = 0 AND i.stock_enabled = 1 AND i.id NOT IN ("
                       "SELECT oi.item FROM order_items oi JOIN orders o ON o.id = oi.orders "
                       "WHERE oi.item IS NOT NULL AND oi.is_deleted = 0 AND o.status = ? "
                       "AND o.is_deleted = 0 "
                       "AND o.created_at >= ? AND o.created_at <= ?)) "
                       "SELECT item_name, product_name, bal AS balance FROM b WHERE bal > 0 "
                       "ORDER BY bal DESC, item_id")
            .arg(StockBalance::subquery(m_db, QStringLiteral("i.id")));
    QList<DeadStockRow> rows;
    for (const ResultRow &row :
         m_db.connection().select(sql, {QString(DocStatus::Completed), start, end})) {
        rows << DeadStockRow{optionalText(row, "item_name"), optionalText(row, "product_name"),
                             intOf(row, "balance")};
    }
    return rows;
}

QList<MovementRow> StockDao::movementsByItem(const QString &itemId, int offset) const
{
    // The condition is appended after an existing WHERE, so it has to begin with " AND" and name
    // the stocks table, as the joined tables have columns of the same name.
    return movementPage(QStringLiteral(" AND stocks.item = ?"), {itemId}, offset);
}

QList<MovementRow> StockDao::movementsByCard(const QString &cardId, int offset) const
{
    return movementPage(QStringLiteral(" AND stocks.stock_card = ?"), {cardId}, offset);
}

QList<MovementRow> StockDao::allMovements(int offset) const
{
    return movementPage({}, {}, offset);
}

// Shared by the three page methods. The condition becomes part of the SQL text, so it must be
// fixed text with its values passed in args, in the order of its question marks.
QList<MovementRow> StockDao::movementPage(const QString &condition, const SqlArgs &args,
                                          int offset) const
{
    // Ids grow with every insert, so id order is insertion order even within one second.
    const QString sql =
        QStringLiteral("SELECT stocks.id AS id, stocks.type AS type, stocks.qty AS qty, "
                       "stocks.stock AS stock, stocks.created_at AS created_at, "
                       "stocks.note AS note, i.name AS item_name, p.name AS product_name "
                       "FROM stocks LEFT JOIN items i ON i.id = stocks.item "
                       "LEFT JOIN products p ON p.id = i.product "
                       "WHERE stocks.is_deleted != 1")
        + condition + m_db.stockBranchFilter(QStringLiteral("stocks"))
        + QStringLiteral(" ORDER BY stocks.id DESC LIMIT ? OFFSET ?");
    QList<MovementRow> rows;
    // The page size and offset come after the caller's values because LIMIT and OFFSET end the
    // statement. The branch filter in between is given no value here.
    for (const ResultRow &row : m_db.connection().select(sql, args + SqlArgs{PageSize, offset})) {
        rows << MovementRow{.id = intOf(row, "id"),
                            .type = textOf(row, "type"),
                            .qty = intOf(row, "qty"),
                            .stock = intOf(row, "stock"),
                            .createdAt = intOf(row, "created_at"),
                            .note = optionalText(row, "note"),
                            .itemName = optionalText(row, "item_name"),
                            .productName = optionalText(row, "product_name")};
    }
    return rows;
}

QList<Stock> StockDao::movementsByIds(const QList<qint64> &ids) const
{
    // Without ids there is nothing to look up, so no statement with an empty IN list is built.
    if (ids.isEmpty())
        return {};
    QStringList marks;
    SqlArgs args;
    // One question mark per id: 7, 3, 7 becomes "?,?,?" and returns row 3, then row 7, once each.
    // Unknown ids are simply absent, so the result can be shorter than the input and must not be
    // matched to it by position.
    for (const qint64 id : ids) {
        marks << QStringLiteral("?");
        args << id;
    }
    return StocksTable().select(
        m_db.connection(),
        QStringLiteral("id IN (%1) ORDER BY id").arg(marks.join(QLatin1Char(','))), args);
}

QList<Stock> StockDao::movementsByNote(const QString &note) const
{
    // Compares the whole note, without wildcards, and filters neither by deletion nor by branch.
    return StocksTable().select(m_db.connection(), QStringLiteral("note = ? ORDER BY id"), {note});
}

qint64 StockDao::createStockCard(const StockCardsCompanion &card)
{
    return StockCardsTable().insert(m_db.connection(), card);
}

qint64 StockDao::stockCardSeqToday(qint64 start, qint64 end) const
{
    return DocumentNumbers::countCreatedBetween(
        m_db.connection(), DocumentNumbers::CountedTable::StockCards, start, end);
}

QString StockDao::nextStockCardNumber() const
{
    // Only computes a number and reserves nothing: asked twice before createStockCard() stores a
    // card, it gives the same number again.
    return DocumentNumbers::nextByDayCount(m_db.connection(),
                                           DocumentNumbers::CountedTable::StockCards,
                                           QString(DocPrefix::StockCard), false);
}

QList<StockCard> StockDao::allStockCards() const
{
    // Cards created in the same second have no fixed order among themselves, since created_at is
    // the only sort key.
    return StockCardsTable().select(m_db.connection(),
                                    QStringLiteral("is_deleted = 0 ORDER BY created_at DESC"));
}
