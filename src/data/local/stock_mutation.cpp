#include "data/local/stock_mutation.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/stock_tables.h"

#include <QHash>
#include <QSet>

AtomicInsufficientStockException::AtomicInsufficientStockException(QList<StockShortage> shortages)
    : AppException(QStringLiteral("Stok tidak cukup"))
    , m_shortages(std::move(shortages))
{
}

QList<qint64> applyAtomicStockMutations(DatabaseContext &db, const QList<AtomicStockMutation> &mutations)
{
    if (mutations.isEmpty())
        return {};

    // Net quantity per item, in order of first appearance; an item is guarded when any of its
    // non-zero mutations is strict.
    QList<QString> order;
    QHash<QString, qint64> net;
    QSet<QString> guarded;
    for (const AtomicStockMutation &m : mutations) {
        if (m.qty == 0)
            continue;
        if (!net.contains(m.item))
            order << m.item;
        net[m.item] += m.qty;
        if (m.strict)
            guarded.insert(m.item);
    }
    if (order.isEmpty())
        return {};

    DatabaseConnection &connection = db.connection();
    const QString balanceSql =
        QStringLiteral("SELECT COALESCE(SUM(qty),0) AS bal FROM stocks WHERE item = ? AND is_deleted != 1")
        + db.stockBranchFilter();
    QHash<QString, qint64> running;
    QList<StockShortage> shortages;
    {
        Statement balance = connection.prepare(balanceSql);
        for (const QString &item : order) {
            balance.reset();
            balance.bind(1, item);
            const qint64 current = balance.step() ? balance.int64(0) : 0;
            running.insert(item, current);
            const qint64 itemNet = net.value(item);
            if (guarded.contains(item) && itemNet < 0 && current + itemNet < 0)
                shortages << StockShortage{item, current, -itemNet};
        }
    }
    if (!shortages.isEmpty())
        throw AtomicInsufficientStockException(shortages);

    const StocksTable stocks;
    QList<qint64> ids;
    for (const AtomicStockMutation &m : mutations) {
        if (m.qty == 0)
            continue;
        const qint64 balanceAfter = running.value(m.item) + m.qty;
        running.insert(m.item, balanceAfter);
        StocksCompanion row = StocksCompanion::insert({.item = m.item,
                                                       .type = m.qty > 0 ? QStringLiteral("In")
                                                                         : QStringLiteral("Out"),
                                                       .qty = m.qty,
                                                       .stock = balanceAfter,
                                                       .createdAt = m.createdAt});
        row.note = Value<QString>(m.note);
        row.stockCard = Value<QString>(std::nullopt);
        row.orders = Value<QString>(m.orders);
        row.production = Value<QString>(m.production);
        row.branch = Value<QString>(db.activeStockBranch());
        ids << stocks.insert(connection, row);
    }
    return ids;
}
