/*
 * Exercises applyAtomicStockMutations(), which turns a list of signed quantity changes into ledger
 * rows with running balances, or throws and writes nothing when a guarded item falls short. The
 * fixture seeds the ledger with plain SQL, applies mutations inside a transaction and reads the
 * new rows back by the returned ids. The active branch comes from a resolver set on the database;
 * it decides which rows count towards a balance and what new rows are stamped with. The last test
 * inspects the query plan of the balance lookup.
 */
#include "data/local/stock_mutation.h"

#include "foundation/utils/app_exception.h"
#include "data/local/app_database.h"
#include "data/local/daos/stock_balance.h"
#include "data/local/open_connection.h"
#include "support/test_database.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The helpers share the one db member, so ledger rows and the branch resolver carry over between
// calls within a test, while each test starts with a new database.
class StockMutationTest : public ::testing::Test
{
protected:
    // A movement already in the ledger.
    void seed(const QString &item, qint64 qty, std::optional<QString> branch = std::nullopt,
              bool deleted = false)
    {
        // The stock column is written as 0 whatever the quantity, so a balance taken from the
        // latest row's stock would be wrong; it has to follow from the quantities. The type stays
        // 'In' even for a negative qty.
        db.connection().execute(
            QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, branch, "
                           "is_deleted) VALUES (?, 'In', ?, 0, 1, ?, ?)"),
            {item, qty, branch, deleted});
    }

    [[nodiscard]] qint64 rowCount()
    {
        // Counts deleted rows too, so it notices any insert.
        return db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM stocks")).toInt();
    }

    [[nodiscard]] QList<Stock> rowsOf(const QList<qint64> &ids)
    {
        QList<Stock> rows;
        // One query per id keeps the result in the order of ids, which the balance checks depend
        // on. An id without a row yields a default Stock through value(0) and fails the comparison
        // instead of crashing.
        for (const qint64 id : ids)
            rows << db.stocks().select(db.connection(), QStringLiteral("id = ?"), {id}).value(0);
        return rows;
    }

    QList<qint64> apply(const QList<AtomicStockMutation> &mutations)
    {
        // An exception from the mutations passes through the transaction to the test, which rolls
        // the writes back.
        return db.transaction([&] { return applyAtomicStockMutations(db, mutations); });
    }

    void setBranch(const QString &branch)
    {
        // The lambda is called after this method has returned, so it holds its own copy of branch.
        db.setStockBranchResolver([branch] { return std::optional<QString>(branch); });
    }

    AppDatabase db{TestDatabase::openConnection()};
};

// The quantity is signed: negative takes out, positive puts in. Strict is on by default, so the
// item is guarded against shortage unless a test passes false.
AtomicStockMutation take(const QString &item, qint64 qty, bool strict = true)
{
    return AtomicStockMutation{.item = item,
                               .qty = qty,
                               .createdAt = 1700000000,
                               .note = QStringLiteral("Produksi PRD-240101001"),
                               .orders = std::nullopt,
                               .production = QStringLiteral("prd1"),
                               .strict = strict};
}

} // namespace

TEST_F(StockMutationTest, NothingToMoveRunsNoStatement)
{
    // Any statement on this database would fail.
    AppDatabase unopenable(
        openConnection([]() -> QString { throw AppException(QStringLiteral("no folder")); }));
    // The callback throws in place of giving a path, so an empty result proves that the function
    // returned before anything opened the database.
    EXPECT_TRUE(applyAtomicStockMutations(unopenable, {}).isEmpty());
    // Zero quantities are dropped first, whether strict or not, which makes this list equal to an
    // empty one.
    EXPECT_TRUE(applyAtomicStockMutations(
                    unopenable, {take(QStringLiteral("a"), 0), take(QStringLiteral("b"), 0, false)})
                    .isEmpty());
}

TEST_F(StockMutationTest, RowsCarryRunningBalancesAndTheMovementFields)
{
    seed(QStringLiteral("a"), 10);
    seed(QStringLiteral("a"), 50, std::nullopt, true); // deleted rows do not count
    const QList<qint64> ids = apply({
        AtomicStockMutation{.item = QStringLiteral("a"),
                            .qty = -3,
                            .createdAt = 1700000100,
                            .note = QStringLiteral("Penjualan SO-240101001"),
                            .orders = QStringLiteral("o1"),
                            .production = std::nullopt,
                            .strict = false},
        AtomicStockMutation{.item = QStringLiteral("b"),
                            .qty = 0,
                            .createdAt = 1,
                            .note = std::nullopt,
                            .orders = std::nullopt,
                            .production = std::nullopt,
                            .strict = true},
        AtomicStockMutation{.item = QStringLiteral("a"),
                            .qty = -2,
                            .createdAt = 1700000100,
                            .note = QStringLiteral("Penjualan SO-240101001"),
                            .orders = QStringLiteral("o1"),
                            .production = std::nullopt,
                            .strict = false},
        take(QStringLiteral("c"), 4),
    });
    // Four mutations give three ids: the zero for item b leaves neither a row nor a placeholder,
    // so later positions shift down by one.
    ASSERT_EQ(ids.size(), 3);
    // Ids rise in list order, so reading the ledger by id replays the running balances correctly.
    EXPECT_LT(ids.at(0), ids.at(1));
    EXPECT_LT(ids.at(1), ids.at(2));

    const QList<Stock> rows = rowsOf(ids);
    // Item a starts at 10: 10 - 3 = 7, then 7 - 2 = 5. Item c has no history and starts at 0,
    // giving 4.
    EXPECT_EQ(fieldOf(rows, &Stock::stock), (QList<qint64>{7, 5, 4}));
    const Stock &sale = rows.at(0);
    EXPECT_EQ(sale.item, QStringLiteral("a"));
    // The type follows the sign of the quantity, and qty itself keeps its minus.
    EXPECT_EQ(sale.type, QStringLiteral("Out"));
    EXPECT_EQ(sale.qty, -3);
    EXPECT_EQ(sale.note, QStringLiteral("Penjualan SO-240101001"));
    EXPECT_EQ(sale.createdAt, 1700000100);
    EXPECT_EQ(sale.orders, QStringLiteral("o1"));
    EXPECT_EQ(sale.production, std::nullopt);
    // The mutation sets nothing for the stock card, unit, source quantity or conversion factor, so
    // they stay null.
    EXPECT_EQ(sale.stockCard, std::nullopt);
    EXPECT_EQ(sale.branch, std::nullopt);
    EXPECT_EQ(sale.unit, std::nullopt);
    EXPECT_EQ(sale.sourceQty, std::nullopt);
    EXPECT_EQ(sale.conversionFactor, std::nullopt);
    EXPECT_FALSE(sale.isDeleted);
    EXPECT_EQ(rows.at(2).type, QStringLiteral("In"));
    EXPECT_EQ(rows.at(2).production, QStringLiteral("prd1"));
}

// An item is guarded once one of its non-zero mutations is strict, and then the sum of its changes
// is checked against the balance. In the first case 5 - 8 + 4 = 1 passes, although the first row
// records -3 on the way.
TEST_F(StockMutationTest, ShortageCheckUsesTheNetOfGuardedItems)
{
    const struct
    {
        const char *name;
        qint64 balance;
        QList<AtomicStockMutation> mutations;
        // Expected balance of each written row; a zero mutation has no entry.
        QList<qint64> stocks;
    } cases[] = {
        {"later put-in covers a strict take-out",
         5,
         {take(QStringLiteral("a"), -8), take(QStringLiteral("a"), 4)},
         {-3, 1}},
        {"overdrawn balance, strict put-in", -2, {take(QStringLiteral("a"), 3)}, {1}},
        {"strict zero does not guard",
         0,
         {take(QStringLiteral("a"), -5, false), take(QStringLiteral("a"), 0, true)},
         {-5}},
        {"unguarded item may go below zero", 1, {take(QStringLiteral("a"), -4, false)}, {-3}},
        {"exactly the balance", 6, {take(QStringLiteral("a"), -6)}, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the previous case's rows must go or they would add to
        // the next balance.
        db.connection().execute(QStringLiteral("DELETE FROM stocks"));
        seed(QStringLiteral("a"), c.balance);
        EXPECT_EQ(fieldOf(rowsOf(apply(c.mutations)), &Stock::stock), c.stocks);
    }
}

TEST_F(StockMutationTest, AnyShortageWritesNothingAndListsEveryShortItem)
{
    seed(QStringLiteral("plenty"), 100);
    seed(QStringLiteral("b"), 5);
    seed(QStringLiteral("a"), 1);
    const qint64 before = rowCount();

    try {
        db.transaction([&] {
            // Written in the same transaction before the stock call fails, to show that a shortage
            // also undoes work done earlier by the caller.
            db.connection().execute(QStringLiteral(
                "INSERT INTO productions (id, number, item, mode, qty, created_at) VALUES "
                "('prd1', 'PRD-240101001', 'out', 'stock', 1, 1)"));
            applyAtomicStockMutations(
                db, {take(QStringLiteral("plenty"), -10), take(QStringLiteral("b"), -6),
                     take(QStringLiteral("a"), -2, false), take(QStringLiteral("a"), -1),
                     take(QStringLiteral("b"), 0)});
        });
        FAIL() << "expected a shortage";
    } catch (const AtomicInsufficientStockException &error) {
        // Each entry holds the item, the balance and the amount needed. Item a needs 3 because its
        // unguarded 2 counts along with the strict 1. Item b comes first since it appears first in
        // the list, not by name, and its zero mutation adds nothing.
        const QList<StockShortage> expected = {{QStringLiteral("b"), 5, 6},
                                               {QStringLiteral("a"), 1, 3}};
        EXPECT_EQ(error.shortages(), expected);
    }
    // The take-out for plenty was covered by its balance, yet it leaves no row either.
    EXPECT_EQ(rowCount(), before);
    // The caller's own writes roll back with it.
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM productions")).toInt(),
              0);
}

TEST_F(StockMutationTest, ActiveBranchScopesBalancesAndStampsRows)
{
    seed(QStringLiteral("a"), 5, QStringLiteral("b1"));
    seed(QStringLiteral("a"), 7, QStringLiteral("b2"));
    seed(QStringLiteral("a"), 2);

    setBranch(QStringLiteral("b1"));
    try {
        // Counting branch b2 as well would give 14 and let this through.
        apply({take(QStringLiteral("a"), -8)});
        FAIL() << "rows of branch b2 must not count";
    } catch (const AtomicInsufficientStockException &error) {
        // The 7 is 5 from b1 plus 2 from the row without a branch, which counts for the active
        // branch too.
        EXPECT_EQ(error.shortages(), (QList<StockShortage>{{QStringLiteral("a"), 7, 8}}));
    }
    // The refused attempt wrote nothing, so exactly 7 is still there to take.
    const QList<Stock> scoped = rowsOf(apply({take(QStringLiteral("a"), -7)}));
    EXPECT_EQ(scoped.first().stock, 0);
    EXPECT_EQ(scoped.first().branch, QStringLiteral("b1"));

    // An id that fails the pattern means no branch: every row counts, new rows carry none.
    setBranch(QStringLiteral("b1' OR '1'='1"));
    const QList<Stock> unscoped = rowsOf(apply({take(QStringLiteral("a"), -1)}));
    // All branches together: 5 + 7 + 2, less the 7 taken above and 1 now, leaves 6.
    EXPECT_EQ(unscoped.first().stock, 6);
    EXPECT_EQ(unscoped.first().branch, std::nullopt);
}

TEST_F(StockMutationTest, BalanceQueryReadsAnIndexNotTheTable)
{
    // The unscoped pass has to run first, because the resolver set in the second pass stays on db.
    for (const bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "with a branch" : "without a branch");
        if (scoped)
            setBranch(QStringLiteral("b1"));
        QStringList plan;
        // EXPLAIN QUERY PLAN describes the steps without running the query. The SQL is built anew
        // in each pass because itemQuery() takes the database, whose active branch has changed.
        for (const ResultRow &row : db.connection().select(QStringLiteral("EXPLAIN QUERY PLAN ")
                                                               + StockBalance::itemQuery(db),
                                                           {QStringLiteral("a")}))
            plan << row.value(QStringLiteral("detail")).toText();
        const QString text = plan.join(QLatin1Char('\n'));
        // One range of the kept per-branch totals, through the index that holds every column
        // the sum needs: neither the ledger nor a row of the totals' table is read, however long
        // the item's history.
        for (const QString &step : plan) {
            if (!step.startsWith(QStringLiteral("SEARCH")))
                continue;
            EXPECT_TRUE(
                step.contains(QStringLiteral("COVERING INDEX idx_stock_balances_item (item=?)")))
                << text.toStdString();
        }
        // Exactly one lookup is expected. This also catches a plan without any SEARCH step, which
        // the loop above would skip over without failing.
        EXPECT_EQ(plan.filter(QStringLiteral("SEARCH")).size(), 1) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("stocks "))) << text.toStdString();
    }
}
