/*
 * Runs StockDao against a fresh database in each test: balances, summaries, paging, dead stock,
 * movement lists and stock card numbers. Ledger fills the tables directly, so rows can be deleted,
 * branchless or without a catalogue entry before the DAO reads them back. The DAO follows the
 * database's active branch at each call, so one DAO serves while the branch changes. Balances sum
 * the live rows in view; an item with no such row has no balance, which the page filters and
 * balanceSummary count as 0.
 */
#include "data/local/daos/stock_dao.h"

#include "foundation/utils/clock.h"
#include "data/local/database_connection.h"
#include "data/local/tables/catalogue_tables.h"
#include "support/test_database.h"
#include "support/tz_guard.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kMidnight = 1750093200; // 2025-06-17 00:00:00 in Jakarta

// Fills the catalogue, the ledger and the orders past StockDao. It holds a reference, so the
// database must outlive it.
class Ledger
{
public:
    explicit Ledger(TestDatabase &db)
        : m_db(db)
    {}

    void product(const char *id, const char *name, const char *category = nullptr)
    {
        ProductsCompanion row = ProductsCompanion::insert({.id = id, .name = name});
        row.category = category ? Value<QString>(QString::fromUtf8(category)) : Value<QString>();
        ProductsTable().insert(m_db.connection(), row);
    }

    // The item's name is its id, so tests can compare names with ids. Without a cost the column is
    // NULL, which adds 0 to the stock value.
    void item(const char *id, const char *product, std::optional<double> cost = std::nullopt,
              bool tracked = true, bool deleted = false)
    {
        ItemsCompanion row = ItemsCompanion::insert({.id = id, .product = product});
        row.name = QString::fromUtf8(id);
        row.cost = Value<double>(cost);
        row.stockEnabled = tracked;
        row.isDeleted = deleted;
        ItemsTable().insert(m_db.connection(), row);
    }

    // Returns the new row's id. The type follows the sign of qty, so 0 would be booked as Out.
    // Rows share one default time, which leaves the id to decide their order.
    qint64 move(const char *item, qint64 qty, const char *branch = nullptr, bool deleted = false,
                const char *note = nullptr, const char *card = nullptr, qint64 at = 1700000000)
    {
        StocksCompanion row = StocksCompanion::insert({.item = item,
                                                       .type = qty > 0 ? "In" : "Out",
                                                       .qty = qty,
                                                       .stock = 0,
                                                       .createdAt = at});
        // Without a branch the row is stored with an explicit NULL; the active branch is not
        // filled in, unlike in StockDao::insertMovement.
        row.branch =
            branch ? Value<QString>(QString::fromUtf8(branch)) : Value<QString>(std::nullopt);
        row.isDeleted = deleted;
        if (note)
            row.note = QString::fromUtf8(note);
        if (card)
            row.stockCard = QString::fromUtf8(card);
        return StocksTable().insert(m_db.connection(), row);
    }

    // Adds an order with one line per item; the order's number is its id, and its lines are named
    // o1-1, o1-2 and so on. A null item makes a line without an item.
    void sale(const char *order, const char *status, qint64 at,
              std::initializer_list<const char *> items, bool deleted = false)
    {
        m_db.connection().execute(QStringLiteral("INSERT INTO orders (id, number, subtotal, total, "
                                                 "status, created_at, is_deleted) "
                                                 "VALUES (?, ?, 0, 0, ?, ?, ?)"),
                                  {QString::fromUtf8(order), QString::fromUtf8(order),
                                   QString::fromUtf8(status), at, deleted});
        int n = 0;
        for (const char *item : items) {
            m_db.connection().execute(
                QStringLiteral("INSERT INTO order_items (id, orders, item) VALUES (?, ?, ?)"),
                {QStringLiteral("%1-%2").arg(QString::fromUtf8(order)).arg(++n),
                 QString::fromUtf8(order), item ? SqlValue(QString::fromUtf8(item)) : SqlValue()});
        }
    }

private:
    TestDatabase &m_db;
};

} // namespace

TEST(StockDaoTest, BalancesFollowTheStockBranch)
{
    TestDatabase db;
    Ledger l(db);
    l.product("p", "Kopi");
    l.item("kopi", "p", 1000.0);
    l.move("kopi", 5, "B1");
    l.move("kopi", 7, "B2");
    l.move("kopi", 3);
    l.move("kopi", 50, nullptr, /*deleted=*/true);
    StockDao dao(db);

    // The live rows are 5 for B1, 7 for B2 and 3 without a branch: 15 in all, 5 + 3 = 8 for B1 and
    // 7 + 3 = 10 for B2. An active branch id with a quote or a blank gives the same 15 as no
    // branch.
    const struct
    {
        const char *name;
        std::optional<QString> branch;
        qint64 balance;
    } cases[] = {
        {"no branch", std::nullopt, 15},
        {"B1", QStringLiteral("B1"), 8},
        {"B2", QStringLiteral("B2"), 10},
        {"id with a quote", QStringLiteral("B1'--"), 15},
        {"id with a blank", QStringLiteral("B 1"), 15},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        db.setBranch(tc.branch);
        EXPECT_EQ(dao.lastStockBalance(QStringLiteral("kopi")), tc.balance);
        EXPECT_EQ(dao.balancesByItem().value(QStringLiteral("kopi")), tc.balance);
        EXPECT_EQ(dao.itemBalances()[0].balance, tc.balance);
        EXPECT_EQ(dao.itemBalancesPaged({}, 0)[0].balance, tc.balance);
        EXPECT_EQ(dao.balanceSummary(5).total, tc.balance);
        EXPECT_EQ(dao.stockValue().value, tc.balance * 1000);
        EXPECT_EQ(dao.allMovements(0).size(), tc.balance == 15 ? 3 : 2);
    }
}

TEST(StockDaoTest, InsertMovementTakesTheActiveBranchUnlessGiven)
{
    TestDatabase db;
    db.setBranch(QStringLiteral("B1"));
    StockDao dao(db);
    const auto movement = StocksCompanion::insert(
        {.item = "kopi", .type = "In", .qty = 4, .stock = 4, .createdAt = 1700000000});
    const qint64 first = dao.insertMovement(movement);
    StocksCompanion shared = movement;
    // An explicit null counts as given and keeps the row branchless; a branch left unset takes the
    // active B1.
    shared.branch = Value<QString>(std::nullopt);
    const qint64 second = dao.insertMovement(shared);
    EXPECT_GT(second, first);

    const QList<Stock> rows =
        StocksTable().select(db.connection(), QStringLiteral("1 ORDER BY id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, first);
    EXPECT_EQ(rows[0].branch, QStringLiteral("B1"));
    EXPECT_FALSE(rows[1].branch);
    EXPECT_THROW(dao.insertMovement(StocksCompanion{.item = "kopi"}), InvalidDataException);
}

TEST(StockDaoTest, SummariesTreatItemsWithoutCountedMovementsApart)
{
    TestDatabase db;
    Ledger l(db);
    l.product("p", "Produk");
    l.item("only-deleted", "p", 100.0);
    l.move("only-deleted", 9, nullptr, /*deleted=*/true);
    l.item("negative", "p", 2.5);
    l.move("negative", -3);
    l.item("plenty", "p", 10.5);
    l.move("plenty", 11);
    l.item("no-cost", "p");
    l.move("no-cost", 20);
    l.item("untracked", "p", 1000.0, /*tracked=*/false);
    l.move("untracked", 100);
    l.item("deleted", "p", 1000.0, true, /*deleted=*/true);
    l.move("deleted", 100);
    StockDao dao(db);

    QHash<QString, std::optional<qint64>> listed;
    for (const ItemBalanceRow &row : dao.itemBalances())
        listed.insert(row.itemId, row.balance);
    // Four items are listed: the untracked and the deleted one are left out. The count matters for
    // the next check, as value() gives an empty optional for a missing key too.
    EXPECT_EQ(listed.size(), 4);
    EXPECT_FALSE(listed.value(QStringLiteral("only-deleted")).has_value());
    EXPECT_EQ(listed.value(QStringLiteral("negative")), -3);

    // Balances -3, 11, 20 and none (as 0); threshold 5 marks -3 and 0 low.
    EXPECT_EQ(dao.balanceSummary(5), (BalanceSummary{28, 4, 2}));
    // Only -3 is at or below -1; the item without a balance counts as 0 and is above it.
    EXPECT_EQ(dao.balanceSummary(-1), (BalanceSummary{28, 4, 1}));
    // -3 x 2.5 + 11 x 10.5 + 20 x 0 = 108 after truncation; the deleted-only item is left out.
    EXPECT_EQ(dao.stockValue(), (StockValueSummary{108, 3, 1}));

    const QHash<QString, qint64> all = dao.balancesByItem();
    // balancesByItem goes by the ledger alone: untracked and deleted items are in, and an item
    // whose rows are all deleted is out.
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(all.value(QStringLiteral("untracked")), 100);
    EXPECT_EQ(all.value(QStringLiteral("deleted")), 100);
    EXPECT_FALSE(all.contains(QStringLiteral("only-deleted")));

    TestDatabase empty;
    EXPECT_EQ(StockDao(empty).balanceSummary(5), (BalanceSummary{0, 0, 0}));
    EXPECT_EQ(StockDao(empty).stockValue(), (StockValueSummary{0, 0, 0}));
}

TEST(StockDaoTest, BalancePageFiltersAndBounds)
{
    TestDatabase db;
    Ledger l(db);
    l.product("p-a", "Apel", "buah");
    l.product("p-b", "Beras", "pokok");
    l.item("never", "p-a");
    l.item("zero", "p-a");
    l.move("zero", 4);
    l.move("zero", -4);
    l.item("low", "p-b");
    l.move("low", 6);
    l.item("high", "p-b");
    l.move("high", 30);
    l.item("below", "p-b");
    l.move("below", -2);
    // Its product row is missing: a NULL name, listed before every named product.
    l.item("orphan", "p-gone");
    l.move("orphan", 3);
    StockDao dao(db);

    // The balances are 0 for zero, 6 for low, 30 for high, -2 for below, 3 for orphan and none for
    // never. Both bounds are inclusive and no balance counts as 0, so never passes a maximum of 0
    // and fails a minimum of 1. Items of one product are ordered by item name. Search ignores case
    // and blanks at the ends, and looks at product and item names.
    const struct
    {
        const char *name;
        ItemBalanceFilter filter;
        QStringList expected;
    } cases[] = {
        {"all, by product name", {}, {"orphan", "never", "zero", "below", "high", "low"}},
        {"out of stock", {.maxBalance = 0}, {"never", "zero", "below"}},
        {"low level", {.maxBalance = 10, .minBalance = 1}, {"orphan", "low"}},
        {"at least", {.minBalance = 6}, {"high", "low"}},
        {"category", {.categoryId = QStringLiteral("buah")}, {"never", "zero"}},
        {"product name", {.search = QStringLiteral(" apel ")}, {"never", "zero"}},
        {"item name", {.search = QStringLiteral("HIG")}, {"high"}},
        {"item name without a product", {.search = QStringLiteral("orph")}, {"orphan"}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(fieldOf(dao.itemBalancesPaged(tc.filter, 0), &ItemBalanceRow::itemId),
                  tc.expected);
    }

    // The numbers are padded to two digits, so text order is number order. With the 6 items above
    // this makes 66, a page of 50 and one of 16. The temporary byte array lives until the call
    // ends, so its pointer holds that long.
    for (int i = 0; i < 60; ++i)
        l.item(QStringLiteral("bulk-%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(),
               "p-b");
    const QList<ItemBalanceRow> first = dao.itemBalancesPaged({}, 0);
    const QList<ItemBalanceRow> second = dao.itemBalancesPaged({}, StockDao::PageSize);
    EXPECT_EQ(first.size(), 50);
    EXPECT_EQ(second.size(), 16);
    EXPECT_EQ(first[0].itemId, QStringLiteral("orphan"));
    EXPECT_EQ(first[0].productName, std::nullopt);
    EXPECT_EQ(first[0].balance, 3);
    EXPECT_EQ(first[1].itemId, QStringLiteral("never")); // "Apel" sorts first
    EXPECT_EQ(first[1].productName, QStringLiteral("Apel"));
    EXPECT_EQ(first[1].balance, std::nullopt);
    // The pages meet without a gap or a repeat, still in name order.
    const QList<ItemBalanceRow> all = dao.itemBalances();
    EXPECT_EQ(fieldOf(first + second, &ItemBalanceRow::itemId),
              fieldOf(all, &ItemBalanceRow::itemId));
}

TEST(StockDaoTest, DeadStockIgnoresOtherSales)
{
    TestDatabase db;
    Ledger l(db);
    l.product("p", "Produk");
    for (const char *item :
         {"sold", "sold-before", "voided", "held", "deleted-sale", "deleted-line", "big", "empty"})
        l.item(item, "p");
    l.move("sold", 5);
    l.move("sold-before", 5);
    l.move("voided", 5);
    l.move("held", 5);
    l.move("deleted-sale", 5);
    l.move("deleted-line", 5);
    l.move("big", 40);
    const qint64 start = kMidnight;
    // The last second of the day. The bounds are inclusive, so the sale at end counts and the one
    // at start - 1 does not.
    const qint64 end = kMidnight + 86399;
    // The line without an item matters: in SQL, NOT IN over a set that holds a NULL is true for no
    // row, so such a line could empty the whole list.
    l.sale("o1", "Completed", end, {"sold", nullptr});
    l.sale("o2", "Completed", start - 1, {"sold-before"});
    l.sale("o3", "Void", start + 10, {"voided"});
    l.sale("o4", "Saved", start + 10, {"held"});
    l.sale("o5", "Completed", start + 10, {"deleted-sale"}, /*deleted=*/true);
    // A line taken off a completed sale sold nothing.
    l.sale("o6", "Completed", start + 10, {"deleted-line"});
    db.connection().execute(
        QStringLiteral("UPDATE order_items SET is_deleted = 1 WHERE orders = 'o6'"));
    StockDao dao(db);

    const QList<DeadStockRow> dead = dao.deadStock(start, end);
    QStringList names;
    for (const DeadStockRow &row : dead)
        names << *row.itemName;
    // The largest balance comes first, then names in order among the equal balances of 5. Only
    // sold is kept out by a sale, as Void and Saved orders do not count as one; empty is out
    // because it has no stock.
    EXPECT_EQ(names, (QStringList{"big", "deleted-line", "deleted-sale", "held", "sold-before",
                                  "voided"}));
    EXPECT_EQ(dead[0].balance, 40);
    EXPECT_EQ(dead[0].productName, QStringLiteral("Produk"));
}

TEST(StockDaoTest, MovementPagesAreNewestFirstInPagesOfFifty)
{
    TestDatabase db;
    Ledger l(db);
    l.product("p", "Kopi");
    l.item("kopi", "p");
    QList<qint64> cardRows;
    QList<qint64> kopiRows;
    for (int i = 0; i < 60; ++i) // all within one second
        kopiRows << l.move("kopi", 1, nullptr, false, nullptr, "card-1", 1700000000);
    // teh has no item row. Its movement is the newest by id and the only one in B2, which the
    // checks on names and branches below rely on.
    l.move("teh", 2, "B2", false, nullptr, "card-1");
    l.move("kopi", 1, nullptr, /*deleted=*/true);
    StockDao dao(db);

    const QList<MovementRow> first = dao.movementsByItem(QStringLiteral("kopi"), 0);
    ASSERT_EQ(first.size(), 50);
    EXPECT_EQ(first[0].id, kopiRows.last());
    EXPECT_EQ(first[0].itemName, QStringLiteral("kopi"));
    EXPECT_EQ(first[0].productName, QStringLiteral("Kopi"));
    EXPECT_EQ(first[0].type, QStringLiteral("In"));
    // With equal times, newest first means the highest id first, so the expected list is the
    // insert order reversed.
    QList<qint64> expected(kopiRows.rbegin(), kopiRows.rend());
    EXPECT_EQ(fieldOf(first, &MovementRow::id), expected.mid(0, 50));
    EXPECT_EQ(fieldOf(dao.movementsByItem(QStringLiteral("kopi"), 50), &MovementRow::id),
              expected.mid(50));

    EXPECT_EQ(dao.allMovements(0).size(), 50);
    EXPECT_EQ(dao.allMovements(50).size(), 11);
    EXPECT_EQ(dao.movementsByCard(QStringLiteral("card-1"), 50).size(), 11);
    const QList<MovementRow> unknown = dao.movementsByCard(QStringLiteral("card-1"), 0);
    EXPECT_FALSE(unknown[0].itemName); // "teh" is not in the catalogue
    db.setBranch(QStringLiteral("B1"));
    // B1 hides the B2 row, so 60 of the 61 rows remain on the card and the second page holds 10.
    EXPECT_EQ(dao.movementsByCard(QStringLiteral("card-1"), 50).size(), 10);
    EXPECT_TRUE(dao.movementsByItem(QStringLiteral("nothing"), 0).isEmpty());
}

TEST(StockDaoTest, MovementsByNoteIncludeDeletedRowsOfEveryBranch)
{
    TestDatabase db;
    db.setBranch(QStringLiteral("B1"));
    Ledger l(db);
    const qint64 a = l.move("kopi", -1, "B2", false, "Penjualan SO-250617001");
    const qint64 b = l.move("teh", -2, nullptr, /*deleted=*/true, "Penjualan SO-250617001");
    l.move("teh", -2, nullptr, false, "Penjualan SO-2506170011");
    StockDao dao(db);

    // The active branch and the deleted flag play no part here. The note has to be equal in full,
    // so the one with an extra digit at its end stays out, and a % is plain text.
    const QList<Stock> rows = dao.movementsByNote(QStringLiteral("Penjualan SO-250617001"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, a);
    EXPECT_EQ(rows[1].id, b);
    EXPECT_TRUE(dao.movementsByNote(QStringLiteral("Penjualan SO-25061700%")).isEmpty());
}

TEST(StockDaoTest, StockCardNumbersCountTodayWithInclusiveBounds)
{
    TestDatabase db;
    StockDao dao(db);
    // The cards made here carry the same number, so the next number must come from counting the
    // day's rows, not from reading their numbers.
    const auto card = [&](const char *id, qint64 at, bool deleted = false) {
        StockCardsCompanion row = StockCardsCompanion::insert({.id = id, .number = "SC-x"});
        row.createdAt = at;
        row.isDeleted = deleted;
        dao.createStockCard(row);
    };
    // The day is taken in local time: 01:00 on 17 June in Jakarta is still 16 June in UTC, which
    // would give SC-250616.
    TzGuard zone("Asia/Jakarta");
    ScopedFixedClock clock(kMidnight + 3600);
    EXPECT_EQ(dao.nextStockCardNumber(), QStringLiteral("SC-250617001"));

    card("yesterday", kMidnight - 1);
    card("at-midnight", kMidnight);
    EXPECT_EQ(dao.nextStockCardNumber(), QStringLiteral("SC-250617002"));
    card("deleted", kMidnight + 60, /*deleted=*/true);
    card("last-second", kMidnight + 86399);
    card("tomorrow", kMidnight + 86400);
    // at-midnight, deleted and last-second are inside the bounds. The deleted card counts too, so
    // its number is not given out again.
    EXPECT_EQ(dao.stockCardSeqToday(kMidnight, kMidnight + 86399), 3);
    EXPECT_EQ(dao.nextStockCardNumber(), QStringLiteral("SC-250617004"));

    clock.setUnix(kMidnight + 86400 + 10);
    // The count starts over with the new day, and the card made at its midnight is the one before
    // 002.
    EXPECT_EQ(dao.nextStockCardNumber(), QStringLiteral("SC-250618002"));

    QStringList listed;
    for (const StockCard &row : dao.allStockCards())
        listed << row.id;
    EXPECT_EQ(listed, (QStringList{"tomorrow", "last-second", "at-midnight", "yesterday"}));
}
