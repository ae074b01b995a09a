/*
 * Exercises voiding and listing orders on a local database, with a recorder that keeps what would
 * go to the sync queue. A plain void marks the order, adds stock rows and a refund statement that
 * reverse the sale, and then hands its records to the recorder in one call, so a failing queue
 * leaves the local void in place. An order with a loyalty account takes another path: the void is
 * staged in a journal and settled by a scripted server, and the local reversal does not run. Tests
 * seed rows through the fixtures first, then build a repository over them and compare both the
 * tables and the queued records.
 */
#include "application/transactions/data/transaction_repository.h"

#include "application/core/providers/provider_container.h"
#include "application/transactions/transaction_providers.h"
#include "application/finance/finance_fixture.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/loyalty_journal.h"
#include "data/sync/sync_service.h"
#include "support/fake_loyalty_server.h"
#include "support/sync_testbed.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stdexcept>

namespace {

constexpr qint64 SaleAt = FinanceFixture::Now - 3600;
const QString Number = QStringLiteral("SO-250310001");
// The text a void writes on its stock rows and its refund. voidStock() finds rows by it, so it
// sees only voids of orders numbered like Number.
const QString VoidNote = QStringLiteral("Pembatalan SO-250310001");

// The sale "SO-250310001" of 45.000 paid in cash into "Kas": item a -2, item b -1; it is the
// first of three statements today.
struct Transactions : FinanceFixture
{
    // Opening stock is 10 of a and 5 of b. The sale records 8 and 4 as what is left, so a full
    // restock ends at 10 and 5 again. The payment method pays into "kas", the account the refund
    // is later taken from.
    Transactions()
    {
        product("p", "Teh");
        item("a", "p");
        item("b", "p");
        stock("a", 10);
        stock("b", 5);
        sql("INSERT INTO setting_payment_methods (name, label, type, status, receipt_account)"
            " VALUES ('cash', 'Tunai', 'cash', 'active', 'kas')");
    }

    void sale(const QString &id = "o1", const QString &number = Number, qint64 total = 45000,
              const QString &status = "Completed", const SqlValue &loyalty = SqlValue())
    {
        sql("INSERT INTO orders (id, number, status, subtotal, total, payment_method,"
            " created_at, loyalty_account) VALUES (?, ?, ?, ?, ?, 'cash', ?, ?)",
            {id, number, status, total, total, SaleAt, loyalty});
        // Only a completed sale has taken stock and money. A held or already void order is just
        // its order row, which leaves a void nothing to give back.
        if (status != "Completed")
            return;
        // Stock leaves as a negative quantity together with the level that remains: a is -2 with 8
        // left, b is -1 with 4 left. The quantities are the same whatever the total is.
        for (const auto &[itemId, qty, after] : {std::tuple{"a", 2, 8}, std::tuple{"b", 1, 4}}) {
            sql("INSERT INTO stocks (item, type, qty, stock, created_at, orders, note)"
                " VALUES (?, 'Out', ?, ?, ?, ?, ?)",
                {QString(itemId), -qty, after, SaleAt, id, "Penjualan " + number});
        }
        // An order of total 0 took stock but no money, so it has no statement for a refund to
        // reverse.
        if (total == 0)
            return;
        // The number ends in the last character of the order's id, so o1 gives TRX/250310/001. Two
        // orders whose ids end alike would share a statement number.
        sql("INSERT INTO account_statements (id, number, type, account, amount, created_at,"
            " entity, entity_id, description) VALUES (?, ?, 'Debit', 'kas', ?, ?, 'Orders', ?, ?)",
            {"sale-" + id, "TRX/250310/00" + id.right(1), total, SaleAt, id,
             "Penjualan " + number});
    }

    // Fills the numbers 001 to 003 of the day, so that the next statement written today has to be
    // 004.
    void threeStatementsToday()
    {
        sale();
        statement("m2", "TRX/250310/002", "kas", 1000, SaleAt + 60);
        statement("m3", "TRX/250310/003", "kas", 1000, SaleAt + 120);
    }

    // A cost-raising production of item a (500 -> 2000) made on the sale o1.
    void costRaisingRun()
    {
        // The item's cost and the production row have to agree: the row keeps 500 as the previous
        // cost and is flagged as having changed the cost itself, which is what a void needs to put
        // 500 back.
        sql("UPDATE items SET cost = 2000.0 WHERE id = 'a'");
        sql("INSERT INTO productions (id, number, item, mode, qty, unit_cost, previous_cost,"
            " cost_auto_updated, status, orders, created_at)"
            " VALUES ('run1', 'PRD/250310/001', 'a', 'sale', 1, 2000, 500, 1, 'Completed',"
            " 'o1', ?)",
            {SaleAt});
    }

    QString status(const QString &id = "o1")
    {
        return db.connection()
            .scalar(QStringLiteral("SELECT status FROM orders WHERE id = ?"), {id})
            .toText();
    }

    // Gives each restock row as "item|type|qty|stock|orders", for instance "a|In|2|10|o1". Sorting
    // by item keeps the list the same however the rows were inserted.
    QStringList voidStock()
    {
        QStringList out;
        for (const ResultRow &row : db.connection().select(
                 QStringLiteral("SELECT item, type, qty, stock, orders FROM stocks WHERE note = ?"
                                " ORDER BY item"),
                 {VoidNote})) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values << row.at(i).toText();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    // Each queued record as "collection op key", in order.
    QStringList queued()
    {
        QStringList out;
        for (const SyncWriteOperation &write : recorder->writes())
            out << write.collection + " " + write.op + " " + write.localPk;
        return out;
    }

    OrderQueryDao queries{db};
    OrderDao orders{db};
    StockDao stockDao{db};
    ProductionDao production{db};

    // No loyalty sync is passed on, so a repository made here cannot reverse an order that has a
    // loyalty account. Such orders need LoyaltyVoids further down.
    TransactionRepository make(bool canWriteCosts = true, bool withRecorder = true)
    {
        return TransactionRepository({.queries = queries,
                                      .orders = orders,
                                      .stock = stockDao,
                                      .statements = statementDao,
                                      .production = production,
                                      .recorder = withRecorder ? recorder : nullptr,
                                      .canWriteCosts = canWriteCosts});
    }
};

} // namespace

TEST(TransactionRepositoryTest, VoidReversesTheSaleAndQueuesItsRecordsInOneCall)
{
    Transactions f;
    f.threeStatementsToday();
    f.recorder->putMapping("Orders", "o1", "cloud-o1");
    // The refund is checked against this balance, so the test does not depend on what else the
    // fixture has booked on the account.
    const qint64 kasBefore = f.statementDao.accountBalance("kas");

    // The screens may hold the cloud id of the order.
    EXPECT_EQ(f.make().voidTransaction("cloud-o1"), (VoidResult{true, true}));

    EXPECT_EQ(f.status(), QStringLiteral("Void"));
    // Each row carries the level after the restock: 8 + 2 = 10 for a and 4 + 1 = 5 for b.
    EXPECT_EQ(f.voidStock(), (QStringList{"a|In|2|10|o1", "b|In|1|5|o1"}));
    EXPECT_EQ(f.statementDao.accountBalance("kas"), kasBefore - 45000);
    // Refunds share the day's running number with the sale statements. Three exist, so this one is
    // 004 although it is the first with the VOID prefix.
    EXPECT_TRUE(f.statements().contains(
        "VOID/250310/004|Credit|kas|-45000|Orders|Pembatalan SO-250310001"));
    // The stored refund points at the local id even though the void was asked for by the cloud id.
    // The queued payload below carries the cloud id instead.
    EXPECT_EQ(f.db.connection()
                  .scalar(QStringLiteral("SELECT entity_id FROM account_statements"
                                         " WHERE number = 'VOID/250310/004'"))
                  .toText(),
              QStringLiteral("o1"));

    // One call holds all four records: the order's new status, a restock for each of the two items
    // and the refund. Split over several calls, a failure in between could queue half a void.
    ASSERT_EQ(f.recorder->calls().size(), 1);
    const QList<SyncWriteOperation> writes = f.recorder->writes();
    ASSERT_EQ(writes.size(), 4);
    EXPECT_EQ(writes[0], (SyncWriteOperation{"Orders", "update", "o1", {{"status", "Void"}}, {}}));
    for (int i : {1, 2}) {
        EXPECT_EQ(writes[i].collection + " " + writes[i].op, QStringLiteral("Stocks create"));
        EXPECT_EQ(writes[i].payload["note"], VoidNote.toStdString());
        EXPECT_EQ(writes[i].payload["type"], "In");
        // The order has no branch, and the key is then left out of the payload altogether.
        EXPECT_FALSE(writes[i].payload.contains("branch"));
    }
    EXPECT_EQ(writes[1].payload["item"], "a");
    EXPECT_EQ(writes[1].payload["qty"], 2);
    EXPECT_EQ(writes[1].payload["stock"], 10);
    EXPECT_EQ(writes[3].collection, QStringLiteral("AccountStatements"));
    EXPECT_EQ(writes[3].payload["number"], "VOID/250310/004");
    EXPECT_EQ(writes[3].payload["amount"], -45000);
    EXPECT_EQ(writes[3].payload["entity_id"], "cloud-o1");
    EXPECT_EQ(writes[3].payload["created_at"], "2025-03-10T03:00:00.000Z");
    EXPECT_EQ(writes[3].payload["description"], VoidNote.toStdString());
}

// The restock rows to send must be found by the order they belong to. The row seeded for "o-other"
// has the same note and item, so picking rows by note would send it along as a third record.
TEST(TransactionRepositoryTest, AVoidSendsOnlyItsOwnStockRows)
{
    Transactions f;
    f.sale();
    // Another till's void of a sale it had numbered alike, mirrored here.
    f.sql("INSERT INTO stocks (item, type, qty, stock, created_at, orders, note)"
          " VALUES ('a', 'In', 3, 13, ?, 'o-other', ?)",
          {SaleAt, VoidNote});

    EXPECT_TRUE(f.make().voidTransaction("o1").voided);

    QStringList keys;
    for (const SyncWriteOperation &write : f.recorder->writes()) {
        if (write.collection != QLatin1String("Stocks"))
            continue;
        EXPECT_EQ(write.payload["orders"], "o1");
        // The till's count, the outbox's key: the recorder gives the row the key it goes out
        // with.
        EXPECT_EQ(write.payload["local_id"], Json(write.localPk));
        keys << write.localPk;
    }
    // Only the restocks of a and b are sent, each under a key of its own so that one cannot stand
    // in for the other.
    ASSERT_EQ(keys.size(), 2);
    EXPECT_NE(keys[0], keys[1]);
}

TEST(TransactionRepositoryTest, VoidChoicesAndOrderStatesDecideWhatIsWrittenAndQueued)
{
    // The cases combine the two choices, refund and restock, with what the order has to give back.
    // A held order ignores both, an order of total 0 has no refund even when one is asked for, and
    // an already void or locally unknown order changes nothing and queues nothing.
    const struct
    {
        const char *name;
        std::function<void(Transactions &)> seed;
        QString id;
        bool refund;
        bool restore;
        bool voided;
        QStringList queued;
        int restockRows;
        bool refunded;
    } cases[] = {
        {"held order, both flags",
         [](Transactions &f) { f.sale("o1", Number, 45000, "Saved"); },
         "o1",
         true,
         true,
         true,
         {"Orders update o1"},
         0,
         false},
        {"no restock",
         [](Transactions &f) { f.sale(); },
         "o1",
         true,
         false,
         true,
         {"Orders update o1", "AccountStatements create *"},
         0,
         true},
        {"no refund",
         [](Transactions &f) { f.sale(); },
         "o1",
         false,
         true,
         true,
         {"Orders update o1", "Stocks create *", "Stocks create *"},
         2,
         false},
        {"total 0 has no sale statement",
         [](Transactions &f) { f.sale("o1", Number, 0); },
         "o1",
         true,
         true,
         true,
         {"Orders update o1", "Stocks create *", "Stocks create *"},
         2,
         false},
        {"already void",
         [](Transactions &f) { f.sale("o1", Number, 45000, "Void"); },
         "o1",
         true,
         true,
         false,
         {},
         0,
         false},
        {"known only to the cloud",
         [](Transactions &f) { f.sale(); },
         "cloud-only",
         true,
         true,
         false,
         {},
         0,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Transactions f;
        c.seed(f);
        const VoidResult result = f.make().voidTransaction(c.id, c.refund, c.restore);
        EXPECT_EQ(result.voided, c.voided);
        QStringList queued = f.queued();
        // Stock and statement keys are made during the void and cannot be written into the table,
        // so everything after the collection and the operation becomes "*". The order's key is
        // known and stays.
        for (QString &line : queued) {
            if (!line.startsWith("Orders"))
                line = line.section(' ', 0, 1) + " *";
        }
        EXPECT_EQ(queued, c.queued);
        EXPECT_EQ(f.voidStock().size(), c.restockRows);
        EXPECT_EQ(f.statements().filter("VOID/").size(), c.refunded ? 1 : 0);
    }
}

// voidSavedOrder looks at the stored status again and acts only on "Saved". A list on screen may
// be out of date, and an order paid in the meantime must not lose its stock and payment rows.
TEST(TransactionRepositoryTest, DeletingAHeldOrderVoidsItOnlyWhileItIsStillHeld)
{
    const struct
    {
        const char *name;
        QString status;
        QString id;
        bool voided;
        QString after;
    } cases[] = {
        {"held, by its cloud id", "Saved", "cloud-o1", true, "Void"},
        // Paid at the till meanwhile: the sale keeps its stock, payment and status.
        {"paid meanwhile", "Completed", "o1", false, "Completed"},
        {"already void", "Void", "o1", false, "Void"},
        {"known only to the cloud", "Saved", "cloud-only", false, "Saved"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Transactions f;
        f.sale("o1", Number, 45000, c.status);
        f.recorder->putMapping("Orders", "o1", "cloud-o1");
        // These rows must stay as they are in every case: a held order has none to reverse, and a
        // refused call must not write any.
        const QStringList before = f.rows("stocks") + f.rows("account_statements");

        EXPECT_EQ(f.make().voidSavedOrder(c.id).voided, c.voided);

        EXPECT_EQ(f.status(), c.after);
        EXPECT_EQ(f.rows("stocks") + f.rows("account_statements"), before);
        // The record is queued under the local id, even in the case where the order was named by
        // its cloud id.
        EXPECT_EQ(f.queued(), c.voided ? QStringList{"Orders update o1"} : QStringList{});
    }
}

// Unlike voidSavedOrder, voidTableOrder also accepts a paid order and then reverses it in full,
// with two restock rows and a refund. A held one only changes its status.
TEST(TransactionRepositoryTest, ATableOrderIsVoidedAsItStands)
{
    const struct
    {
        const char *name;
        QString status;
        bool voided;
        qsizetype restockRows;
        bool refunded;
    } cases[] = {
        // Held: never paid and never taken from stock, so nothing is given back.
        {"held", "Saved", true, 0, false},
        {"paid", "Completed", true, 2, true},
        {"already void", "Void", false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Transactions f;
        f.sale("o1", Number, 45000, c.status);
        EXPECT_EQ(f.make().voidTableOrder("o1").voided, c.voided);
        EXPECT_EQ(f.status(), QStringLiteral("Void"));
        EXPECT_EQ(f.voidStock().size(), c.restockRows);
        EXPECT_EQ(f.statements().filter("VOID/").size(), c.refunded ? 1 : 0);
    }
}

// The first void has already given back stock and money, so repeating it would give them back
// twice. The number of recorder calls is compared too, so not even an empty call may be made.
TEST(TransactionRepositoryTest, ASecondVoidAnswersFalseAndQueuesNothing)
{
    Transactions f;
    f.sale();
    TransactionRepository repository = f.make();
    ASSERT_TRUE(repository.voidTransaction("o1").voided);
    const QStringList before = f.rows("stocks") + f.rows("account_statements");
    const int calls = f.recorder->calls().size();

    EXPECT_EQ(repository.voidTransaction("o1"), VoidResult{});
    EXPECT_EQ(f.rows("stocks") + f.rows("account_statements"), before);
    EXPECT_EQ(f.recorder->calls().size(), calls);
}

// Both threads may find the order still completed, so the check and the change of status have to
// act as one step. Otherwise there could be four restock rows and two refunds instead of two and
// one.
TEST(TransactionRepositoryTest, TwoConcurrentVoidsOfOneOrderEndWithOneTrue)
{
    Transactions f;
    f.sale();
    TransactionRepository repository = f.make();
    auto first = std::async(std::launch::async, [&] { return repository.voidTransaction("o1"); });
    auto second = std::async(std::launch::async, [&] { return repository.voidTransaction("o1"); });
    // Waits for both threads and asks for exactly one winner, whichever it is.
    EXPECT_NE(first.get().voided, second.get().voided);
    EXPECT_EQ(f.voidStock().size(), 2);
    EXPECT_EQ(f.statements().filter("VOID/").size(), 1);
}

TEST(TransactionRepositoryTest, VoidNumbersSkipEveryNumberAlreadyStoredToday)
{
    // A statement at exactly midnight counts as today's.
    {
        Transactions f;
        f.sale();
        f.statement("midnight", "TRX/250310/009", "kas", 1000, FinanceFixture::DayStart);
        ASSERT_TRUE(f.make().voidTransaction("o1").voided);
        // Two statements fall on today, the sale and the one at midnight, so the refund is 003.
        // The 009 does not push it further, since that number stands under the TRX prefix.
        EXPECT_EQ(f.statements().filter("VOID/"),
                  QStringList{"VOID/250310/003|Credit|kas|-45000|Orders|" + VoidNote});
    }
    // A mirrored refund under today's prefix, dated yesterday, is never numbered again.
    {
        Transactions f;
        f.sale();
        f.statement("mirrored", "VOID/250310/009", "kas", -500, FinanceFixture::DayStart - 60);
        // Today holds only the sale, and counting alone would give 002. The stored VOID/250310/009
        // is higher under the same prefix, so the refund becomes 010, whatever day that row is
        // dated.
        ASSERT_TRUE(f.make().voidTransaction("o1").voided);
        EXPECT_TRUE(
            f.statements().contains("VOID/250310/010|Credit|kas|-45000|Orders|" + VoidNote));
    }
}

// The void is complete in the database before its records are handed over, so an error from the
// recorder is not thrown on to the caller. It shows as the second flag of the result being false.
TEST(TransactionRepositoryTest, AQueueFailureKeepsTheVoidAndIsReportedApart)
{
    Transactions f;
    f.sale();
    f.recorder->failWith(std::make_exception_ptr(std::runtime_error("outbox full")));

    EXPECT_EQ(f.make().voidTransaction("o1"), (VoidResult{true, false}));
    EXPECT_EQ(f.status(), QStringLiteral("Void"));
    EXPECT_EQ(f.voidStock().size(), 2);
    // Every record went in the one call that failed: none of them was queued on its own.
    ASSERT_EQ(f.recorder->calls().size(), 1);
    EXPECT_EQ(f.recorder->calls().first().operations.size(), 4);
}

TEST(TransactionRepositoryTest, VoidedProductionsPutBackTheCostsTheyRaised)
{
    // The cases differ in whether the item was produced again after the sale and whether this user
    // may write costs. A later production keeps the cost at 2000, because the voided run is no
    // longer the latest to have set it. Without the right to write costs the local cost still
    // returns to 500, but no "Items" record is queued.
    const struct
    {
        const char *name;
        bool producedLater;
        bool canWriteCosts;
        double cost;
        QStringList queued;
    } cases[] = {
        {"restored", false, true, 500.0, {"Productions update run1", "Items update a"}},
        {"produced again later", true, true, 2000.0, {"Productions update run1", "Items update a"}},
        {"cashier", false, false, 500.0, {"Productions update run1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Transactions f;
        f.sale();
        f.costRaisingRun();
        if (c.producedLater) {
            f.sql("INSERT INTO productions (id, number, item, mode, qty, unit_cost,"
                  " previous_cost, cost_auto_updated, status, created_at)"
                  " VALUES ('run2', 'PRD/250310/002', 'a', 'stock', 1, 2000, 2000, 1,"
                  " 'Completed', ?)",
                  {SaleAt + 10});
        }
        // Refund and restock are switched off, so the queue holds only the order, the production
        // and, where allowed, the item.
        ASSERT_TRUE(f.make(c.canWriteCosts).voidTransaction("o1", false, false).voided);
        EXPECT_EQ(f.db.connection()
                      .scalar(QStringLiteral("SELECT cost FROM items WHERE id = 'a'"))
                      .toDouble(),
                  c.cost);
        EXPECT_EQ(f.queued(), QStringList{"Orders update o1"} + c.queued);
        for (const SyncWriteOperation &write : f.recorder->writes()) {
            if (write.collection == "Items") {
                // The item's record holds the cost and no other field, so sending it cannot
                // overwrite anything else about the item.
                EXPECT_EQ(write.payload, (Json{{"cost", c.cost}}));
            }
        }
    }
}

// The sale belongs to a member and the repository has no loyalty sync. The refusal has to come
// before the first write, which is why orders, stock and statements are all compared with their
// state before the call.
TEST(TransactionRepositoryTest, ALoyaltyOrderIsNotReversedLocallyWithoutItsJournal)
{
    Transactions f;
    f.sale("o1", Number, 45000, "Completed", "member-1");
    const QStringList before = f.rows("orders") + f.rows("stocks") + f.rows("account_statements");
    try {
        (void)f.make().voidTransaction("o1");
        FAIL() << "expected a refusal";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), QStringLiteral("Sesi Loyalty tidak tersedia."));
    }
    EXPECT_EQ(f.rows("orders") + f.rows("stocks") + f.rows("account_statements"), before);
    EXPECT_TRUE(f.recorder->calls().isEmpty());
}

namespace {

// A member's sale "o1" of branch b1 whose void goes through the journal and the scripted server.
struct LoyaltyVoids : Transactions, SyncTestbed
{
    // Every loyalty test starts from the same completed member's sale in branch b1. Requests sent
    // through the testbed's transport are answered by the scripted server.
    LoyaltyVoids()
    {
        sale("o1", Number, 45000, "Completed", "member-1");
        sql("UPDATE orders SET branch = 'b1'");
        transport.setHandler(server.handler());
    }

    // The connection state is fixed when the repository is built. A test goes online by building a
    // second repository over the same rows, as a till would find them when the connection returns.
    TransactionRepository repository(bool online)
    {
        return TransactionRepository({.loyaltySync = sync,
                                      .online = online,
                                      .queries = queries,
                                      .orders = orders,
                                      .stock = stockDao,
                                      .statements = statementDao,
                                      .production = production,
                                      .recorder = recorder});
    }
    // Made anew on each call. The entries live in the database, so what one journal object stages
    // the next one sees.
    LoyaltyJournal journal() { return LoyaltyJournal(db, client, store, "t1", "kasir-1"); }
    // A checkout committed on this device while offline, not yet confirmed by the server.
    void offlineCheckout()
    {
        // The sale's own id is used as the request id, so the journal row is found under "o1". The
        // flag marks the checkout as already committed on this device.
        journal().stage("complete", "b1", "o1", true, "o1",
                        Json{{"request_id", "o1"}, {"offline", true}});
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text, and callers
    // pass fixed names only. The id is bound as usual.
    QString journalRow(const QString &id, const char *column)
    {
        return db.connection()
            .scalar(QStringLiteral("SELECT %1 FROM loyalty_checkouts WHERE id = ?")
                        .arg(QString::fromLatin1(column)),
                    {id})
            .toText();
    }
    QString loyaltyState()
    {
        return db.connection()
            .scalar(QStringLiteral("SELECT loyalty_state FROM orders WHERE id = 'o1'"))
            .toText();
    }
    QStringList localRows() { return rows("orders") + rows("stocks") + rows("account_statements"); }

    // Uses the same databases and the same account as journal(), so the entries a test reads are
    // the ones the repository staged.
    std::shared_ptr<SyncService> sync = std::make_shared<SyncService>(
        store, client, db, sources(), SyncService::Account{"t1", "kasir-1"});
    FakeLoyaltyServer server;
};

} // namespace

// A void can wait offline only when it has an unconfirmed checkout to attach to. Here the journal
// is empty, so the call is refused, and nothing is staged that would be sent later without the
// user knowing.
TEST(TransactionRepositoryTest, ALoyaltyVoidOfflineWithNothingOpenNeedsTheConnection)
{
    LoyaltyVoids f;
    const QStringList before = f.localRows();
    try {
        (void)f.repository(false).voidTransaction("o1");
        FAIL() << "expected a refusal";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(),
                  QStringLiteral("Pembatalan Loyalty memerlukan koneksi internet."));
    }
    EXPECT_EQ(f.localRows(), before);
    EXPECT_TRUE(f.journal().entries().isEmpty());
    EXPECT_TRUE(f.server.log().isEmpty());
}

TEST(TransactionRepositoryTest, ALoyaltyVoidOnlineIsCarriedOutByTheServerWithTheCloudId)
{
    LoyaltyVoids f;
    f.recorder->putMapping("Orders", "o1", "cloud-o1");
    // The receipt is the set of rows the server hands back after the void. The order's "Void"
    // status reaches the local table through it and not through a local update.
    f.server.receiptOf = [](const QString &) {
        return Json{{"Orders", Json::array({{{"id", "cloud-o1"},
                                             {"local_id", "o1"},
                                             {"number", "SO-250310001"},
                                             {"subtotal", 45000},
                                             {"total", 45000},
                                             {"status", "Void"},
                                             {"branch", "b1"},
                                             {"loyalty_account", "member-1"},
                                             {"loyalty_state", "reversed"}}})}};
    };
    const QStringList before = f.rows("stocks") + f.rows("account_statements");
    EXPECT_TRUE(f.repository(true).voidTransaction("o1", false, true).voided);
    EXPECT_EQ(f.status(), "Void");

    const QList<LoyaltyJournalEntry> rows = f.journal().entries();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].action, "void");
    // Not committed locally but acknowledged: the server carried out this void, and the device had
    // reversed nothing beforehand.
    EXPECT_FALSE(rows[0].localCommitted);
    EXPECT_TRUE(rows[0].acknowledged);
    // The server is first asked whether it knows the request, then told to void, and last asked
    // for the receipt. All three use the same request id, so the server can recognise a request
    // that is repeated.
    EXPECT_EQ(f.server.log(),
              (QStringList{"status " + rows[0].id, "void " + rows[0].id, "receipt " + rows[0].id}));
    const QByteArray text = rows[0].request.toUtf8();
    // The order is named by its cloud id, since that mapping is known, and the two choices of the
    // call travel as refund_payment false and restore_stock true.
    EXPECT_EQ(Json::parse(text.cbegin(), text.cend()), (Json{{"request_id", rows[0].id},
                                                             {"branch", "b1"},
                                                             {"order", "cloud-o1"},
                                                             {"refund_payment", false},
                                                             {"restore_stock", true}}));
    // Nothing of the local reversal runs: the server's rows come back through the mirror.
    EXPECT_EQ(f.rows("stocks") + f.rows("account_statements"), before);
    EXPECT_TRUE(f.recorder->calls().isEmpty());
}

// The server has not confirmed the sale yet, so the void cannot be sent on its own. It takes over
// the waiting checkout, and the pair goes out as one request when the connection is back.
TEST(TransactionRepositoryTest, AnOfflineVoidOfAnUnconfirmedSaleWaitsAndIsSentOnceOnline)
{
    LoyaltyVoids f;
    f.offlineCheckout();
    QString requestId;
    try {
        (void)f.repository(false).voidTransaction("o1");
        FAIL() << "expected the wait";
    } catch (const LoyaltyPendingException &error) {
        requestId = error.requestId();
    }
    // The checkout's own entry is set aside, so that it is not also sent separately and the sale
    // completed on the server after its void.
    EXPECT_EQ(f.journalRow("o1", "state"), "superseded");
    EXPECT_EQ(f.loyaltyState(), "void_pending");
    const std::optional<LoyaltyJournalEntry> staged = f.journal().entry(requestId);
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->action, "void-pending");
    EXPECT_TRUE(staged->localCommitted);
    const QByteArray text = staged->request.toUtf8();
    const Json request = Json::parse(text.cbegin(), text.cend());
    // The original checkout request travels inside as "pending". The order goes by its local id
    // o1, because no cloud id is known for it yet.
    EXPECT_EQ(request, (Json{{"request_id", requestId},
                             {"branch", "b1"},
                             {"order", "o1"},
                             {"refund_payment", true},
                             {"restore_stock", true},
                             {"pending", {{"request_id", "o1"}, {"offline", true}}}}));
    EXPECT_TRUE(f.server.log().isEmpty());

    // Asking again offline names the same open void; online it is settled once.
    try {
        (void)f.repository(false).voidTransaction("o1");
        FAIL() << "expected the wait";
    } catch (const LoyaltyPendingException &error) {
        EXPECT_EQ(error.requestId(), requestId);
    }
    // The online repository picks up the open void instead of staging another: the server applies
    // that request id once and never applies the checkout "o1" by itself.
    EXPECT_TRUE(f.repository(true).voidTransaction("o1").voided);
    EXPECT_EQ(f.server.applied(requestId), 1);
    EXPECT_EQ(f.server.applied("o1"), 0);
    EXPECT_EQ(f.journalRow(requestId, "acknowledged"), "1");
}

TEST(TransactionRepositoryTest, TheVoidUseCaseAnswersThatALoyaltyVoidWaitsForTheServer)
{
    LoyaltyVoids f;
    f.offlineCheckout();
    ProviderContainer container;
    // The use case takes its repository from the container, so this override makes it work on the
    // rows of f, with the connection down.
    container.overrideWithValue(transactionRepositoryProvider,
                                std::make_shared<TransactionRepository>(f.repository(false)));
    // The use case catches the pending exception and turns it into a result. Not yet voided but
    // awaiting the server is neither a success nor an error to the caller.
    EXPECT_EQ(voidTransaction(container, QStringLiteral("o1"), true, true).result(),
              (VoidResult{.voided = false, .allQueued = true, .awaitingServer = true}));
    EXPECT_EQ(f.loyaltyState(), "void_pending");
}

TEST(TransactionRepositoryTest, ALoyaltyVoidRefusesWhileTheCheckoutIsOpenOrNoSessionIsAtHand)
{
    {
        // A checkout sent online whose outcome is not known yet.
        LoyaltyVoids f;
        // Staged with false, so not committed on this device: the request went out and its answer
        // is still open. Until the outcome is known there may be no sale to void, even while
        // online.
        f.journal().stage("complete", "b1", "o1", false, "o1", Json::object());
        try {
            (void)f.repository(true).voidTransaction("o1");
            FAIL() << "expected the wait";
        } catch (const LoyaltyPendingException &error) {
            EXPECT_EQ(error.requestId(), "o1");
        }
        // Still only the checkout, so the refused void left no entry of its own behind.
        EXPECT_EQ(f.journal().entries().size(), 1);
    }
    {
        LoyaltyVoids f;
        // The branch is cleared and the recorder replaced before repository() runs, because it
        // passes on the recorder held at that moment.
        f.sql("UPDATE orders SET branch = NULL");
        f.recorder = std::make_shared<FakeSyncRecorder>(std::nullopt, true);
        try {
            (void)f.repository(true).voidTransaction("o1");
            FAIL() << "expected a refusal";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), QStringLiteral("Sesi Loyalty tidak tersedia."));
        }
        EXPECT_TRUE(f.journal().entries().isEmpty());
    }
}

TEST(TransactionRepositoryTest, ListsMapTheFilterAndFillTheirDefaults)
{
    Transactions f;
    f.sale("o1", Number, 45000);
    f.sale("o2", "SO-250310002", 30000, "Saved");
    // This order has what the others lack: an empty number, a payment method without a row, an
    // order type and a branch. It is a second later than the rest, which puts it first in the
    // newest-first list.
    f.sql("INSERT INTO orders (id, number, status, subtotal, total, payment_method,"
          " order_type, created_at, branch) VALUES ('o3', '', 'Completed', 9000, 9000, 'qris',"
          " 'DineIn', ?, 'b1')",
          {SaleAt + 1});
    const TransactionRepository repository = f.make();
    // Both ends of the period are included: SaleAt takes in o1 and o2, and SaleAt + 1 takes in o3.
    TxFilter filter{.from = SaleAt, .to = SaleAt + 1, .status = TxStatusFilter::All};

    const QList<TransactionListItem> all = repository.list(filter, 50);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].number, QStringLiteral("-"));          // no number
    EXPECT_EQ(all[0].paymentLabel, QStringLiteral("qris")); // no method row: its name
    // The last argument skips rows from the start of the list, so two of the three remain.
    EXPECT_EQ(repository.list(filter, 50, 1).size(), 2);
    // The summary follows the same filter as the list: 45000 + 30000 + 9000 = 84000.
    EXPECT_EQ(repository.summary(filter), (TxSummary{3, 84000}));

    // Only o1 is both completed and paid in cash: o2 is held and o3 was paid by qris. Its label
    // comes from the payment method row.
    filter = filter.copyWith({.status = TxStatusFilter::Completed,
                              .sort = TxSort::Lowest,
                              .paymentMethod = QStringLiteral("cash")});
    const QList<TransactionListItem> cash = repository.list(filter, 50);
    ASSERT_EQ(cash.size(), 1);
    EXPECT_EQ(cash[0].paymentLabel, QStringLiteral("Tunai"));
    EXPECT_EQ(repository.summary(filter), (TxSummary{1, 45000}));
    // The conditions apply together. The one dine-in order is o3, which the cash condition already
    // leaves out.
    EXPECT_TRUE(repository.list(filter.copyWith({.orderType = OrderType::DineIn}), 50).isEmpty());
    // The period now ends a second before it starts, and the answer is an empty list rather than
    // an error.
    EXPECT_EQ(repository.list(filter.copyWith({.to = SaleAt - 1}), 50).size(), 0);

    // Held orders of every time, newest first; the branch applies only when it is not empty.
    EXPECT_EQ(repository.savedOrders(std::nullopt).size(), 1);
    EXPECT_EQ(repository.savedOrders(QString()).size(), 1);
    // The held order o2 has no branch, so asking for b1 leaves it out.
    EXPECT_TRUE(repository.savedOrders(QStringLiteral("b1")).isEmpty());
}
