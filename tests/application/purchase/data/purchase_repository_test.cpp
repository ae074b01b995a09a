/*
 * Exercises recording and voiding a purchase against a real in-memory database with a fake
 * recorder for the outgoing queue. One create call writes the purchase, its lines, stock
 * movements, item costs and a payment statement, and then hands the same changes to the recorder
 * as a batch. Tests read the tables back as text and compare the queued writes, or take a copy of
 * the tables before a call and expect it unchanged after a refusal. The clock is fixed, because
 * document numbers contain the date and a count for the day.
 */
#include "application/purchase/data/purchase_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/daos/purchase_dao.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

constexpr qint64 BoughtAt = 1750140000; // 2025-06-17 13:00 in Jakarta
// Exactly 24 hours earlier, so rows dated with it fall outside the day's counts even if their
// number names today.
constexpr qint64 Yesterday = BoughtAt - 86400;

// Coffee beans (tracked) bought by the piece or by the box of 12, and paper cups (not tracked).
struct Purchases : CatalogueFixture
{
    // Comes before the repository so that the fixed time applies from the start. The dao precedes
    // the repository, which is built from it.
    ScopedFixedClock clock{BoughtAt};
    PurchaseDao dao{db};
    PurchaseRepository repository{dao, recorder};

    Purchases()
    {
        db.connection().executeScript(QStringLiteral(
            "INSERT INTO measurement_units (id, name) VALUES ('unit-pcs', 'Pcs'),"
            " ('unit-box', 'Box');"
            "INSERT INTO products (id, name, unit) VALUES ('kopi', 'Kopi', 'unit-pcs'),"
            " ('gelas', 'Gelas', 'unit-pcs');"
            "INSERT INTO items (id, product, name, cost, stock_enabled) VALUES"
            " ('beans', 'kopi', 'Biji', 9000, 1), ('cup', 'gelas', '', 100, 0);"));
    }

    // The price is for the unit bought, not for a piece: one box at 120000 with factor 12 costs
    // 10000 a piece. Any item other than cup is booked under kopi, including one the database does
    // not have.
    static PurchaseLineInput line(const QString &item, qint64 qty, qint64 price, qint64 factor = 1)
    {
        return {.product = item == "cup" ? QStringLiteral("gelas") : QStringLiteral("kopi"),
                .item = item,
                .label = item,
                .price = price,
                .qty = qty,
                .unit = factor == 1 ? QStringLiteral("unit-pcs") : QStringLiteral("unit-box"),
                .conversionFactor = factor};
    }

    // No request id is set, so the repository has to make one; a test about repeated saves fills
    // it in itself.
    static NewPurchase input(QList<PurchaseLineInput> lines,
                             CostMethod method = CostMethod::Average, bool stock = true)
    {
        return {.supplierId = QStringLiteral("sup-1"),
                .supplierName = QStringLiteral("Toko Makmur"),
                .supplierPhone = QStringLiteral("0812"),
                .payFromAccount = QStringLiteral("kas"),
                .costMethod = method,
                .stockAdjustment = stock,
                .lines = std::move(lines)};
    }

    // Puts an opening balance in place without a note, which keeps the row out of stockRows. The
    // quantity is used as the running stock too, so it fits only the first movement of an item in
    // a branch.
    void balance(const QString &item, qint64 qty, const SqlValue &branch = SqlValue())
    {
        sql("INSERT INTO stocks (item, type, qty, stock, created_at, branch) "
            "VALUES (?, 'In', ?, ?, 1700000000, ?)",
            {item, qty, qty, branch});
    }

    // Lists only rows with a note, which are those the repository books, in the order they were
    // written.
    QStringList stockRows()
    {
        QStringList out;
        for (const ResultRow &row : db.connection().select(
                 QStringLiteral("SELECT item, type, qty, stock, note, branch FROM stocks"
                                " WHERE note IS NOT NULL ORDER BY id"))) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values << (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText());
            out << values.join(' ');
        }
        return out;
    }

    // Gives "NULL" for an empty value and also when the query finds no row.
    QString scalar(const QString &query)
    {
        const SqlValue value = db.connection().scalar(query);
        return value.isNull() ? QStringLiteral("NULL") : value.toText();
    }

    // A copy of the five tables a purchase touches, for comparing before and after. The outgoing
    // queue is not in it and needs its own check.
    QStringList everything()
    {
        QStringList all;
        for (const char *table :
             {"purchase", "purchase_items", "stocks", "items", "account_statements"})
            all << rows(QString::fromLatin1(table));
        return all;
    }
};

Json payloadOf(const FakeSyncRecorder &recorder, const QString &collection)
{
    // The first write of a collection wins, so with several lines or items this is the one queued
    // earliest. A null value means there was none.
    for (const SyncWriteOperation &write : recorder.writes()) {
        if (write.collection == collection)
            return write.payload;
    }
    return Json();
}

TEST(PurchaseRepositoryTest, CreateRecordsLinesStockCostAndPaymentThenQueuesThemInOrder)
{
    Purchases shop;
    // The form hands in the supplier's cloud id sup-1; this mapping lets the repository store and
    // send the local id instead.
    shop.recorder->putMapping("Suppliers", "sup-local", "sup-1");
    shop.balance("beans", 10);
    // A statement booked earlier today moves the payment's number on.
    shop.sql("INSERT INTO account_statements (id, number, amount, created_at)"
             " VALUES ('s0', 'TRX/250617/001', 5, ?)",
             {BoughtAt - 60});

    const QString id = shop.repository
                           .create(Purchases::input({Purchases::line("beans", 1, 120000, 12),
                                                     Purchases::line("cup", 10, 200)}))
                           .id;

    // 120000 for the box and 10 cups at 200 make 122000.
    EXPECT_EQ(shop.scalar("SELECT number || ' ' || supplier || ' ' || total || ' ' || status"
                          " FROM purchase"),
              "PO/250617/001 sup-local 122000 Completed");
    EXPECT_EQ(shop.rows("purchase_items").size(), 2);
    // Base quantity is quantity times factor, 12 for the box and 10 for the cups, while the
    // subtotal uses the bought quantity: 1 x 120000 and 10 x 200.
    EXPECT_EQ(shop.scalar("SELECT group_concat(base_qty || '/' || subtotal, ' ') FROM"
                          " (SELECT * FROM purchase_items ORDER BY rowid)"),
              "12/120000 10/2000");
    // Only the tracked item goes into stock.
    EXPECT_EQ(shop.stockRows(), QStringList{"beans In 12 22 Pembelian PO/250617/001 NULL"});
    // Weighted over old and new pieces: 10 at 9000 plus 12 at 10000 is 210000, over 22 pieces
    // gives 9545.45, stored as 9545.
    EXPECT_EQ(shop.scalar("SELECT cost FROM items WHERE id = 'beans'"), "9545");
    // Paid money is booked with a minus sign. The number ends in 002 because s0 already counts for
    // this day.
    EXPECT_EQ(shop.scalar("SELECT number || ' ' || type || ' ' || amount || ' ' || description"
                          " FROM account_statements WHERE entity_id = '"
                          + id + "'"),
              "TRX/250617/002 Credit -122000 Pembelian PO/250617/001");
    EXPECT_EQ(shop.scalar("SELECT SUM(amount) FROM account_statements WHERE id <> 's0'"),
              "-122000");

    // The purchase comes first so that lines, statement and stock never go out ahead of the record
    // they belong to. Cup has a cost update as well, although its stock is not tracked, but only
    // beans has a stock row.
    const QStringList queued = shop.queued();
    ASSERT_EQ(queued.size(), 7);
    EXPECT_EQ(queued[0], "Purchase create " + id);
    EXPECT_TRUE(queued[1].startsWith("PurchaseItems create "));
    EXPECT_TRUE(queued[2].startsWith("PurchaseItems create "));
    EXPECT_TRUE(queued[3].startsWith("AccountStatements create "));
    EXPECT_EQ(queued.mid(4, 2), (QStringList{"Items update beans", "Items update cup"}));
    EXPECT_EQ(queued[6], "Stocks create " + shop.scalar("SELECT MAX(id) FROM stocks"));

    EXPECT_EQ(payloadOf(*shop.recorder, "Purchase"),
              Json::parse(R"({"local_id":")" + id.toStdString()
                          + R"(","number":"PO/250617/001","supplier_name":"Toko Makmur",)"
                            R"("supplier_phone":"0812","supplier":"sup-local","total":122000,)"
                            R"("status":"Completed","pay_from_account":"kas",)"
                            R"("created_at":"2025-06-17T06:00:00.000Z","is_deleted":false,)"
                            R"("stock_adjustment":true,"cost_adjustment":"Average"})"));
    Json line = payloadOf(*shop.recorder, "PurchaseItems");
    // The line's id is made during the call and cannot be known here, so it is taken out before
    // comparing. What remains is the beans line, as it was queued first.
    line.erase("local_id");
    EXPECT_EQ(line, Json::parse(R"({"purchase":")" + id.toStdString()
                                + R"(","product":"kopi","item":"beans","price":120000,"qty":1,)"
                                  R"("unit":"unit-box","conversion_factor":12,"base_qty":12,)"
                                  R"("subtotal":120000,"is_deleted":false})"));
    Json statement = payloadOf(*shop.recorder, "AccountStatements");
    statement.erase("local_id");
    EXPECT_EQ(statement,
              Json::parse(R"({"number":"TRX/250617/002","type":"Credit","account":"kas",)"
                          R"("amount":-122000,"created_at":"2025-06-17T06:00:00.000Z",)"
                          R"("entity":"Purchase","entity_id":")"
                          + id.toStdString()
                          + R"(","description":"Pembelian PO/250617/001","is_deleted":false})"));
    EXPECT_EQ(payloadOf(*shop.recorder, "Items"), Json::parse(R"({"cost":9545.0})"));
    // Under the local integer id, which another till counts too: the recorder gives the row the
    // key it goes out with.
    EXPECT_EQ(
        payloadOf(*shop.recorder, "Stocks"),
        Json::parse(R"({"local_id":"2","item":"beans","stock_card":null,"type":"In","qty":12,)"
                    R"("stock":22,"unit":"unit-box","source_qty":1,)"
                    R"("conversion_factor":12,)"
                    R"("created_at":"2025-06-17T06:00:00.000Z",)"
                    R"("note":"Pembelian PO/250617/001","is_deleted":false})"));
}

TEST(PurchaseRepositoryTest, APurchaseWorthNothingBooksNoStatement)
{
    Purchases shop;
    (void)shop.repository.create(Purchases::input({Purchases::line("beans", 3, 0)}));
    // 3 pieces at price 0 total 0, and no payment is written or queued for that. The goods still
    // arrive, so the stock row is booked.
    EXPECT_TRUE(shop.rows("account_statements").isEmpty());
    EXPECT_FALSE(shop.queued().join(' ').contains("AccountStatements"));
    EXPECT_EQ(shop.stockRows().size(), 1);
}

TEST(PurchaseRepositoryTest, CostMethodsSetTheItemsNewCost)
{
    // Each case sets the cost and balance of beans, buys one line and checks both the stored cost
    // and the cost sent out. The average method gives whole amounts, while the last price is kept
    // with its fraction: 10000 over 3 pieces stays 3333.33.
    const struct
    {
        const char *name;
        CostMethod method;
        const char *item;
        qint64 balance;
        double cost;
        PurchaseLineInput line;
        const char *expected; // the item's stored cost afterwards, "NULL" when it has no row
        std::optional<double> queuedCost;
    } cases[] = {
        {"average from nothing", CostMethod::Average, "beans", 0, 9000,
         Purchases::line("beans", 1, 120000, 12), "10000", 10000.0},
        {"average with stock", CostMethod::Average, "beans", 10, 9000,
         Purchases::line("beans", 1, 120000, 12), "9545", 9545.0},
        {"last", CostMethod::Last, "beans", 10, 9000, Purchases::line("beans", 1, 10000, 3),
         "3333.33333333333", 10000.0 / 3},
        {"none", CostMethod::None, "beans", 10, 9000, Purchases::line("beans", 1, 120000, 12),
         "9000", std::nullopt},
        // An overdrawn item counts as none on hand, not as a debt that inflates the cost.
        {"average when overdrawn", CostMethod::Average, "beans", -25, 4000,
         Purchases::line("beans", 24, 5000), "5000", 5000.0},
        {"item not on this device", CostMethod::Average, "ghost", 0, 0,
         Purchases::line("ghost", 2, 3000), "NULL", 3000.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new shop for each case, so that an earlier purchase does not weigh in the average.
        Purchases shop;
        shop.sql("UPDATE items SET cost = ? WHERE id = 'beans'", {c.cost});
        // Zero means no movement row at all, which is the state of an item never stocked. For -25
        // the average starts from 0 pieces: 24 x 5000 over 24 is 5000. Taken as it stands, the sum
        // would be 20000 over -1 piece.
        if (c.balance != 0)
            shop.balance("beans", c.balance);
        (void)shop.repository.create(Purchases::input({c.line}, c.method));

        // Cut to 16 characters, the length of 3333.33333333333, so that further digits of the
        // stored fraction do not matter.
        EXPECT_EQ(
            shop.scalar("SELECT cost FROM items WHERE id = '" + QString(c.item) + "'").left(16),
            QString(c.expected).left(16));
        const Json cost = payloadOf(*shop.recorder, "Items");
        // With method None the item must not be sent at all, as opposed to being sent with its old
        // cost.
        if (c.queuedCost) {
            EXPECT_DOUBLE_EQ(cost["cost"].get<double>(), *c.queuedCost);
        } else {
            EXPECT_TRUE(cost.is_null());
        }
        // An item without a local row gets no stock movement, since nothing here says that it is
        // tracked. Its new cost of 3000 is still sent out.
        if (QString(c.item) == "ghost") {
            EXPECT_TRUE(shop.stockRows().isEmpty());
        }
    }
}

TEST(PurchaseRepositoryTest, StockFlagOffStillUpdatesCostsButWritesNoStock)
{
    Purchases shop;
    (void)shop.repository.create(
        Purchases::input({Purchases::line("beans", 1, 120000, 12)}, CostMethod::Average, false));
    EXPECT_TRUE(shop.stockRows().isEmpty());
    // No opening balance exists, so the average is the bought price per piece: 120000 / 12 =
    // 10000.
    EXPECT_EQ(shop.scalar("SELECT cost FROM items WHERE id = 'beans'"), "10000");
    EXPECT_FALSE(shop.queued().join(' ').contains("Stocks"));
}

TEST(PurchaseRepositoryTest, PurchaseNumbersMayRepeatButATakenStatementNumberFailsEverything)
{
    Purchases shop;
    // Another device recorded a purchase with today's first number; the counts read yesterday.
    shop.sql("INSERT INTO purchase (id, number, supplier_name, status, created_at)"
             " VALUES ('other', 'PO/250617/001', 'Lain', 'Completed', ?)",
             {Yesterday});
    (void)shop.repository.create(Purchases::input({Purchases::line("cup", 1, 100)}));
    EXPECT_EQ(shop.scalar("SELECT COUNT(*) FROM purchase WHERE number = 'PO/250617/001'"), "2");

    // Its payment number is taken too: the second purchase is refused whole.
    shop.sql("INSERT INTO account_statements (id, number, amount, created_at)"
             " VALUES ('taken', 'TRX/250617/002', 5, ?)",
             {Yesterday});
    shop.balance("beans", 4);
    // Taken after the opening balance is in, so the comparison shows only what the refused
    // purchase leaves behind.
    const QStringList before = shop.everything();
    const int queuedBefore = shop.queued().size();
    EXPECT_ANY_THROW(
        (void)shop.repository.create(Purchases::input({Purchases::line("beans", 1, 120000, 12)})));
    // The statement's number is what fails, so purchase, lines, stock and cost of the same call
    // must all be gone, and nothing may be queued for them.
    EXPECT_EQ(shop.everything(), before);
    EXPECT_EQ(shop.queued().size(), queuedBefore);
}

TEST(PurchaseRepositoryTest, ABookedPurchaseThatCannotBeQueuedIsReportedAndNeverBookedTwice)
{
    Purchases shop;
    // The recorder fails from here on, after the repository's own writes to the database have been
    // kept.
    shop.recorder->failWith(std::make_exception_ptr(std::runtime_error("outbox full")));
    NewPurchase purchase = Purchases::input({Purchases::line("beans", 1, 120000, 12)});
    // The request id becomes the purchase's id. That is how a second save of the same form is
    // recognised.
    purchase.requestId = QStringLiteral("form-1");

    const CreatedPurchase created = shop.repository.create(purchase);
    // The false reports that the booking stands but could not be queued. An exception here would
    // invite the user to enter the purchase again.
    EXPECT_EQ(created, (CreatedPurchase{"form-1", false}));
    EXPECT_EQ(shop.scalar("SELECT id || ' ' || total FROM purchase"), "form-1 120000");

    // The same form saved again, with the queue back or not: nothing is booked twice.
    const QStringList booked = shop.everything();
    for (const bool queueBack : {false, true}) {
        SCOPED_TRACE(queueBack);
        if (queueBack)
            shop.recorder->failWith(nullptr);
        // A repeated call finds form-1 and returns it without writing, so beans are not stocked
        // twice and the cost is not averaged again.
        EXPECT_EQ(shop.repository.create(purchase).id, "form-1");
        EXPECT_EQ(shop.everything(), booked);
    }
    // Handed over once, whole: the repair queues it later, never a second booking.
    EXPECT_EQ(shop.recorder->calls().size(), 1);
    EXPECT_EQ(shop.queued().first(), "Purchase create form-1");
}

TEST(PurchaseRepositoryTest, AmountsBeyondSixtyFourBitsAreRefusedBeforeAnyWrite)
{
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    // Each case breaks a different product or sum. In the second, price 1 keeps the subtotal in
    // range and only the pieces, three times Max / 2, are too many. In the third, both lines fit,
    // as Max / 2 + 1 is 2^62, but together they reach 2^63, one more than Max.
    const struct
    {
        const char *name;
        QList<PurchaseLineInput> lines;
    } cases[] = {
        {"price times qty", {Purchases::line("beans", 3, Max / 2)}},
        {"qty times factor", {Purchases::line("beans", Max / 2, 1, 3)}},
        {"the total",
         {Purchases::line("beans", 1, Max / 2 + 1), Purchases::line("cup", 1, Max / 2 + 1)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Purchases shop;
        const QStringList before = shop.everything();
        // A signed overflow is undefined in C++, so the check has to come before the
        // multiplication and not be read from its result.
        EXPECT_THROW((void)shop.repository.create(Purchases::input(c.lines)), AppException);
        EXPECT_EQ(shop.everything(), before);
        EXPECT_TRUE(shop.queued().isEmpty());
    }
}

TEST(PurchaseRepositoryTest, OnlyThisPurchasesStockRowsAreQueued)
{
    Purchases shop;
    // Rows of another purchase that got the same number, one deleted, one in another branch.
    shop.sql("INSERT INTO stocks (item, type, qty, stock, note, created_at, branch, is_deleted)"
             " VALUES ('beans', 'In', 5, 5, 'Pembelian PO/250617/001', ?, 'b9', 0),"
             " ('beans', 'In', 7, 12, 'Pembelian PO/250617/001', ?, NULL, 1)",
             {Yesterday, Yesterday});
    (void)shop.repository.create(Purchases::input({Purchases::line("beans", 2, 1000)}));
    // The new row was inserted last and therefore has the highest id.
    const QString own = shop.scalar("SELECT MAX(id) FROM stocks");
    QStringList stocks = shop.queued().filter("Stocks");
    EXPECT_EQ(stocks, QStringList{"Stocks create " + own});
}

TEST(PurchaseRepositoryTest, VoidReturnsStockToItsBranchAndRefundsOnce)
{
    Purchases shop;
    // Set before the purchase, so that its stock row belongs to b1.
    shop.db.setBranch(QStringLiteral("b1"));
    const QString id = shop.repository
                           .create(Purchases::input({Purchases::line("beans", 1, 120000, 12),
                                                     Purchases::line("cup", 2, 500)}))
                           .id;
    // The goods were sold meanwhile; the void still takes all of them back.
    shop.sql("INSERT INTO stocks (item, type, qty, stock, created_at, branch)"
             " VALUES ('beans', 'Out', -10, 2, ?, 'b1')",
             {BoughtAt + 1});
    shop.recorder->putMapping("Purchase", id, "cloud-purchase");
    // The void is made while another branch is active. The returned goods must follow the branch
    // of the purchase's stock row, not this one.
    shop.db.setBranch(QStringLiteral("b2"));
    const int queuedBefore = shop.queued().size();

    // Called with the cloud id; the mapping above leads back to the local purchase. The two flags
    // ask for the stock to be taken back and the money to be refunded.
    EXPECT_TRUE(shop.repository.voidPurchase(QStringLiteral("cloud-purchase"), true, true));

    EXPECT_EQ(shop.scalar("SELECT status FROM purchase"), "Void");
    // All 12 go out again from a balance of 2, so the result is -10. A void is not limited by what
    // is left.
    EXPECT_EQ(shop.stockRows().last(), "beans Out -12 -10 Pembatalan PO/250617/001 b1");
    // 120000 plus 2 x 500 is 121000, booked back to the account it was paid from. The number ends
    // in 002, as the payment was the day's first statement.
    EXPECT_EQ(shop.scalar("SELECT number || ' ' || type || ' ' || account || ' ' || amount"
                          " FROM account_statements WHERE type = 'Debit'"),
              "VOID/250617/002 Debit kas 121000");
    const QList<SyncWriteOperation> writes = shop.recorder->writes().mid(queuedBefore);
    // Status, one stock row and one refund. Cups are not tracked and have nothing to return, and
    // no item is sent, so the cost set by the purchase stays as it is.
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes[0].collection, "Purchase");
    EXPECT_EQ(writes[0].localPk, id);
    EXPECT_EQ(writes[0].payload, Json::parse(R"({"status":"Void"})"));
    EXPECT_EQ(writes[1].collection, "Stocks");
    EXPECT_EQ(writes[1].localPk, shop.scalar("SELECT MAX(id) FROM stocks"));
    EXPECT_EQ(writes[1].branch, std::optional<QString>("b1"));
    EXPECT_EQ(writes[1].payload["note"], "Pembatalan PO/250617/001");
    EXPECT_EQ(writes[2].collection, "AccountStatements");
    EXPECT_EQ(writes[2].payload["number"], "VOID/250617/002");
    EXPECT_EQ(writes[2].payload["amount"], 121000);

    const QStringList after = shop.everything();
    // The second void uses the local id and still finds the purchase already void. It answers
    // false and writes nothing, which keeps the refund from being paid twice.
    EXPECT_FALSE(shop.repository.voidPurchase(id, true, true));
    EXPECT_EQ(shop.everything(), after);
    EXPECT_EQ(shop.recorder->writes().size(), queuedBefore + 3);
}

TEST(PurchaseRepositoryTest, AVoidWithoutOptionsOnlyChangesTheStatus)
{
    Purchases shop;
    const QString id =
        shop.repository.create(Purchases::input({Purchases::line("beans", 1, 120000, 12)})).id;
    const int queuedBefore = shop.queued().size();
    const QStringList stocks = shop.stockRows();

    EXPECT_TRUE(shop.repository.voidPurchase(id, false, false));
    EXPECT_EQ(shop.stockRows(), stocks);
    // The one statement is the original payment; without the refund flag no counterpart is added.
    EXPECT_EQ(shop.scalar("SELECT COUNT(*) FROM account_statements"), "1");
    EXPECT_EQ(shop.queued().mid(queuedBefore), QStringList{"Purchase update " + id});
    // An id that matches no purchase gives false, the same answer as for one already void.
    EXPECT_FALSE(shop.repository.voidPurchase(QStringLiteral("unknown"), true, true));
}

TEST(PurchaseRepositoryTest, ListsAndSummariesIncludeVoidPurchases)
{
    Purchases shop;
    const QString first = shop.repository
                              .create(Purchases::input({Purchases::line("beans", 1, 120000, 12),
                                                        Purchases::line("cup", 1, 100)}))
                              .id;
    // One minute later, so that the two purchases have different times and a definite order,
    // newest first.
    ScopedFixedClock later(BoughtAt + 60);
    const QString second =
        shop.repository.create(Purchases::input({Purchases::line("cup", 2, 50)})).id;
    ASSERT_TRUE(shop.repository.voidPurchase(first, false, false));

    const QList<PurchaseListItem> all = shop.repository.list(PurchaseFilter(), 0);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0], (PurchaseListItem{second, "PO/250617/002", "Toko Makmur", "Completed", 100,
                                        BoughtAt + 60}));
    EXPECT_EQ(all[1].status, "Void");
    // 120100 from the voided purchase and 100 from the other: voiding does not take the amount out
    // of the total.
    EXPECT_EQ(shop.repository.summary(PurchaseFilter()), (PurchaseListSummary{2, 120200}));

    // Blanks search nothing, one date alone limits nothing, both dates do.
    const PurchaseFilter loose = PurchaseFilter().copyWith(QStringLiteral("   "), BoughtAt + 30);
    EXPECT_EQ(shop.repository.list(loose, 0).size(), 2);
    // The empty arguments keep the blank search and the start already set. With an end the period
    // runs from 30 to 90 seconds after BoughtAt, which holds only the second purchase at 60.
    const PurchaseFilter recent = loose.copyWith(std::nullopt, std::nullopt, BoughtAt + 90);
    EXPECT_EQ(shop.repository.summary(recent), (PurchaseListSummary{1, 100}));
    // The search also looks at the purchase number, and a part of it is enough.
    EXPECT_EQ(shop.repository.list(PurchaseFilter().copyWith(QStringLiteral("/002")), 0).size(), 1);

    const QList<PurchaseLineDetail> lines = shop.repository.lines(first);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (PurchaseLineDetail{"Kopi · Biji", 1, 120000, 120000, "Box", 12}));
    // The cup item has an empty name, so the line shows the product's name alone, without the
    // separator.
    EXPECT_EQ(lines[1].name, "Gelas");
    EXPECT_EQ(shop.repository.getPurchase(first)->status, "Void");
}

} // namespace
