/*
 * Exercises the purchase DAO against a fresh database per test or table case, covering recording,
 * voiding, document numbers, lists and reports. Most recording and voiding tests seed the shop and
 * then go through one helper, which builds the rows, has the DAO plan the stock and cost effects
 * and saves everything together. That order matters: the plan starts from the balances and costs
 * already stored, so opening stock has to be booked first. Voids then work on what was saved, and
 * the checks compare result rows as space-joined text read with plain SQL. Tests of numbering,
 * lists and reports insert their rows directly, to control dates, status and deletion.
 */
#include "data/local/daos/purchase_dao.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "data/local/database_connection.h"
#include "sale_fixture.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 BoughtAt = 1750140000; // 2025-06-17 13:00 in Jakarta
// Ten minutes after the purchase, so reversal and refund rows show 1750140600 where the purchase's
// own rows show 1750140000.
constexpr qint64 VoidAt = BoughtAt + 600;

// Coffee beans (tracked, 4000 a piece) sold by the piece or by the box of 12, and paper cups
// (not tracked).
void seedShop(TestDatabase &db)
{
    // The ids matter: lineRow picks product and unit ids from this set. The two items differ in
    // stock_enabled, so one purchase can show that costs change for both while stock rows appear
    // for the beans alone.
    db.connection().executeScript(QStringLiteral(
        "INSERT INTO measurement_units (id, name) VALUES ('unit-pcs', 'Pcs'), ('unit-box', 'Box');"
        "INSERT INTO products (id, name, unit) VALUES ('kopi', 'Kopi', 'unit-pcs'),"
        " ('gelas', 'Gelas', 'unit-pcs');"
        "INSERT INTO items (id, product, name, cost, stock_enabled) VALUES"
        " ('beans', 'kopi', 'Biji', 4000, 1), ('cup', 'gelas', 'Kertas', 100, 0);"));
}

// One purchase line in short form. Quantity and price are in the unit bought, not in pieces:
// {"beans", 2, 60000, 12} is two boxes at 60000 a box, thus 24 pieces for 120000.
struct Line
{
    const char *item;
    qint64 qty;
    qint64 price;
    // Pieces per unit bought. The default of 1 means bought by the piece; lineRow books any other
    // value as a box.
    qint64 factor = 1;
};

// Expands a short line into a full row. The id is the purchase id plus a counter, such as p1-l1,
// which the detail checks rely on. An item other than "cup" is filed under the product "kopi", so
// a new item in a test needs a change here too.
PurchaseItemsCompanion lineRow(const QString &purchaseId, int index, const Line &line)
{
    PurchaseItemsCompanion row = PurchaseItemsCompanion::insert(
        {.id = purchaseId + QStringLiteral("-l%1").arg(index),
         .purchase = purchaseId,
         .product = QString::fromLatin1(line.item) == QStringLiteral("cup")
                        ? QStringLiteral("gelas")
                        : QStringLiteral("kopi"),
         .item = QString::fromLatin1(line.item)});
    row.price = line.price;
    row.qty = line.qty;
    row.unit = line.factor == 1 ? QStringLiteral("unit-pcs") : QStringLiteral("unit-box");
    row.conversionFactor = line.factor;
    // Stock is kept in base units while the subtotal stays in bought units: 2 boxes of 12 at 60000
    // give baseQty 24 and subtotal 120000. Multiplying the price by baseQty instead would count
    // the box price 12 times.
    row.baseQty = line.qty * line.factor;
    row.subtotal = line.price * line.qty;
    row.isDeleted = false;
    return row;
}

// What record() handed to the DAO, returned so that a test can look at the planned effects as well
// as at the stored result.
struct Recorded
{
    PurchaseCompanion purchase;
    QList<PurchaseItemsCompanion> lines;
    PurchaseDao::Effects effects;
};

// Records a purchase the way the purchase repository does, paid from the given account when its
// total is not 0.
Recorded record(PurchaseDao &dao, const QString &id, const QString &number,
                const QList<Line> &lines, const char *method = "Average", bool adjustsStock = true,
                qint64 at = BoughtAt, const char *account = "kas")
{
    Recorded out;
    qint64 total = 0;
    for (int i = 0; i < lines.size(); ++i) {
        out.lines << lineRow(id, i + 1, lines.at(i));
        total += lines.at(i).price * lines.at(i).qty;
    }
    out.purchase = PurchaseCompanion::insert({.id = id,
                                              .number = number,
                                              .supplierName = QStringLiteral("Toko Makmur"),
                                              .status = QStringLiteral("Completed"),
                                              .createdAt = at});
    // The total is summed from price times quantity in bought units, which matches the sum of the
    // line subtotals.
    out.purchase.total = total;
    out.purchase.payFromAccount = QString::fromLatin1(account);
    out.purchase.stockAdjustment = adjustsStock;
    out.purchase.costAdjustment = QString::fromLatin1(method);
    out.purchase.isDeleted = false;

    // Built even for a free purchase, but passed on below only when the total is not 0. The link
    // back to the purchase is entity plus entityId, and createdAt repeats the purchase's time; the
    // void tests depend on both when they blank out one of these.
    AccountStatementsCompanion payment = AccountStatementsCompanion::insert(
        {.id = id + QStringLiteral("-pay"), .number = QStringLiteral("TRX/") + id});
    payment.type = QStringLiteral("Credit");
    payment.account = QString::fromLatin1(account);
    // Money leaving the account is negative, so a refund can later be picked out by amount > 0.
    payment.amount = -total;
    payment.createdAt = at;
    payment.entity = QStringLiteral("Purchase");
    payment.entityId = id;
    payment.description = QStringLiteral("Pembelian ") + number;

    // Planned before anything of this purchase is stored, so balances and averages start from the
    // state before it. The same effects must then go to savePurchase with the same purchase and
    // lines.
    out.effects = dao.planPurchase(out.purchase, out.lines);
    dao.savePurchase(out.purchase, out.lines, out.effects,
                     total != 0 ? std::optional(payment) : std::nullopt);
    return out;
}

// Reads stock rows whose note starts with the prefix: "Pembelian" for purchases, "Pembatalan" for
// reversals. An empty prefix turns into LIKE '%', which matches any note but not NULL, so rows
// inserted without a note stay out. Each row becomes one text in the column order of the SELECT,
// with NULL spelled out.
QStringList stockRows(TestDatabase &db, const char *notePrefix)
{
    return rowTexts(db.connection(),
                    QStringLiteral("SELECT item, type, qty, stock, unit, source_qty,"
                                   " conversion_factor, branch, created_at FROM stocks"
                                   " WHERE note LIKE ? ORDER BY id"),
                    {QString::fromLatin1(notePrefix) + QLatin1Char('%')});
}

qint64 statementCount(TestDatabase &db)
{
    return db.connection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM account_statements"))
        .toInt();
}

} // namespace

// Follows one purchase through every table it touches. Opening stock is booked before the branch
// is set, yet the new row's balance is 34, so the 10 pieces count towards it.
TEST(PurchaseDaoTest, RecordsThePurchaseWithItsStockInCostAndPayment)
{
    TestDatabase db;
    seedShop(db);
    SaleFixture::addStock(db, "beans", 10);
    db.setBranch(QStringLiteral("b1"));
    PurchaseDao dao(db);

    // Two boxes of 12 at 60000 a box and 50 cups.
    record(dao, QStringLiteral("p1"), QStringLiteral("PO/250617/001"),
           {{"beans", 2, 60000, 12}, {"cup", 50, 200}});

    const std::optional<PurchaseRow> purchase = dao.getPurchase(QStringLiteral("p1"));
    ASSERT_TRUE(purchase.has_value());
    EXPECT_EQ(purchase->total, 130000);
    EXPECT_EQ(purchase->status, QStringLiteral("Completed"));
    // Only the tracked item goes into stock, in the active branch, in base units.
    EXPECT_EQ(stockRows(db, "Pembelian"),
              QStringList{QStringLiteral("beans In 24 34 unit-box 2 12 b1 1750140000")});
    // (10 × 4000 + 120000) / 34 = 4705.88…
    EXPECT_EQ(SaleFixture::cost(db, "beans"), 4706.0);
    // The cup has no stock to average with, so its cost simply becomes the price paid, 200 in
    // place of the seeded 100, even though no stock row is written.
    EXPECT_EQ(SaleFixture::cost(db, "cup"), 200.0);
    EXPECT_EQ(rowTexts(db.connection(),
                       QStringLiteral("SELECT number, type, account, amount, entity, entity_id,"
                                      " description, created_at FROM account_statements")),
              QStringList{QStringLiteral("TRX/p1 Credit kas -130000 Purchase p1"
                                         " Pembelian PO/250617/001 1750140000")});
    // The details carry the names of unit, product and item in place of their ids, in line order.
    const QList<PurchaseDao::LineDetail> details = dao.purchaseItemsDetailed(QStringLiteral("p1"));
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details.at(0), (PurchaseDao::LineDetail{.id = QStringLiteral("p1-l1"),
                                                      .price = 60000,
                                                      .qty = 2,
                                                      .subtotal = 120000,
                                                      .baseQty = 24,
                                                      .unitName = QStringLiteral("Box"),
                                                      .productName = QStringLiteral("Kopi"),
                                                      .itemName = QStringLiteral("Biji")}));
    EXPECT_EQ(details.at(1).itemName, QStringLiteral("Kertas"));
}

// Runs each costing method from a cost of 4000 a piece. The price on a line is per box, so it has
// to be divided by the factor before it can serve as a cost: 30000 / 12 = 2500.
TEST(PurchaseDaoTest, CostMethods)
{
    const struct
    {
        const char *name;
        const char *method;
        // Pieces in stock before the purchase. For 0 no opening row is written at all, so that
        // case also covers an item without stock history.
        qint64 balanceBefore;
        Line line;
        double cost;
    } cases[] = {
        {"none keeps the cost", "None", 10, {"beans", 1, 30000, 12}, 4000.0},
        {"last is the price of one piece of a box of 12",
         "Last",
         10,
         {"beans", 1, 30000, 12},
         2500.0},
        {"average from an empty stock", "Average", 0, {"beans", 2, 60000, 12}, 5000.0},
        // Taken as it stands, -25 × 4000 + 120000 over 24 - 25 pieces would be -20000.
        {"average over an overdrawn stock", "Average", -25, {"beans", 2, 60000, 12}, 5000.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        seedShop(db);
        if (c.balanceBefore != 0)
            SaleFixture::addStock(db, "beans", c.balanceBefore);
        PurchaseDao dao(db);
        record(dao, QStringLiteral("p1"), QStringLiteral("PO/250617/001"), {c.line}, c.method);
        // An opening balance of 0 or below gives no weight to the old cost: both such cases come
        // to 120000 / 24 = 5000.
        EXPECT_EQ(SaleFixture::cost(db, "beans"), c.cost);
    }
}

// The second line must see the balance and cost left by the first. Planning both from the stored
// state would give a balance of 34 on the second row instead of 46, and its average would lose the
// box.
TEST(PurchaseDaoTest, AnItemOnTwoLinesCountsTheFirstLineInTheSecond)
{
    TestDatabase db;
    seedShop(db);
    SaleFixture::addStock(db, "beans", 10);
    PurchaseDao dao(db);

    // A box of 12 at 60000, then 24 pieces at 4500.
    const Recorded recorded = record(dao, QStringLiteral("p1"), QStringLiteral("PO/250617/001"),
                                     {{"beans", 1, 60000, 12}, {"beans", 24, 4500}});
    EXPECT_EQ(stockRows(db, "Pembelian"),
              (QStringList{QStringLiteral("beans In 12 22 unit-box 1 12 NULL 1750140000"),
                           QStringLiteral("beans In 24 46 unit-pcs 24 1 NULL 1750140000")}));
    // As one line: (10 × 4000 + 60000 + 108000) / 46 = 4521.7…
    EXPECT_EQ(SaleFixture::cost(db, "beans"), 4522.0);
    // One entry per line, in order, not one per item: (40000 + 60000) / 22 = 4545.45 gives 4545,
    // then the second line brings it to 4522. The last entry for an item is the one that ends up
    // stored.
    EXPECT_EQ(recorded.effects.newCosts,
              (QList<std::pair<QString, double>>{{QStringLiteral("beans"), 4545.0},
                                                 {QStringLiteral("beans"), 4522.0}}));
}

// With a total of 0 record() passes no payment, so the void finds nothing to pay back. It still
// succeeds and returns true.
TEST(PurchaseDaoTest, AFreePurchaseHasNoPaymentAndItsVoidNoRefund)
{
    TestDatabase db;
    seedShop(db);
    PurchaseDao dao(db);
    record(dao, QStringLiteral("p1"), QStringLiteral("PO/250617/001"), {{"beans", 5, 0}});
    EXPECT_EQ(statementCount(db), 0);

    ASSERT_TRUE(dao.voidPurchase(VoidAt, QStringLiteral("p1"), true, false,
                                 QStringLiteral("refund"), QStringLiteral("VOID/250617/001")));
    EXPECT_EQ(statementCount(db), 0);
    EXPECT_FALSE(dao.statementById(QStringLiteral("refund")).has_value());
}

// The DAO does not weigh the payment against the total: a payment that is passed in gets stored.
// Leaving it out for a free purchase is up to the caller, as record() does. The lines and effects
// are empty here, so the payment is the only thing besides the purchase row.
TEST(PurchaseDaoTest, AGivenPaymentIsWrittenWhateverThePurchaseTotal)
{
    for (const std::optional<qint64> total : {std::optional<qint64>(), std::optional<qint64>(0)}) {
        SCOPED_TRACE(total ? "total 0" : "no total");
        TestDatabase db;
        seedShop(db);
        PurchaseDao dao(db);
        PurchaseCompanion purchase =
            PurchaseCompanion::insert({.id = "p1",
                                       .number = "PO/250617/001",
                                       .supplierName = QStringLiteral("Toko Makmur"),
                                       .status = QStringLiteral("Completed"),
                                       .createdAt = BoughtAt});
        if (total)
            purchase.total = *total;
        AccountStatementsCompanion payment =
            AccountStatementsCompanion::insert({.id = "pay", .number = "TRX/250617/001"});
        payment.account = QStringLiteral("kas");
        payment.amount = -5000;
        payment.entity = QStringLiteral("Purchase");
        payment.entityId = QStringLiteral("p1");
        dao.savePurchase(purchase, {}, {}, payment);
        const std::optional<AccountStatement> paid = dao.statementById(QStringLiteral("pay"));
        ASSERT_TRUE(paid.has_value());
        EXPECT_EQ(paid->amount, -5000);
    }
}

// Stock rows are matched to their purchase by number and time, so a purchase row without its time
// needs another way to them. The payment, linked by id, still has the real time; failing that, the
// number alone will do as long as no other purchase shares it.
TEST(PurchaseDaoTest, AVoidFindsTheStockOfAPurchaseStoredWithoutItsTime)
{
    const QString number = QStringLiteral("PO/250617/001");
    struct Case
    {
        const char *name;
        bool paid;           // the purchase's payment links it by id
        bool numberIsShared; // another purchase, with stock of its own, has the same number
        bool reversed;
    };
    const Case cases[] = {
        {"found through its payment", true, false, true},
        {"found by its number alone", false, false, true},
        {"a shared number, found through its payment", true, true, true},
        {"a shared number and no payment: refused", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        seedShop(db);
        PurchaseDao dao(db);
        // The other purchase is booked 300 seconds earlier, so the time is what tells the two sets
        // of stock rows apart once the number does not.
        if (c.numberIsShared)
            record(dao, QStringLiteral("other"), number, {{"beans", 7, 4000}}, "None", true,
                   BoughtAt - 300);
        record(dao, QStringLiteral("p1"), number, {{"beans", 5, 4000}}, "None");
        // Mirrored from the cloud without its time: the purchase row holds 0, its stock rows
        // and its payment keep the real one.
        db.connection().execute(
            QStringLiteral("UPDATE purchase SET created_at = 0 WHERE id = 'p1'"));
        if (!c.paid) {
            db.connection().execute(
                QStringLiteral("DELETE FROM account_statements WHERE entity_id = 'p1'"));
        }
        // Taken after the rows have been altered, so the comparison at the end covers only what
        // the refused void might have changed.
        const QString before = SaleFixture::snapshot(db);

        // Asks for the stock reversal but no refund, since one of the cases has no payment left.
        const auto voidP1 = [&] {
            return dao.voidPurchase(VoidAt, QStringLiteral("p1"), false, true,
                                    QStringLiteral("refund"), QStringLiteral("VOID/250617/003"));
        };
        if (c.reversed) {
            ASSERT_TRUE(voidP1());
            // The balance shows whose rows were reversed: with the other purchase's 7 pieces in
            // stock it goes 7 + 5 - 5 = 7, without them 5 - 5 = 0.
            EXPECT_EQ(stockRows(db, "Pembatalan"),
                      QStringList{QStringLiteral("beans Out -5 ") + (c.numberIsShared ? "7" : "0")
                                  + QStringLiteral(" NULL NULL NULL NULL 1750140600")});
            continue;
        }
        // Which rows are its own cannot be told: nothing is reversed, and nothing is voided.
        EXPECT_THROW(voidP1(), AppException);
        EXPECT_EQ(SaleFixture::snapshot(db), before);
        EXPECT_EQ(dao.getPurchase(QStringLiteral("p1"))->status, QStringLiteral("Completed"));
    }
}

// A number holds a date and a count of that day's rows, and both must come from the same moment.
// With two readings around midnight, the date could be the 17th and the count that of the 18th, or
// the other way round.
TEST(PurchaseDaoTest, NumbersTakeTheirDayAndDateFromOneReadingOfTheClock)
{
    ScopedFixedClock clock(BoughtAt);
    TestDatabase db;
    PurchaseDao dao(db);
    for (const char *id : {"p1", "p2"}) {
        // The numbers stored here are plain ids, so the 003 expected below comes from counting the
        // day's two rows, not from reading the last number.
        db.connection().execute(
            QStringLiteral("INSERT INTO purchase (id, number, supplier_name, status, created_at)"
                           " VALUES (?, ?, 'S', 'Completed', ?)"),
            {QString::fromLatin1(id), QString::fromLatin1(id), BoughtAt});
        db.connection().execute(QStringLiteral("INSERT INTO account_statements (id, number,"
                                               " created_at) VALUES (?, ?, ?)"),
                                {QString::fromLatin1(id), QString::fromLatin1(id), BoughtAt});
    }
    // Read while the clock still stands at BoughtAt, before it is made to move on each reading.
    const qint64 lastSecond = DateX::todayEnd();
    const struct
    {
        const char *name;
        QString (PurchaseDao::*next)() const;
        const char *expected;
    } cases[] = {
        {"purchase", &PurchaseDao::nextPurchaseNumber, "PO/250617/003"},
        {"payment", &PurchaseDao::nextPaymentNumber, "TRX/250617/003"},
        {"refund", &PurchaseDao::nextRefundNumber, "VOID/250617/003"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // 23:59:59, and every reading of the clock a second later: past midnight after the first.
        clock.advanceOnEveryRead(0);
        clock.setUnix(lastSecond);
        clock.advanceOnEveryRead(1);
        EXPECT_EQ((dao.*c.next)(), QString::fromLatin1(c.expected));
    }
}

// Even when the void asks for a stock reversal, finding no rows is not an error here: the call
// returns true and writes none. Compare the shared number without a payment, where the void is
// refused.
TEST(PurchaseDaoTest, APurchaseWithoutStockAdjustmentHasNothingToReverse)
{
    TestDatabase db;
    seedShop(db);
    PurchaseDao dao(db);
    record(dao, QStringLiteral("p1"), QStringLiteral("PO/250617/001"), {{"beans", 5, 4000}},
           "Average", false);
    EXPECT_TRUE(stockRows(db, "").isEmpty());
    ASSERT_TRUE(dao.voidPurchase(VoidAt, QStringLiteral("p1"), false, true,
                                 QStringLiteral("refund"), QStringLiteral("VOID/250617/001")));
    EXPECT_TRUE(stockRows(db, "").isEmpty());
}

// A void reverses per item, not per line: the box line and the piece line, 24 + 6, end up in one
// row of -30. The cups were never in stock, so they get no row.
TEST(PurchaseDaoTest, VoidingTwiceReversesOnce)
{
    TestDatabase db;
    seedShop(db);
    SaleFixture::addStock(db, "beans", 3);
    PurchaseDao dao(db);
    record(dao, QStringLiteral("p1"), QStringLiteral("PO/250617/001"),
           {{"beans", 2, 60000, 12}, {"beans", 6, 4000}, {"cup", 10, 200}});
    // 20 of the 33 beans were sold since: the reversal may overdraw.
    db.connection().execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock,"
                                           " created_at) VALUES ('beans', 'Out', -20, 13, 1)"));

    const auto voidP1 = [&] {
        return dao.voidPurchase(VoidAt, QStringLiteral("p1"), true, true, QStringLiteral("refund"),
                                QStringLiteral("VOID/250617/002"));
    };
    EXPECT_TRUE(voidP1());
    // Both a purchase that is already void and an unknown id return false without throwing, and
    // neither leaves a statement or stock row behind.
    EXPECT_FALSE(voidP1());
    EXPECT_FALSE(dao.voidPurchase(VoidAt, QStringLiteral("none"), true, true,
                                  QStringLiteral("refund2"), QStringLiteral("VOID/250617/003")));

    EXPECT_EQ(dao.getPurchase(QStringLiteral("p1"))->status, QStringLiteral("Void"));
    EXPECT_EQ(stockRows(db, "Pembatalan"),
              QStringList{QStringLiteral("beans Out -30 -17 NULL NULL NULL NULL 1750140600")});
    // Payments are negative, so amount > 0 leaves only refunds. The single row pays back the whole
    // total, 120000 + 24000 + 2000 = 146000, to the account that paid.
    EXPECT_EQ(
        rowTexts(db.connection(), QStringLiteral("SELECT id, number, type, account, amount, entity,"
                                                 " entity_id, description, created_at"
                                                 " FROM account_statements WHERE amount > 0")),
        QStringList{QStringLiteral("refund VOID/250617/002 Debit kas 146000 Purchase p1"
                                   " Pembatalan PO/250617/001 1750140600")});
    // The void leaves the lines and the cost alone.
    EXPECT_EQ(dao.purchaseItemsDetailed(QStringLiteral("p1")).size(), 3);
    // The average reached when buying stays: (3 × 4000 + 120000) / 27 is about 4889, and with 6
    // more at 4000 it comes to about 4727.
    EXPECT_EQ(SaleFixture::cost(db, "beans"), 4727.0);
}

// Two purchases share a number but differ in time, branch and account. The void must pick p1's
// rows on all three counts, and must use the branch stored on them rather than the active one.
TEST(PurchaseDaoTest, AVoidReversesOnlyItsOwnRowsInTheirBranch)
{
    TestDatabase db;
    seedShop(db);
    PurchaseDao dao(db);
    const QString number = QStringLiteral("PO/250617/001");
    // Another device booked a purchase of the same number earlier, paid from the bank, with a
    // statement that names it only by description.
    db.setBranch(QStringLiteral("b2"));
    record(dao, QStringLiteral("other"), number, {{"beans", 7, 4000}}, "None", true, BoughtAt - 300,
           "bank");
    // There is no WHERE, so this has to run before p1 is recorded; otherwise p1's payment would
    // lose its link as well.
    db.connection().execute(QStringLiteral("UPDATE account_statements SET entity_id = NULL"));
    db.setBranch(QStringLiteral("b1"));
    record(dao, QStringLiteral("p1"), number, {{"beans", 5, 4000}}, "None");

    // Voided while b2 is active.
    db.setBranch(QStringLiteral("b2"));
    ASSERT_TRUE(dao.voidPurchase(VoidAt, QStringLiteral("p1"), true, true, QStringLiteral("refund"),
                                 QStringLiteral("VOID/250617/003")));
    // The reversal goes to b1 and its balance counts that branch alone: 5 - 5 = 0, with the 7
    // pieces of b2 left out.
    EXPECT_EQ(stockRows(db, "Pembatalan"),
              QStringList{QStringLiteral("beans Out -5 0 NULL NULL NULL b1 1750140600")});
    const std::optional<AccountStatement> refund = dao.statementById(QStringLiteral("refund"));
    ASSERT_TRUE(refund.has_value());
    EXPECT_EQ(refund->account, QStringLiteral("kas"));
    // 5 × 4000, p1's own payment. Picking the other statement would have given 28000 to the bank.
    EXPECT_EQ(refund->amount, 20000);
}

// Numbers are the day's row count plus one, starting at 001 on an empty day. Void purchases count,
// and so do deleted ones, since leaving them out would hand out a number already used.
TEST(PurchaseDaoTest, NumbersCountTheDayBothEndsIncluded)
{
    const ScopedFixedClock clock(BoughtAt);
    TestDatabase db;
    PurchaseDao dao(db);
    EXPECT_EQ(dao.nextPurchaseNumber(), QStringLiteral("PO/250617/001"));
    EXPECT_EQ(dao.nextPaymentNumber(), QStringLiteral("TRX/250617/001"));
    EXPECT_EQ(dao.nextRefundNumber(), QStringLiteral("VOID/250617/001"));

    int n = 0;
    // Adds one purchase and one statement at the same time, so both counts should agree. Every
    // second purchase is marked deleted; that falls on the ones at 00:00:00 and 23:59:59.
    const auto add = [&](qint64 at) {
        ++n;
        db.connection().execute(
            QStringLiteral("INSERT INTO purchase (id, number, supplier_name, status, created_at,"
                           " is_deleted) VALUES (?, ?, 'S', 'Void', ?, ?)"),
            {QStringLiteral("p%1").arg(n), QStringLiteral("PO/%1").arg(n), at, n % 2 == 0});
        db.connection().execute(
            QStringLiteral("INSERT INTO account_statements (id, number, created_at)"
                           " VALUES (?, ?, ?)"),
            {QStringLiteral("s%1").arg(n), QStringLiteral("TRX/%1").arg(n), at});
    };
    // Rows one second outside the day, here and at the end, must not count: five are added in
    // total, three of them today, which makes the next number 004.
    add(DateX::todayStart() - 1);
    // Purchases at exactly 00:00:00 and 23:59:59 are of today: the next number must not repeat
    // theirs, or a void would find the stock of both.
    add(DateX::todayStart());
    EXPECT_EQ(dao.nextPurchaseNumber(), QStringLiteral("PO/250617/002"));
    add(BoughtAt);
    add(DateX::todayEnd());
    add(DateX::todayEnd() + 1);
    EXPECT_EQ(dao.purchaseSeqToday(DateX::todayStart(), DateX::todayEnd()), 3);
    EXPECT_EQ(dao.statementSeqToday(DateX::todayStart(), DateX::todayEnd()), 3);
    EXPECT_EQ(dao.nextPurchaseNumber(), QStringLiteral("PO/250617/004"));
    EXPECT_EQ(dao.nextPaymentNumber(), QStringLiteral("TRX/250617/004"));
    EXPECT_EQ(dao.nextRefundNumber(), QStringLiteral("VOID/250617/004"));
}

// List and report differ in what they take in: the list shows void purchases, the report only
// completed ones, and deleted purchases appear in neither.
TEST(PurchaseDaoTest, ListAndReport)
{
    TestDatabase db;
    PurchaseDao dao(db);
    DatabaseConnection &connection = db.connection();
    const auto add = [&](int i, const QString &supplier, qint64 total, const char *status,
                         qint64 at, bool deleted = false) {
        connection.execute(
            QStringLiteral("INSERT INTO purchase (id, number, supplier_name, total, status,"
                           " created_at, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("p%1").arg(i), QStringLiteral("PO/250617/%1").arg(DateX::pad3(i)),
             supplier, total, QString::fromLatin1(status), at, deleted});
    };
    // 60 purchases of ten suppliers, one a minute; the tenth supplier's are void.
    for (int i = 1; i <= 60; ++i) {
        // The total follows the supplier's digit, so each supplier has six purchases of the same
        // amount: Supplier 3 has p3, p13 and so on up to p53, at 3000 each.
        add(i, QStringLiteral("Supplier %1").arg(i % 10), 1000 * (i % 10),
            i % 10 == 0 ? "Void" : "Completed", BoughtAt + 60 * i);
    }
    // Same minute as p60 and a large amount, so it would show up at once in the counts, totals or
    // ranking if deleted rows slipped in.
    add(61, QStringLiteral("Supplier 9"), 50000, "Completed", BoughtAt + 3600, true);

    // Newest first, 50 rows to a page; the second argument is the number of rows to skip, so 50
    // gives the remaining 10.
    const QList<PurchaseDao::ListRow> first = dao.purchaseListRows({}, 0, QString(), {});
    ASSERT_EQ(first.size(), 50);
    EXPECT_EQ(first.at(0), (PurchaseDao::ListRow{.id = QStringLiteral("p60"),
                                                 .number = QStringLiteral("PO/250617/060"),
                                                 .supplierName = QStringLiteral("Supplier 0"),
                                                 .total = 0,
                                                 .status = QStringLiteral("Void"),
                                                 .createdAt = BoughtAt + 3600}));
    EXPECT_EQ(dao.purchaseListRows({}, 50, QString(), {}).size(), 10);
    // Only one bound: no date filter.
    EXPECT_EQ(dao.purchaseListRows(BoughtAt + 60 * 59, 50, QString(), {}).size(), 10);
    EXPECT_EQ(dao.purchaseListSummary({}, QString(), BoughtAt).cnt, 60);

    // Search by supplier or number, trimmed; the date range includes both ends.
    QStringList found;
    // Case does not matter in the search. Both ends of the range fall exactly on a purchase, p13
    // and p43, while p3 and p53 lie outside.
    for (const PurchaseDao::ListRow &row : dao.purchaseListRows(
             BoughtAt + 60 * 13, 0, QStringLiteral("  supplier 3 "), BoughtAt + 60 * 43)) {
        found << row.id;
    }
    EXPECT_EQ(found, (QStringList{QStringLiteral("p43"), QStringLiteral("p33"),
                                  QStringLiteral("p23"), QStringLiteral("p13")}));
    EXPECT_EQ(dao.purchaseListSummary({}, QStringLiteral("/059"), {}),
              (PurchaseDao::Totals{.total = 9000, .cnt = 1}));
    // Void purchases are listed and summed.
    EXPECT_EQ(dao.purchaseListSummary({}, QStringLiteral("Supplier 0"), {}),
              (PurchaseDao::Totals{.total = 0, .cnt = 6}));

    // The report counts completed ones only: 54 of them, 6 × (1 + … + 9) × 1000.
    EXPECT_EQ(dao.purchaseSummary(BoughtAt, BoughtAt + 3600),
              (PurchaseDao::Totals{.total = 270000, .cnt = 54}));
    // With both bounds on the same second, the purchase of that second, p1, still counts.
    EXPECT_EQ(dao.purchaseSummary(BoughtAt + 60, BoughtAt + 60).cnt, 1);
    const QList<PurchaseDao::SupplierTotal> bySupplier =
        dao.purchaseBySupplier(BoughtAt, BoughtAt + 3600);
    // Nine suppliers have completed purchases, but the list stops at eight, ordered by total from
    // the highest. Supplier 1 with 6000 drops off, which leaves Supplier 2 with 12000 last.
    ASSERT_EQ(bySupplier.size(), 8);
    EXPECT_EQ(bySupplier.first(),
              (PurchaseDao::SupplierTotal{
                  .name = QStringLiteral("Supplier 9"), .cnt = 6, .total = 54000}));
    EXPECT_EQ(bySupplier.last().name, QStringLiteral("Supplier 2"));
}
