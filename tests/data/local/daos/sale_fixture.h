/*
 * Builds one known sale, and the shop it is sold from, as rows for order tests. seedShop writes
 * the product, its items and their opening stock through the test connection, while head,
 * saleLines and saleRows build values in memory and touch no table, so a test seeds first and then
 * hands those values on. The figures are tied together: lines, order total and payment all come to
 * 40000, and a change to one has to be carried to the others. snapshot, balance and cost read the
 * tables back afterwards.
 */
#pragma once

#include "data/local/daos/order_dao.h"
#include "data/local/schema_registry.h"
#include "support/test_database.h"

#include <QStringList>

#include <optional>

// A small shop for the order tests: a plain stock item, an item made on sale from two strict
// materials, a cash account and a payment method booking to it.
namespace SaleFixture {

// Shared by the order, its stock mutations, its payment and, by default, its production run, so
// the rows of one sale carry the same second.
inline constexpr qint64 SaleAt = 1750140000; // 2025-06-17 13:00 in Jakarta

// The id doubles as the name, and the item hangs on product 'prod', the same product that line
// puts on its order lines.
inline void addItem(TestDatabase &db, const char *id, std::optional<double> cost)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO items (id, product, name, cost) VALUES (?, 'prod', ?, ?)"),
        {QString::fromLatin1(id), QString::fromLatin1(id), cost});
}

// The amount goes into both qty and stock, as for incoming goods of which nothing is used yet. The
// created_at of 1 places them long before anything dated SaleAt.
inline void addStock(TestDatabase &db, const char *item, qint64 qty,
                     std::optional<QString> branch = std::nullopt)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, branch)"
                       " VALUES (?, 'In', ?, ?, 1, ?)"),
        {QString::fromLatin1(item), qty, qty, branch});
}

inline void seedShop(TestDatabase &db)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO products (id, name) VALUES ('prod', 'Kopi')"));
    addItem(db, "tea", 3000);
    addItem(db, "latte", 1500);
    addItem(db, "milk", 500);
    addItem(db, "beans", 1000);
    // Latte gets no stock: it is the item that the on-sale run makes from milk and beans.
    addStock(db, "tea", 10);
    addStock(db, "milk", 5);
    addStock(db, "beans", 5);
}

// Both totals are fixed at 40000, which is the five units of saleLines at the 8000 that line
// charges.
inline OrdersCompanion head(const QString &id, const QString &number, const char *status)
{
    OrdersCompanion order =
        OrdersCompanion::insert({.id = id, .number = number, .subtotal = 40000, .total = 40000});
    order.status = QString::fromLatin1(status);
    order.createdAt = SaleAt;
    return order;
}

inline OrderItemsCompanion line(const QString &id, const QString &orderId, const char *item,
                                qint64 qty)
{
    return OrderItemsCompanion{.id = id,
                               .orders = orderId,
                               .product = QStringLiteral("prod"),
                               .item = QString::fromLatin1(item),
                               .price = 8000,
                               .qty = qty};
}

// The caller gives a positive count and the mutation stores it negative, so take("tea", 2, ...)
// carries -2. Naming a production run both links the mutation to that run and makes it strict;
// without one it is a plain, non-strict sale from stock.
inline AtomicStockMutation take(const char *item, qint64 qty, const QString &orderId,
                                const QString &number, std::optional<QString> production = {})
{
    AtomicStockMutation m;
    m.item = QString::fromLatin1(item);
    m.qty = -qty;
    m.createdAt = SaleAt;
    m.note = QStringLiteral("Penjualan ") + number;
    m.orders = orderId;
    m.production = production;
    m.strict = production.has_value();
    return m;
}

inline ProductionsCompanion onSaleRun(const QString &id, const QString &orderId,
                                      const QString &number, const char *runNumber,
                                      qint64 createdAt = SaleAt)
{
    ProductionsCompanion run =
        ProductionsCompanion::insert({.id = id,
                                      .number = QString::fromLatin1(runNumber),
                                      .item = QStringLiteral("latte"),
                                      .mode = QStringLiteral("on_sale"),
                                      .qty = 2,
                                      .createdAt = createdAt});
    // Two units at 2000 make the 4000, and 1500 repeats the cost that seedShop gives latte. These
    // are constants and do not follow the materials a caller chooses.
    run.totalCost = 4000;
    run.unitCost = 2000;
    run.previousCost = 1500;
    run.costAutoUpdated = true;
    run.orders = orderId;
    run.note = QStringLiteral("Penjualan ") + number;
    return run;
}

// Two tea lines (2 + 1) and two lattes made on sale from 2 milk and 2 beans, paid into "kas".
inline OrderDao::SaleRows saleRows(const QString &orderId, const QString &number,
                                   const QString &statementNumber, qint64 milk = 2)
{
    // The run id comes from the order id, so sales with different order ids get different runs,
    // and the material rows and mutations below can refer to it.
    const QString run = orderId + QStringLiteral("-run");
    OrderDao::SaleRows sale;
    sale.productionRows << onSaleRun(run, orderId, number, "PRD-250617001");
    // The milk argument sets this material row's quantity and cost and also the milk mutation
    // below, so the two stay equal. The shop starts with 5 milk, so a value of 6 asks for more
    // than it holds.
    sale.productionMaterialRows
        << ProductionMaterialsCompanion::insert({.id = run + QStringLiteral("-m1"),
                                                 .production = run,
                                                 .materialItem = QStringLiteral("milk"),
                                                 .qty = milk,
                                                 .unitCost = 500,
                                                 .totalCost = milk * 500})
        << ProductionMaterialsCompanion::insert({.id = run + QStringLiteral("-m2"),
                                                 .production = run,
                                                 .materialItem = QStringLiteral("beans"),
                                                 .qty = 2,
                                                 .unitCost = 1000,
                                                 .totalCost = 2000});
    // The two tea lines stay two mutations. Applied to the seeded stock with the default milk,
    // they leave tea 10 - 2 - 1 = 7, milk 5 - 2 = 3 and beans 3.
    sale.stockMutations << take("tea", 2, orderId, number) << take("tea", 1, orderId, number)
                        << take("milk", milk, orderId, number, run)
                        << take("beans", 2, orderId, number, run);
    // Has to match the unitCost set in onSaleRun, as the run reports this same change from 1500 to
    // 2000.
    sale.itemCostUpdates << std::pair{QStringLiteral("latte"), qint64(2000)};
    AccountStatementsCompanion statement = AccountStatementsCompanion::insert(
        {.id = orderId + QStringLiteral("-pay"), .number = statementNumber});
    statement.type = QStringLiteral("Debit");
    statement.account = QStringLiteral("kas");
    statement.amount = 40000;
    statement.createdAt = SaleAt;
    statement.entity = QStringLiteral("Orders");
    statement.entityId = orderId;
    statement.description = QStringLiteral("Penjualan ") + number;
    sale.statement = statement;
    return sale;
}

// Quantities 2 + 1 + 2 at 8000 give the 40000 of head. The two tea lines are deliberately separate
// and match the two tea mutations of saleRows.
inline QList<OrderItemsCompanion> saleLines(const QString &orderId)
{
    return {line(orderId + QStringLiteral("-l1"), orderId, "tea", 2),
            line(orderId + QStringLiteral("-l2"), orderId, "tea", 1),
            line(orderId + QStringLiteral("-l3"), orderId, "latte", 2)};
}

// Every row of every table as text, to show that a call changed nothing.
inline QString snapshot(TestDatabase &db)
{
    // Rows are read in rowid order so that two snapshots of the same data compare equal as
    // strings. The table name is put into the text because SQL cannot bind an identifier as a
    // parameter.
    QStringList out;
    for (const TableInfo &table : Schema::tables()) {
        const QString name = QString::fromLatin1(table.name);
        for (const ResultRow &row :
             db.connection().select(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(name))) {
            out << name + QStringLiteral(": ") + rowText(row, QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Sums all movements of the item whatever their branch. An item with no stock rows, such as latte
// after seedShop, gives 0 through the COALESCE.
inline qint64 balance(TestDatabase &db, const char *item)
{
    return db.connection()
        .scalar(QStringLiteral("SELECT COALESCE(SUM(qty),0) FROM stocks WHERE item = ?"),
                {QString::fromLatin1(item)})
        .toInt();
}

inline double cost(TestDatabase &db, const char *item)
{
    return db.connection()
        .scalar(QStringLiteral("SELECT cost FROM items WHERE id = ?"), {QString::fromLatin1(item)})
        .toDouble();
}

} // namespace SaleFixture
