#include "data/local/daos/stock_dao.h"

#include "core/utils/app_constants.h"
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

qint64 StockDao::insertMovement(const StocksCompanion &movement)
{
    return StocksTable().insert(m_db.connection(), m_db.withStockBranch(movement));
}

qint64 StockDao::lastStockBalance(const QString &itemId) const
{
    return StockBalance::ofItem(m_db, itemId);
}

QList<ItemBalanceRow> StockDao::itemBalances() const
{
    const QString sql =
        QStringLiteral("SELECT i.id AS item_id, i.name AS item_name, i.product AS product_id, "
                       "p.name AS product_name, %1 AS balance "
                       "FROM items i LEFT JOIN products p ON p.id = i.product "
                       "WHERE i.is_deleted = 0 AND i.stock_enabled = 1 ORDER BY p.name, i.id")
            .arg(StockBalance::subquery(m_db, QStringLiteral("i.id")));
    QList<ItemBalanceRow> rows;
    for (const ResultRow &row : m_db.connection().select(sql))
        rows << itemBalanceRow(row);
    return rows;
}

QList<ItemBalanceRow> StockDao::itemBalancesPaged(const ItemBalanceFilter &filter, int offset) const
{
    const QString branch = m_db.stockBranchFilter(StockBalance::LedgerAlias);
    QString where = QStringLiteral("i.is_deleted = 0 AND i.stock_enabled = 1");
    SqlArgs args;
    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        where += QStringLiteral(" AND (p.name LIKE ? OR i.name LIKE ?)");
        const QString pattern = QLatin1Char('%') + search + QLatin1Char('%');
        args << pattern << pattern;
    }
    if (filter.categoryId && !filter.categoryId->isEmpty()) {
        where += QStringLiteral(" AND p.category = ?");
        args << *filter.categoryId;
    }
    // One balance expression per row even when both bounds are given.
    const QString bounded = QStringLiteral("COALESCE(%1, 0)")
                                .arg(StockBalance::subquery(QStringLiteral("i.id"), branch));
    if (filter.maxBalance && filter.minBalance) {
        where += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(bounded);
        args << *filter.minBalance << *filter.maxBalance;
    } else if (filter.maxBalance) {
        where += QStringLiteral(" AND %1 <= ?").arg(bounded);
        args << *filter.maxBalance;
    } else if (filter.minBalance) {
        where += QStringLiteral(" AND %1 >= ?").arg(bounded);
        args << *filter.minBalance;
    }
    args << PageSize << offset;

    // The page is chosen first so that, without bounds, only its rows sum the ledger.
    const QString sql =
        QStringLiteral("WITH page AS MATERIALIZED ("
                       "SELECT i.id AS item_id, i.name AS item_name, i.product AS product_id, "
                       "p.name AS product_name FROM items i "
                       "LEFT JOIN products p ON p.id = i.product WHERE %1 "
                       "ORDER BY p.name, i.id LIMIT ? OFFSET ?) "
                       "SELECT item_id, item_name, product_id, product_name, %2 AS balance "
                       "FROM page ORDER BY product_name, item_id")
            .arg(where, StockBalance::subquery(QStringLiteral("page.item_id"), branch));
    QList<ItemBalanceRow> rows;
    for (const ResultRow &row : m_db.connection().select(sql, args))
        rows << itemBalanceRow(row);
    return rows;
}

QHash<QString, qint64> StockDao::balancesByItem() const
{
    QHash<QString, qint64> balances;
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT item, SUM(qty) AS bal FROM stocks WHERE is_deleted != 1")
             + m_db.stockBranchFilter() + QStringLiteral(" GROUP BY item"))) {
        balances.insert(row.at(0).toText(), row.at(1).toInt());
    }
    return balances;
}

BalanceSummary StockDao::balanceSummary(qint64 lowThreshold) const
{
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
    // The materialized step sums each item's rows once; referring to the sub-query three
    // times in the aggregate would sum them three times.
    const QString sql =
        QStringLiteral(
            "WITH b AS MATERIALIZED (SELECT i.cost AS cost, %1 AS bal FROM items i "
            "WHERE i.is_deleted = 0 AND i.stock_enabled = 1) "
            "SELECT CAST(COALESCE(SUM(bal * COALESCE(cost, 0)), 0) AS INTEGER) AS value, "
            "COUNT(*) AS items, "
            "COALESCE(SUM(CASE WHEN bal <= ? THEN 1 ELSE 0 END), 0) AS low "
            "FROM b WHERE bal IS NOT NULL")
            .arg(StockBalance::subquery(m_db, QStringLiteral("i.id")));
    const std::optional<ResultRow> row = m_db.connection().selectOne(sql, {LowStockLevel});
    if (!row)
        return {};
    return StockValueSummary{intOf(*row, "value"), intOf(*row, "items"), intOf(*row, "low")};
}

QList<DeadStockRow> StockDao::deadStock(qint64 start, qint64 end) const
{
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

QList<Stock> StockDao::movementsByNote(const QString &note) const
{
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
    return DocumentNumbers::nextByDayCount(m_db.connection(),
                                           DocumentNumbers::CountedTable::StockCards,
                                           QString(DocPrefix::StockCard), false);
}

QList<StockCard> StockDao::allStockCards() const
{
    return StockCardsTable().select(m_db.connection(),
                                    QStringLiteral("is_deleted = 0 ORDER BY created_at DESC"));
}
