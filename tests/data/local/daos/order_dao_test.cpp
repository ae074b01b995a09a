#include "data/local/daos/order_dao.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/database_connection.h"
#include "sale_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace SaleFixture;

namespace {

const QString Number = QStringLiteral("SO-250617001");

qint64 count(TestDatabase &db, const char *table)
{
    return db.connection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)))
        .toInt();
}

void addOrderNumber(TestDatabase &db, const QString &number, const char *status = "Completed")
{
    db.connection().execute(
        QStringLiteral("INSERT INTO orders (id, number, subtotal, total, status)"
                       " VALUES (?, ?, 0, 0, ?)"),
        {QStringLiteral("n-") + number, number, QString::fromLatin1(status)});
}

void addStatement(TestDatabase &db, const QString &number, qint64 createdAt)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO account_statements (id, number, created_at) VALUES (?, ?, ?)"),
        {QStringLiteral("s-") + number, number, createdAt});
}

} // namespace

TEST(OrderDaoTest, SaleWritesEveryRowAndAHoldWritesOnlyItsOwn)
{
    TestDatabase db;
    seedShop(db);
    db.setBranch(QStringLiteral("b1"));
    OrderDao dao(db);
    dao.saveOrder(head(QStringLiteral("o1"), Number, "Completed"), saleLines(QStringLiteral("o1")),
                  saleRows(QStringLiteral("o1"), Number, QStringLiteral("TRX/250617/001")));

    EXPECT_EQ(dao.getOrder(QStringLiteral("o1"))->status, QStringLiteral("Completed"));
    EXPECT_EQ(dao.itemsOfOrder(QStringLiteral("o1")).size(), 3);
    const QList<Production> runs = dao.productionsOfOrder(QStringLiteral("o1"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().status, QStringLiteral("Completed"));
    EXPECT_EQ(count(db, "production_materials"), 2);
    EXPECT_EQ(cost(db, "latte"), 2000.0);
    EXPECT_EQ(dao.statementById(QStringLiteral("o1-pay"))->amount, 40000);

    // Running balances per item, the sale's note and order, and the active branch.
    QStringList written;
    for (const ResultRow &row : db.connection().select(
             QStringLiteral("SELECT item, type, qty, stock, note, orders, production, branch"
                            " FROM stocks WHERE orders = 'o1' ORDER BY id"))) {
        QStringList values;
        for (int i = 0; i < row.size(); ++i)
            values << row.at(i).toText();
        written << values.join(QLatin1Char(' '));
    }
    EXPECT_EQ(written, (QStringList{
                           QStringLiteral("tea Out -2 8 Penjualan SO-250617001 o1  b1"),
                           QStringLiteral("tea Out -1 7 Penjualan SO-250617001 o1  b1"),
                           QStringLiteral("milk Out -2 3 Penjualan SO-250617001 o1 o1-run b1"),
                           QStringLiteral("beans Out -2 3 Penjualan SO-250617001 o1 o1-run b1"),
                       }));

    // A hold passes no sale rows: no stock, cost, production or statement is touched.
    const qint64 stocks = count(db, "stocks");
    dao.saveOrder(head(QStringLiteral("o2"), QStringLiteral("SO-250617002"), "Saved"),
                  {line(QStringLiteral("o2-l1"), QStringLiteral("o2"), "latte", 1)});
    EXPECT_EQ(count(db, "stocks"), stocks);
    EXPECT_EQ(count(db, "productions"), 1);
    EXPECT_EQ(count(db, "account_statements"), 1);
    EXPECT_EQ(cost(db, "latte"), 2000.0);
    EXPECT_EQ(dao.itemsOfOrder(QStringLiteral("o2")).size(), 1);
}

TEST(OrderDaoTest, AFailedSaleLeavesEveryTableUnchanged)
{
    TestDatabase db;
    seedShop(db);
    OrderDao dao(db);
    dao.saveOrder(head(QStringLiteral("held"), QStringLiteral("SO-250617003"), "Saved"),
                  {line(QStringLiteral("held-l1"), QStringLiteral("held"), "tea", 1)});
    addStatement(db, QStringLiteral("TRX/250617/009"), SaleAt);
    const QString before = snapshot(db);

    // Six milk wanted, five in stock: the strict material check fails after the order, its
    // lines and its production were inserted.
    try {
        dao.saveOrder(head(QStringLiteral("o1"), Number, "Completed"),
                      saleLines(QStringLiteral("o1")),
                      saleRows(QStringLiteral("o1"), Number, QStringLiteral("TRX/250617/001"), 6));
        FAIL() << "expected a shortage";
    } catch (const AtomicInsufficientStockException &e) {
        EXPECT_EQ(e.shortages(), (QList<StockShortage>{{QStringLiteral("milk"), 5, 6}}));
    }
    EXPECT_EQ(snapshot(db), before);

    const struct
    {
        const char *name;
        std::function<void()> write;
    } failures[] = {
        {"resumed held order short of a material",
         [&] {
             dao.replaceOrder(
                 head(QStringLiteral("held"), QStringLiteral("SO-250617003"), "Completed"),
                 QStringLiteral("held"), saleLines(QStringLiteral("held")),
                 saleRows(QStringLiteral("held"), QStringLiteral("SO-250617003"),
                          QStringLiteral("TRX/250617/001"), 6));
         }},
        {"statement number already stored",
         [&] {
             dao.saveOrder(
                 head(QStringLiteral("o1"), Number, "Completed"), saleLines(QStringLiteral("o1")),
                 saleRows(QStringLiteral("o1"), Number, QStringLiteral("TRX/250617/009")));
         }},
        {"order number already stored",
         [&] {
             dao.saveOrder(head(QStringLiteral("o1"), QStringLiteral("SO-250617003"), "Completed"),
                           saleLines(QStringLiteral("o1")),
                           saleRows(QStringLiteral("o1"), QStringLiteral("SO-250617003"),
                                    QStringLiteral("TRX/250617/001")));
         }},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.name);
        EXPECT_ANY_THROW(failure.write());
        EXPECT_EQ(snapshot(db), before);
    }
}

TEST(OrderDaoTest, ReplaceOrderSwapsTheLinesAndKeepsAbsentColumns)
{
    TestDatabase db;
    seedShop(db);
    OrderDao dao(db);
    OrdersCompanion held = head(QStringLiteral("o1"), Number, "Saved");
    held.customer = QStringLiteral("c1");
    dao.saveOrder(held, {line(QStringLiteral("old-1"), QStringLiteral("o1"), "tea", 1)});
    db.connection().execute(QStringLiteral("INSERT INTO order_items (id, orders, is_deleted)"
                                           " VALUES ('old-2', 'o1', 1)"));

    const QList<OrderItem> previous = dao.replaceOrder(
        OrdersCompanion{.status = QStringLiteral("Completed"), .createdAt = SaleAt + 60},
        QStringLiteral("o1"), saleLines(QStringLiteral("o1")),
        saleRows(QStringLiteral("o1"), Number, QStringLiteral("TRX/250617/001")));

    QStringList previousIds;
    for (const OrderItem &item : previous)
        previousIds << item.id;
    previousIds.sort();
    EXPECT_EQ(previousIds, (QStringList{QStringLiteral("old-1"), QStringLiteral("old-2")}));
    QStringList currentIds;
    for (const OrderItem &item : dao.itemsOfOrder(QStringLiteral("o1")))
        currentIds << item.id;
    currentIds.sort();
    EXPECT_EQ(currentIds, (QStringList{QStringLiteral("o1-l1"), QStringLiteral("o1-l2"),
                                       QStringLiteral("o1-l3")}));
    const OrderRow order = *dao.getOrder(QStringLiteral("o1"));
    EXPECT_EQ(order.status, QStringLiteral("Completed"));
    EXPECT_EQ(order.createdAt, SaleAt + 60);
    EXPECT_EQ(order.customer, QStringLiteral("c1"));
    EXPECT_EQ(balance(db, "tea"), 7);
    EXPECT_TRUE(dao.statementById(QStringLiteral("o1-pay")).has_value());

    // An order without lines gives back none and still gets its new ones.
    dao.saveOrder(head(QStringLiteral("o2"), QStringLiteral("SO-250617002"), "Saved"), {});
    EXPECT_TRUE(dao.replaceOrder(OrdersCompanion{}, QStringLiteral("o2"),
                                 {line(QStringLiteral("n1"), QStringLiteral("o2"), "tea", 1)})
                    .isEmpty());
    EXPECT_EQ(dao.itemsOfOrder(QStringLiteral("o2")).size(), 1);
}

TEST(OrderDaoTest, RollbackOfARefusedHold)
{
    TestDatabase db;
    OrderDao dao(db);
    const QString empty = snapshot(db);

    // A new order is removed with its lines.
    dao.saveOrder(head(QStringLiteral("o1"), Number, "Saved"),
                  {line(QStringLiteral("l1"), QStringLiteral("o1"), "tea", 1)});
    dao.rollbackSavedOrder(QStringLiteral("o1"), {}, std::nullopt);
    EXPECT_EQ(snapshot(db), empty);

    // A resumed order gets back its row and exactly its previous lines.
    OrdersCompanion held = head(QStringLiteral("o1"), Number, "Saved");
    held.diningTable = QStringLiteral("t1");
    dao.saveOrder(held, {line(QStringLiteral("l1"), QStringLiteral("o1"), "tea", 1),
                         line(QStringLiteral("l2"), QStringLiteral("o1"), "latte", 2)});
    const QString heldOnce = snapshot(db);
    const std::optional<OrderRow> previousRow = dao.getOrder(QStringLiteral("o1"));
    const QList<OrderItem> previousItems = dao.replaceOrder(
        OrdersCompanion{.total = 99, .createdAt = SaleAt + 5, .diningTable = std::nullopt},
        QStringLiteral("o1"), {line(QStringLiteral("l3"), QStringLiteral("o1"), "tea", 9)});
    dao.rollbackSavedOrder(QStringLiteral("o1"), previousItems, previousRow);
    EXPECT_EQ(snapshot(db), heldOnce);

    // A row that vanished meanwhile is no error and leaves no lines without an order.
    OrderRow gone = *previousRow;
    gone.id = QStringLiteral("gone");
    OrderItem orphan = previousItems.first();
    orphan.orders = QStringLiteral("gone");
    EXPECT_NO_THROW(dao.rollbackSavedOrder(QStringLiteral("gone"), {orphan}, gone));
    EXPECT_EQ(snapshot(db), heldOnce);
}

TEST(OrderDaoTest, ReadsOfOneOrder)
{
    TestDatabase db;
    seedShop(db);
    OrderDao dao(db);
    dao.saveOrder(head(QStringLiteral("o1"), Number, "Saved"),
                  {line(QStringLiteral("l1"), QStringLiteral("o1"), "tea", 2),
                   OrderItemsCompanion{.id = QStringLiteral("l2"),
                                       .orders = QStringLiteral("o1"),
                                       .product = QStringLiteral("nope"),
                                       .item = QStringLiteral("ghost"),
                                       .qty = 1,
                                       .note = QStringLiteral("tanpa gula")},
                   OrderItemsCompanion{.id = QStringLiteral("l3"),
                                       .orders = QStringLiteral("o1"),
                                       .item = QStringLiteral("tea"),
                                       .isDeleted = true}});

    QList<OrderDao::CartLine> cart = dao.orderItemsForCart(QStringLiteral("o1"));
    ASSERT_EQ(cart.size(), 2);
    std::sort(cart.begin(), cart.end(),
              [](const auto &a, const auto &b) { return a.itemId < b.itemId; });
    EXPECT_EQ(cart[0].itemId, QStringLiteral("ghost"));
    EXPECT_EQ(cart[0].productName, std::nullopt);
    EXPECT_EQ(cart[0].itemName, std::nullopt);
    EXPECT_EQ(cart[0].stockEnabled, std::nullopt);
    EXPECT_EQ(cart[0].note, QStringLiteral("tanpa gula"));
    EXPECT_EQ(cart[1].productName, QStringLiteral("Kopi"));
    EXPECT_EQ(cart[1].itemName, QStringLiteral("tea"));
    EXPECT_EQ(cart[1].stockEnabled, true);
    EXPECT_EQ(cart[1].price, 8000);
    EXPECT_EQ(cart[1].qty, 2);

    QList<OrderDao::ReceiptLine> receipt = dao.orderItemsDetailed(QStringLiteral("o1"));
    ASSERT_EQ(receipt.size(), 2);
    std::sort(receipt.begin(), receipt.end(),
              [](const auto &a, const auto &b) { return a.id < b.id; });
    EXPECT_EQ(receipt[0].productName, QStringLiteral("Kopi"));
    EXPECT_EQ(receipt[1].id, QStringLiteral("l2"));
    EXPECT_EQ(receipt[1].itemName, std::nullopt);

    db.connection().executeScript(QStringLiteral(
        "INSERT INTO setting_payment_methods (name, label, type, receipt_account, is_deleted)"
        " VALUES ('cash', 'Tunai', 'cash', 'kas', 0), ('qris', 'QRIS', 'qris', 'bank', 1),"
        " ('debit', 'Debit', 'card', NULL, 0);"
        "INSERT INTO dining_tables (id, branch, name, area, is_deleted) VALUES"
        " ('t1', 'b1', 'Meja 1', 'Teras', 0), ('t2', 'b1', 'Meja 2', NULL, 1);"));
    EXPECT_EQ(dao.receiptAccount(QStringLiteral("cash")), QStringLiteral("kas"));
    EXPECT_EQ(dao.receiptAccount(QStringLiteral("qris")), std::nullopt);
    EXPECT_EQ(dao.receiptAccount(QStringLiteral("debit")), std::nullopt);
    EXPECT_EQ(dao.receiptAccount(QStringLiteral("none")), std::nullopt);
    const std::optional<OrderDao::TableSummary> table =
        dao.diningTableSummary(QStringLiteral("t1"));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->name, QStringLiteral("Meja 1"));
    EXPECT_EQ(table->area, QStringLiteral("Teras"));
    EXPECT_FALSE(dao.diningTableSummary(QStringLiteral("t2")).has_value());
    EXPECT_FALSE(dao.getOrder(QStringLiteral("none")).has_value());
}

TEST(OrderDaoTest, AnOrdersLinesComeBackInTheOrderTheyWereWritten)
{
    // Neither the line ids nor the products run in the order the cashier rang the lines up.
    TestDatabase db;
    seedShop(db);
    OrderDao dao(db);
    const struct
    {
        const char *id;
        const char *product;
        bool deleted;
    } written[] = {{"l3", "p-zaitun", false},
                   {"l1", "p-apel", true},
                   {"l9", "p-mangga", false},
                   {"l2", "p-apel", false}};
    QList<OrderItemsCompanion> lines;
    for (const auto &w : written) {
        OrderItemsCompanion row = line(QString::fromLatin1(w.id), QStringLiteral("o1"), "tea", 1);
        row.product = QString::fromLatin1(w.product);
        row.isDeleted = w.deleted;
        lines << row;
    }
    dao.saveOrder(head(QStringLiteral("o1"), Number, "Saved"), lines);

    const QStringList live = {"p-zaitun", "p-mangga", "p-apel"};
    QStringList cart;
    for (const OrderDao::CartLine &row : dao.orderItemsForCart(QStringLiteral("o1")))
        cart << row.productId.value_or(QString());
    EXPECT_EQ(cart, live);
    QStringList receipt;
    for (const OrderDao::ReceiptLine &row : dao.orderItemsDetailed(QStringLiteral("o1")))
        receipt << row.id;
    EXPECT_EQ(receipt, (QStringList{"l3", "l9", "l2"}));
    QStringList all;
    for (const OrderItem &row : dao.itemsOfOrder(QStringLiteral("o1")))
        all << row.id;
    EXPECT_EQ(all, (QStringList{"l3", "l9", "l2", "l1"}));
}

TEST(OrderDaoTest, SaleAndStatementNumbersTakeTheHighestSuffixOfTheDay)
{
    const ScopedFixedClock clock(SaleAt);
    TestDatabase db;
    OrderDao dao(db);
    const QString date = DateX::receiptDate();
    ASSERT_EQ(date, QStringLiteral("250617"));
    EXPECT_EQ(dao.nextOrderNumber(date), QStringLiteral("SO-250617001"));

    addOrderNumber(db, QStringLiteral("SO-250617009"));
    addOrderNumber(db, QStringLiteral("SO-250617010"), "Void");
    addOrderNumber(db, QStringLiteral("SO-25061701x"));
    addOrderNumber(db, QStringLiteral("SO-250617 12"));
    addOrderNumber(db, QStringLiteral("SO-250618500"));
    addOrderNumber(db, QStringLiteral("SO-250616700"));
    EXPECT_EQ(dao.nextOrderNumber(date), QStringLiteral("SO-250617011"));
    addOrderNumber(db, QStringLiteral("SO-250617999"));
    EXPECT_EQ(dao.nextOrderNumber(date), QStringLiteral("SO-2506171000"));

    EXPECT_EQ(dao.nextStatementNumber(date), QStringLiteral("TRX/250617/001"));
    addStatement(db, QStringLiteral("TRX/250617/004"), SaleAt);
    addStatement(db, QStringLiteral("TRX/250617/00a"), SaleAt);
    addStatement(db, QStringLiteral("VOID/250617/007"), SaleAt);
    addStatement(db, QStringLiteral("TRX/250616/050"), SaleAt - 86400);
    EXPECT_EQ(dao.nextStatementNumber(date), QStringLiteral("TRX/250617/005"));
}

TEST(OrderDaoTest, DayCountsIncludeBothEndsOfTheDay)
{
    const ScopedFixedClock clock(SaleAt);
    TestDatabase db;
    OrderDao orders(db);
    StatementDao statements(db);
    const QString date = DateX::receiptDate();
    const std::function<qint64()> counters[] = {
        [&] { return orders.countToday(DateX::todayStart(), DateX::todayEnd()); },
        [&] { return statements.seqToday(DateX::todayStart(), DateX::todayEnd()); },
    };
    const auto next = [&](const std::function<qint64()> &counter, const char *prefix) {
        return DocumentNumbers::compose(QString::fromLatin1(prefix), date, counter() + 1, true);
    };
    for (const auto &counter : counters) {
        EXPECT_EQ(next(counter, "TRX/"), QStringLiteral("TRX/250617/001"));
    }

    // A statement at exactly 00:00:00 and one at 23:59:59 are of today: the next numbers of the
    // day must not repeat them. Yesterday's last second does not count.
    addStatement(db, QStringLiteral("TRX/250616/001"), DateX::todayStart() - 1);
    addStatement(db, QStringLiteral("TRX/250617/001"), DateX::todayStart());
    for (const auto &counter : counters)
        EXPECT_EQ(next(counter, "VOID/"), QStringLiteral("VOID/250617/002"));
    addStatement(db, QStringLiteral("VOID/250617/002"), DateX::todayEnd());
    for (const auto &counter : counters) {
        EXPECT_EQ(next(counter, "TRX/"), QStringLiteral("TRX/250617/003"));
        // The incoming side of a transfer takes count + 2.
        EXPECT_EQ(DocumentNumbers::compose(QStringLiteral("TRX/"), date, counter() + 2, true),
                  QStringLiteral("TRX/250617/004"));
    }
}
