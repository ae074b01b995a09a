/*
 * Books stock movements as rows that each carry the item's balance after them. The list function
 * works in passes: it nets the quantities per item, reads the balances and collects shortages,
 * then either throws or writes the rows. Balances are read once and then carried forward in
 * memory, which relies on reads and writes sharing the caller's transaction. The reversal function
 * books a single row with no such check.
 */
#include "data/local/stock_mutation.h"

#include "data/local/daos/stock_balance.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/stock_tables.h"

#include <QHash>
#include <QSet>

#include <utility>

AtomicInsufficientStockException::AtomicInsufficientStockException(QList<StockShortage> shortages)
    : AppException(QString())
    , m_shortages(std::move(shortages))
{}

QList<qint64> applyAtomicStockMutations(DatabaseContext &db,
                                        const QList<AtomicStockMutation> &mutations)
{
    if (mutations.isEmpty())
        return {};
    // Net quantity per item, in order of first appearance; zero quantities neither add nor guard.
    QList<QString> order;
    QHash<QString, qint64> net;
    // One strict mutation guards its item for the whole list, including that item's non-strict
    // mutations.
    QSet<QString> guarded;
    for (const AtomicStockMutation &mutation : mutations) {
        if (mutation.qty == 0)
            continue;
        auto found = net.find(mutation.item);
        if (found == net.end()) {
            order << mutation.item;
            net.insert(mutation.item, mutation.qty);
        } else {
            *found += mutation.qty;
        }
        if (mutation.strict)
            guarded.insert(mutation.item);
    }
    if (order.isEmpty())
        return {};

    DatabaseConnection &connection = db.connection();
    Q_ASSERT_X(connection.inTransaction(), "applyAtomicStockMutations",
               "the balance check and the writes must share the caller's transaction");

    QHash<QString, qint64> running;
    QList<StockShortage> shortages;
    {
        Statement balance = connection.prepare(StockBalance::itemQuery(db));
        for (const QString &item : std::as_const(order)) {
            balance.reset();
            balance.bind(1, item);
            // An item for which the query yields no row starts from 0.
            const qint64 found = balance.step() ? balance.int64(0) : 0;
            running.insert(item, found);
            const qint64 itemNet = net.value(item);
            // The net decides, not the order of movements: with 5 in stock, -8 and +4 net to -4
            // and pass, while -8 and +2 net to -6 and report 5 available, 6 requested. A net
            // inflow passes even from a negative balance.
            if (guarded.contains(item) && itemNet < 0 && found + itemNet < 0)
                shortages << StockShortage{item, found, -itemNet};
        }
    }
    // Thrown after the loop, so the caller learns of all short items at once, and before the first
    // insert.
    if (!shortages.isEmpty())
        throw AtomicInsufficientStockException(std::move(shortages));

    // Every row writes the same columns, so one prepared statement serves them all; unit,
    // source_qty and conversion_factor stay NULL and is_deleted takes its default.
    Statement insert = connection.prepare(QStringLiteral(
        "INSERT INTO stocks (item, type, qty, stock, note, created_at, stock_card, orders, "
        "production, branch) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)"));
    // Resolved once: every row of one call is written for the same branch.
    const SqlValue branch = db.activeStockBranch();
    const SqlValue in = StockMovementType::In;
    const SqlValue out = StockMovementType::Out;
    QList<qint64> ids;
    ids.reserve(mutations.size());
    for (const AtomicStockMutation &mutation : mutations) {
        if (mutation.qty == 0)
            continue;
        // The reference updates the kept balance, so later rows of the item continue from it: from
        // 10, movements of -3 and -2 store 7 and then 5.
        qint64 &balance = running[mutation.item];
        balance += mutation.qty;
        insert.reset();
        insert.bind(1, mutation.item)
            .bind(2, mutation.qty > 0 ? in : out)
            .bind(3, mutation.qty)
            .bind(4, balance)
            .bind(5, mutation.note)
            .bind(6, mutation.createdAt)
            .bind(7, mutation.orders)
            .bind(8, mutation.production)
            .bind(9, branch);
        insert.exec();
        ids << connection.lastInsertRowId();
    }
    return ids;
}

std::optional<qint64> insertStockReversal(DatabaseContext &db, const StockReversal &reversal)
{
    if (reversal.qty == 0)
        return std::nullopt;
    // Read before the insert, so the new row isn't counted in it; a balance of 4 and a quantity of
    // 3 store 7.
    const qint64 balance = StockBalance::ofItemFrom(db, reversal.item, reversal.branch);
    StocksCompanion row = StocksCompanion::insert({.item = reversal.item,
                                                   .type = StockMovementType::ofQty(reversal.qty),
                                                   .qty = reversal.qty,
                                                   .stock = balance + reversal.qty,
                                                   .createdAt = reversal.createdAt});
    row.note = reversal.note;
    // Without orders the field stays absent and is left out of the written columns.
    if (reversal.orders)
        row.orders = *reversal.orders;
    row.stockCard = Value<QString>(std::nullopt);
    row.branch = Value<QString>(reversal.branch);
    return StocksTable().insert(db.connection(), row);
}
