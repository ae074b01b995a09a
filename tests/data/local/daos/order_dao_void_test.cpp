#include "data/local/daos/order_dao.h"

#include "data/local/database_connection.h"
#include "sale_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SaleFixture;

namespace {

const QString Number = QStringLiteral("SO-250617001");
const QString O1 = QStringLiteral("o1");
constexpr qint64 VoidAt = SaleAt + 600;

// o1: tea 2 + 1, two lattes made on sale from 2 milk and 2 beans (raising the latte cost from
// 1500 to 2000), 40000 paid into "kas".
void completeSale(OrderDao &dao, const std::function<void(OrderDao::SaleRows &)> &adjust = {})
{
    OrderDao::SaleRows sale = saleRows(O1, Number, QStringLiteral("TRX/250617/001"));
    if (adjust)
        adjust(sale);
    dao.saveOrder(head(O1, Number, "Completed"), saleLines(O1), sale);
}

bool voidO1(OrderDao &dao, bool refund, bool restore)
{
    return dao.voidOrder(VoidAt, O1, refund, restore, QStringLiteral("refund"),
                         QStringLiteral("VOID/250617/002"));
}

QStringList voidStockRows(TestDatabase &db)
{
    return rowTexts(db.connection(),
                    QStringLiteral("SELECT item, type, qty, stock, orders, production, branch,"
                                   " created_at FROM stocks WHERE note = ? ORDER BY item"),
                    {QStringLiteral("Pembatalan ") + Number});
}

} // namespace

TEST(OrderVoidTest, VoidOfASaleWritesItsCompensatingRowsOnce)
{
    TestDatabase db;
    seedShop(db);
    OrderDao dao(db);
    completeSale(dao);
    ASSERT_EQ(balance(db, "tea"), 7);

    ASSERT_TRUE(voidO1(dao, true, true));
    EXPECT_EQ(dao.getOrder(O1)->status, QStringLiteral("Void"));
    // Two tea lines come back as one row of their sum; materials of the on-sale run come back
    // too; each row carries the balance after it.
    EXPECT_EQ(voidStockRows(db), (QStringList{
                                     QStringLiteral("beans In 2 5 o1 NULL NULL 1750140600"),
                                     QStringLiteral("milk In 2 5 o1 NULL NULL 1750140600"),
                                     QStringLiteral("tea In 3 10 o1 NULL NULL 1750140600"),
                                 }));
    EXPECT_EQ(dao.productionsOfOrder(O1).first().status, QStringLiteral("Void"));
    EXPECT_EQ(cost(db, "latte"), 1500.0);
    const std::optional<AccountStatement> refund = dao.statementById(QStringLiteral("refund"));
    ASSERT_TRUE(refund.has_value());
    EXPECT_EQ(refund->number, QStringLiteral("VOID/250617/002"));
    EXPECT_EQ(refund->type, QStringLiteral("Credit"));
    EXPECT_EQ(refund->account, QStringLiteral("kas"));
    EXPECT_EQ(refund->amount, -40000);
    EXPECT_EQ(refund->createdAt, VoidAt);
    EXPECT_EQ(refund->entity, QStringLiteral("Orders"));
    EXPECT_EQ(refund->entityId, O1);
    EXPECT_EQ(refund->description, QStringLiteral("Pembatalan SO-250617001"));

    // "Void" is final: a second void answers false and writes nothing.
    const QString voided = snapshot(db);
    EXPECT_FALSE(dao.voidOrder(VoidAt + 1, O1, true, true, QStringLiteral("refund-2"),
                               QStringLiteral("VOID/250617/003")));
    EXPECT_FALSE(dao.voidOrder(VoidAt, QStringLiteral("missing"), true, true,
                               QStringLiteral("refund-3"), QStringLiteral("VOID/250617/004")));
    EXPECT_EQ(snapshot(db), voided);
}

TEST(OrderVoidTest, VoidingAHeldOrderChangesOnlyItsStatus)
{
    TestDatabase db;
    seedShop(db);
    OrderDao dao(db);
    const QString held = QStringLiteral("SO-250617005");
    dao.saveOrder(head(QStringLiteral("h1"), held, "Saved"),
                  {line(QStringLiteral("h1-l1"), QStringLiteral("h1"), "tea", 2)});
    // Rows that a sale void would pick up, were the order a sale.
    db.connection().executeScript(QStringLiteral(
        "INSERT INTO stocks (item, type, qty, stock, note, created_at, orders)"
        " VALUES ('tea', 'Out', -2, 8, 'Penjualan SO-250617005', 1, 'h1');"
        "INSERT INTO account_statements (id, number, account, amount, created_at, entity,"
        " entity_id) VALUES ('pay', 'TRX/250617/001', 'kas', 5000, 1, 'Orders', 'h1');"
        "INSERT INTO productions (id, number, item, mode, qty, unit_cost, previous_cost,"
        " cost_auto_updated, orders, created_at) VALUES"
        " ('run', 'PRD-250617001', 'latte', 'on_sale', 1, 1500, 900, 1, 'h1', 1);"));
    const QString before = snapshot(db);

    ASSERT_TRUE(dao.voidOrder(VoidAt, QStringLiteral("h1"), true, true, QStringLiteral("refund"),
                              QStringLiteral("VOID/250617/002")));
    EXPECT_EQ(dao.getOrder(QStringLiteral("h1"))->status, QStringLiteral("Void"));
    db.connection().execute(QStringLiteral("UPDATE orders SET status = 'Saved' WHERE id = 'h1'"));
    EXPECT_EQ(snapshot(db), before);
}

TEST(OrderVoidTest, WithoutRestockOrRefundRunsAreStillVoidedAndCostsRestored)
{
    TestDatabase db;
    seedShop(db);
    OrderDao dao(db);
    completeSale(dao);
    const QStringList stockBefore =
        rowTexts(db.connection(), QStringLiteral("SELECT * FROM stocks ORDER BY id"));

    ASSERT_TRUE(voidO1(dao, false, false));
    EXPECT_EQ(rowTexts(db.connection(), QStringLiteral("SELECT * FROM stocks ORDER BY id")),
              stockBefore);
    EXPECT_FALSE(dao.statementById(QStringLiteral("refund")).has_value());
    EXPECT_EQ(dao.productionsOfOrder(O1).first().status, QStringLiteral("Void"));
    EXPECT_EQ(cost(db, "latte"), 1500.0);
}

TEST(OrderVoidTest, ACostGoesBackOnlyWhileItIsStillTheOneTheRunSet)
{
    const struct
    {
        const char *name;
        std::function<void(OrderDao::SaleRows &)> adjustSale;
        std::function<void(TestDatabase &)> afterSale;
        double expected;
    } cases[] = {
        {"cost untouched since", {}, {}, 1500},
        {"cost rounds to the run's unit cost",
         {},
         [](TestDatabase &db) {
             db.connection().execute(
                 QStringLiteral("UPDATE items SET cost = 2000.4 WHERE id = 'latte'"));
         },
         1500},
        {"cost changed since",
         {},
         [](TestDatabase &db) {
             db.connection().execute(
                 QStringLiteral("UPDATE items SET cost = 2100 WHERE id = 'latte'"));
         },
         2100},
        {"a later completed run of the item",
         {},
         [](TestDatabase &db) {
             db.connection().execute(
                 QStringLiteral("INSERT INTO productions (id, number, item, mode, qty, created_at)"
                                " VALUES ('later', 'PRD-250617009', 'latte', 'stock', 1, ?)"),
                 {SaleAt + 1});
         },
         2000},
        {"same time, greater number",
         {},
         [](TestDatabase &db) {
             db.connection().execute(
                 QStringLiteral("INSERT INTO productions (id, number, item, mode, qty, created_at)"
                                " VALUES ('later', 'PRD-250617002', 'latte', 'stock', 1, ?)"),
                 {SaleAt});
         },
         2000},
        {"later runs that are void or deleted do not count",
         {},
         [](TestDatabase &db) {
             db.connection().execute(
                 QStringLiteral(
                     "INSERT INTO productions (id, number, item, mode, qty, created_at, status,"
                     " is_deleted) VALUES ('v', 'PRD-250617008', 'latte', 'stock', 1, ?, 'Void', "
                     "0),"
                     " ('d', 'PRD-250617009', 'latte', 'stock', 1, ?, 'Completed', 1)"),
                 {SaleAt + 1, SaleAt + 1});
         },
         1500},
        {"run that did not set the cost",
         [](OrderDao::SaleRows &sale) { sale.productionRows[0].costAutoUpdated = false; },
         {},
         2000},
        // Unlike a production void, a sale void needs both costs to compare.
        {"run without a unit cost over an item without a cost",
         [](OrderDao::SaleRows &sale) {
             sale.productionRows[0].unitCost = Value<qint64>(std::nullopt);
         },
         [](TestDatabase &db) {
             db.connection().execute(
                 QStringLiteral("UPDATE items SET cost = NULL WHERE id = 'latte'"));
         },
         0},
        {"two runs of the voided sale unwind newest first",
         [](OrderDao::SaleRows &sale) {
             sale.productionRows[0].unitCost = 1800;
             ProductionsCompanion second =
                 onSaleRun(QStringLiteral("o1-run2"), O1, Number, "PRD-250617002");
             second.previousCost = 1800;
             sale.productionRows << second;
         },
         {},
         1500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        seedShop(db);
        OrderDao dao(db);
        completeSale(dao, c.adjustSale);
        if (c.afterSale)
            c.afterSale(db);
        ASSERT_TRUE(voidO1(dao, false, false));
        EXPECT_EQ(cost(db, "latte"), c.expected);
    }
}

TEST(OrderVoidTest, RefundFollowsTheOldestSaleStatement)
{
    const struct
    {
        const char *name;
        std::function<void(TestDatabase &)> statements;
        std::optional<QString> account; // none: no refund row
        qint64 amount;
    } cases[] = {
        {"the sale's own statement", {}, QStringLiteral("kas"), -40000},
        {"an older statement found by its description",
         [](TestDatabase &db) {
             db.connection().execute(
                 QStringLiteral(
                     "INSERT INTO account_statements (id, number, account, amount, created_at,"
                     " entity, description) VALUES ('old', 'TRX/250617/000', 'bank', 25000, ?,"
                     " 'Orders', 'Penjualan SO-250617001')"),
                 {SaleAt - 10});
         },
         QStringLiteral("bank"), -25000},
        {"a deleted older statement is passed over",
         [](TestDatabase &db) {
             db.connection().execute(
                 QStringLiteral(
                     "INSERT INTO account_statements (id, number, account, amount, created_at,"
                     " entity, entity_id, is_deleted) VALUES ('old', 'TRX/250617/000', 'bank',"
                     " 25000, ?, 'Orders', 'o1', 1)"),
                 {SaleAt - 10});
         },
         QStringLiteral("kas"), -40000},
        {"a sale statement of amount 0",
         [](TestDatabase &db) {
             db.connection().execute(QStringLiteral("UPDATE account_statements SET amount = 0"));
         },
         std::nullopt, 0},
        {"no sale statement",
         [](TestDatabase &db) {
             db.connection().execute(QStringLiteral("DELETE FROM account_statements"));
         },
         std::nullopt, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        seedShop(db);
        OrderDao dao(db);
        completeSale(dao);
        if (c.statements)
            c.statements(db);
        ASSERT_TRUE(voidO1(dao, true, false));
        const std::optional<AccountStatement> refund = dao.statementById(QStringLiteral("refund"));
        ASSERT_EQ(refund.has_value(), c.account.has_value());
        if (refund) {
            EXPECT_EQ(refund->account, c.account);
            EXPECT_EQ(refund->amount, c.amount);
        }
    }
}

TEST(OrderVoidTest, StockGoesBackToTheBranchItWasTakenFrom)
{
    TestDatabase db;
    seedShop(db);                                // 10 tea for every branch
    addStock(db, "tea", 4, QStringLiteral("B")); // 4 more in B only
    OrderDao dao(db);
    db.setBranch(QStringLiteral("A"));
    completeSale(dao);
    ASSERT_EQ(dao.lastStockBalance(QStringLiteral("tea")), 7);

    db.setBranch(QStringLiteral("B"));
    ASSERT_EQ(dao.lastStockBalance(QStringLiteral("tea")), 14);
    ASSERT_TRUE(voidO1(dao, false, true));
    EXPECT_EQ(voidStockRows(db), (QStringList{
                                     QStringLiteral("beans In 2 5 o1 NULL A 1750140600"),
                                     QStringLiteral("milk In 2 5 o1 NULL A 1750140600"),
                                     QStringLiteral("tea In 3 10 o1 NULL A 1750140600"),
                                 }));
    EXPECT_EQ(dao.lastStockBalance(QStringLiteral("tea")), 14);
    db.setBranch(QStringLiteral("A"));
    EXPECT_EQ(dao.lastStockBalance(QStringLiteral("tea")), 10);

    // A sale whose rows carry no branch gets rows without one back.
    const QString second = QStringLiteral("SO-250617002");
    db.setBranch(std::nullopt);
    dao.saveOrder(head(QStringLiteral("o2"), second, "Completed"),
                  {line(QStringLiteral("o2-l1"), QStringLiteral("o2"), "tea", 1)},
                  {.stockMutations = {take("tea", 1, QStringLiteral("o2"), second)}});
    db.setBranch(QStringLiteral("B"));
    ASSERT_TRUE(dao.voidOrder(VoidAt, QStringLiteral("o2"), false, true, QStringLiteral("r2"),
                              QStringLiteral("VOID/250617/003")));
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT qty, stock, branch FROM stocks WHERE note = ?"),
                       {QStringLiteral("Pembatalan ") + second}),
              QStringList{QStringLiteral("1 14 NULL")});
}

TEST(OrderVoidTest, RenumberingRewritesOnlyTheOrdersOwnSaleTexts)
{
    TestDatabase db;
    seedShop(db);
    OrderDao dao(db);
    completeSale(dao);
    // Look-alikes that belong to nothing of o1's.
    db.connection().executeScript(QStringLiteral(
        "INSERT INTO stocks (item, type, qty, stock, note, created_at)"
        " VALUES ('tea', 'Out', -1, 6, 'Penjualan SO-250617001', 2);"
        "INSERT INTO stocks (item, type, qty, stock, note, created_at, orders)"
        " VALUES ('tea', 'Out', -1, 5, 'Penjualan SO-250617001 ', 2, 'o1');"
        "INSERT INTO account_statements (id, number, entity, entity_id, description)"
        " VALUES ('manual', 'TRX/250617/002', 'Manual', 'o1', 'Penjualan SO-250617001');"
        "INSERT INTO productions (id, number, item, mode, qty, note, created_at)"
        " VALUES ('batch', 'PRD-250617002', 'latte', 'stock', 1, 'Penjualan SO-250617001', 2);"));
    const QString before = snapshot(db);

    dao.applyAuthoritativeOrderNumber(QStringLiteral("SO-250617042"), O1);
    // The order's number, its four stock rows, its run and its payment statement; no look-alike.
    const SqlArgs renamed{QStringLiteral("%SO-250617042%")};
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT id, number FROM orders WHERE number LIKE ?"),
                       renamed),
              QStringList{QStringLiteral("o1 SO-250617042")});
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT orders, note FROM stocks WHERE note LIKE ?"),
                       renamed),
              QStringList(4, QStringLiteral("o1 Penjualan SO-250617042")));
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT id, number FROM productions WHERE note LIKE ?"),
                       renamed),
              QStringList{QStringLiteral("o1-run PRD-250617001")});
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT id, number FROM account_statements"
                                      " WHERE description LIKE ?"),
                       renamed),
              QStringList{QStringLiteral("o1-pay TRX/250617/001")});
    // Renumbering back restores every row exactly.
    dao.applyAuthoritativeOrderNumber(Number, O1);
    EXPECT_EQ(snapshot(db), before);
    dao.applyAuthoritativeOrderNumber(QStringLiteral("SO-250617042"), O1);

    // The same number again, or an unknown order, writes nothing.
    const QString renumbered = snapshot(db);
    dao.applyAuthoritativeOrderNumber(QStringLiteral("SO-250617042"), O1);
    dao.applyAuthoritativeOrderNumber(QStringLiteral("SO-250617050"), QStringLiteral("missing"));
    EXPECT_EQ(snapshot(db), renumbered);
    // The cloud gives a number once: another order holding it here, sent or not, moves to the
    // next free number of its day first.
    dao.saveOrder(head(QStringLiteral("o2"), QStringLiteral("SO-250617043"), "Saved"), {});
    dao.applyAuthoritativeOrderNumber(QStringLiteral("SO-250617043"), O1);
    EXPECT_EQ(
        rowTexts(db.connection(), QStringLiteral("SELECT id, number FROM orders ORDER BY id")),
        QStringList({"o1 SO-250617043", "o2 SO-250617044"}));
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT orders, note FROM stocks WHERE note LIKE ?"),
                       {QStringLiteral("%SO-250617043%")}),
              QStringList(4, QStringLiteral("o1 Penjualan SO-250617043")));
}
