/*
 * Checks the balances that StockBalance and StockDao read against sums taken straight from the
 * stocks ledger. Rows go in as plain SQL, so the kept totals have to follow the statements
 * themselves and not a DAO call. The first test uses fixed numbers, the second takes one ledger
 * through a chain of writes, and the third compares the reads on seeded random ledgers. They share
 * one branch rule: a live row counts if it carries the viewed branch or no branch, and a view
 * without a branch counts them all.
 */
#include "data/local/daos/stock_balance.h"

#include "data/local/daos/stock_dao.h"
#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Writes one ledger row past the DAOs, so no active branch is filled in: nullopt makes a row that
// counts in the view of each branch. The stock column is 0, so a balance can only come from qty.
void move(TestDatabase &db, qint64 qty, std::optional<QString> branch, bool deleted = false)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, branch,"
                       " is_deleted) VALUES ('kopi', 'In', ?, 0, 1700000000, ?, ?)"),
        {qty, branch, deleted});
}

} // namespace

// A reversal books into the branch its rows came from, whichever branch is active; an id the
// active-branch filter could not name still counts, as it is bound.
TEST(StockBalanceTest, AGivenBranchSeesItsOwnAndBranchlessRows)
{
    TestDatabase db;
    move(db, 5, QStringLiteral("B1"));
    move(db, 7, QStringLiteral("B 2"));
    move(db, 3, std::nullopt);
    move(db, 50, QStringLiteral("B1"), /*deleted=*/true);
    db.setBranch(QStringLiteral("B1"));

    // The branchless 3 is added in each view: 5 + 3 = 8 for B1, 7 + 3 = 10 for B 2, and 3 alone
    // for B3. B1 stays active throughout, so the 10 shows that a given branch wins over the active
    // one.
    const struct
    {
        const char *name;
        std::optional<QString> branch;
        qint64 balance;
    } cases[] = {
        {"the active branch", QStringLiteral("B1"), 8},
        {"another branch", QStringLiteral("B 2"), 10},
        {"a branch without rows", QStringLiteral("B3"), 3},
        {"none: the active branch", std::nullopt, 8},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(StockBalance::ofItemFrom(db, QStringLiteral("kopi"), tc.branch), tc.balance);
    }
    EXPECT_EQ(StockBalance::ofItem(db, QStringLiteral("kopi")), 8);
    EXPECT_EQ(StockBalance::ofItem(db, QStringLiteral("tea")), 0);
}

namespace {

// The balance the totals give, against the sum over the ledger itself, as seen from `branch`.
struct Balances
{
    // nullopt means no live row in view, which is kept apart from a balance of 0.
    std::optional<qint64> fromTotals;
    std::optional<qint64> fromLedger;
};

// Changes the active branch of db and leaves it so. Both queries are built from that branch, so it
// has to be set before them.
Balances balancesOf(TestDatabase &db, const char *item, std::optional<QString> branch)
{
    db.setBranch(branch);
    const auto optionalOf = [](const SqlValue &value) {
        return value.isNull() ? std::nullopt : std::optional<qint64>(value.toInt());
    };
    const SqlValue totals = db.connection().scalar(
        QStringLiteral("SELECT %1 AS bal").arg(StockBalance::subquery(db, QStringLiteral("?"))),
        {QString::fromLatin1(item)});
    // The filter text is appended to the WHERE clause and names the ledger by LedgerAlias, so that
    // alias has to match the s used here. SUM over no rows is NULL, which becomes nullopt and not
    // 0.
    const SqlValue ledger = db.connection().scalar(
        QStringLiteral("SELECT SUM(s.qty) AS bal FROM stocks s WHERE s.item = ? AND "
                       "s.is_deleted != 1")
            + db.stockBranchFilter(StockBalance::LedgerAlias),
        {QString::fromLatin1(item)});
    return {optionalOf(totals), optionalOf(ledger)};
}

} // namespace

// Every kind of ledger write keeps the totals equal to the ledger's own sum, for every branch
// view; an item whose rows are all deleted reads as never moved again.
TEST(StockBalanceTest, TotalsFollowEveryLedgerWrite)
{
    TestDatabase db;
    DatabaseConnection &c = db.connection();
    const auto exec = [&c](const char *sql) { c.executeScript(QString::fromLatin1(sql)); };
    // The steps build on each other, so their order matters: several pick their rows by a qty or
    // item that an earlier step left. The -3 becomes -5, and the replace reuses that row's id for
    // a branchless -1, so the totals must lose the -5 as well as gain the -1. The 100 moves from
    // kopi to teh and is marked deleted last.
    const struct
    {
        const char *name;
        const char *sql;
    } writes[] = {
        {"inserts", "INSERT INTO stocks (item, type, qty, stock, created_at, branch, is_deleted) "
                    "VALUES ('kopi', 'In', 10, 0, 1, NULL, 0), ('kopi', 'In', 4, 0, 1, 'B1', 0), "
                    "('kopi', 'Out', -3, 0, 1, 'B2', 0), ('teh', 'In', 2, 0, 1, 'B1', 1), "
                    "('kopi', 'In', 100, 0, 1, '', 0);"},
        {"a soft delete", "UPDATE stocks SET is_deleted = 1 WHERE qty = 4;"},
        {"a restore", "UPDATE stocks SET is_deleted = 0 WHERE item = 'teh';"},
        {"a qty change", "UPDATE stocks SET qty = -5 WHERE qty = -3;"},
        {"a branch move", "UPDATE stocks SET branch = 'B1' WHERE qty = 10;"},
        {"an item change", "UPDATE stocks SET item = 'teh' WHERE qty = 100;"},
        {"a row replaced", "INSERT OR REPLACE INTO stocks (id, item, type, qty, stock, "
                           "created_at, branch) SELECT id, 'kopi', 'Out', -1, 0, 1, NULL "
                           "FROM stocks WHERE qty = -5;"},
        {"a hard delete", "DELETE FROM stocks WHERE item = 'teh' AND qty = 2;"},
        {"deleting the rest of teh", "UPDATE stocks SET is_deleted = 1 WHERE item = 'teh';"},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.name);
        exec(write.sql);
        for (const char *item : {"kopi", "teh", "gula"}) {
            for (const std::optional<QString> &branch :
                 {std::optional<QString>(), std::optional<QString>(QStringLiteral("B1")),
                  std::optional<QString>(QStringLiteral("B2"))}) {
                SCOPED_TRACE(QStringLiteral("%1 from %2")
                                 .arg(QString::fromLatin1(item), branch.value_or("all"))
                                 .toStdString());
                const Balances b = balancesOf(db, item, branch);
                EXPECT_EQ(b.fromTotals, b.fromLedger);
            }
        }
    }
    // Spot checks that the comparison above is not between two empty answers.
    EXPECT_EQ(balancesOf(db, "kopi", std::nullopt).fromTotals, 9);
    // The 2 was removed and the 100 is marked deleted, so teh has no live row left. For kopi, 10
    // and -1 remain, which gives the 9 above.
    EXPECT_EQ(balancesOf(db, "teh", std::nullopt).fromTotals, std::nullopt);
}

// The balance reads, stock value and per-item balances come from the kept totals; on random
// ledgers (deleted rows, rows without a branch, several branches, items whose rows are all
// deleted) each equals what the ledger itself sums to under the same branch rule.
TEST(StockBalanceTest, ReadsFromTheTotalsEqualTheLedgerOnRandomLedgers)
{
    const QStringList items{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"), QStringLiteral("gone")};
    const QList<std::optional<QString>> branches{std::nullopt, QStringLiteral("B1"),
                                                 QStringLiteral("B2")};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        TestDatabase db;
        DatabaseConnection &c = db.connection();
        std::mt19937 random(seed);
        const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        for (const QString &item : items) {
            // Costs are thirds, from 1/3 to 5000/3, so the stock value has fractions and its cut
            // to an integer is tested too.
            c.execute(QStringLiteral("INSERT INTO items (id, product, cost, stock_enabled) "
                                     "VALUES (?, 'p', ?, 1)"),
                      {item, double(1 + pick(5000)) / 3.0});
        }
        for (int row = 0; row < 60; ++row) {
            const QString item = items.at(pick(items.size()));
            // Quantities run from -15 to 25, and about a quarter of the rows are deleted. Braces
            // evaluate left to right, so the draws come in a fixed order and a seed rebuilds the
            // same ledger.
            c.execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, "
                                     "branch, is_deleted) VALUES (?, 'In', ?, 0, 1, ?, ?)"),
                      {item, qint64(pick(41) - 15), branches.at(pick(branches.size())),
                       item == QLatin1String("gone") || pick(4) == 0});
        }
        for (const std::optional<QString> &active : branches) {
            SCOPED_TRACE(active.value_or(QStringLiteral("all")).toStdString());
            db.setBranch(active);
            const QString filter = db.stockBranchFilter(QString());
            // Items without live rows in view get no entry; value() then gives the 0 that ofItem
            // is expected to return.
            QHash<QString, qint64> ledger;
            for (const ResultRow &row :
                 c.select(QStringLiteral("SELECT item, SUM(qty) FROM stocks WHERE is_deleted = 0")
                          + filter + QStringLiteral(" GROUP BY item"))) {
                ledger.insert(row.at(0).toText(), row.at(1).toInt());
            }
            for (const QString &item : items)
                EXPECT_EQ(StockBalance::ofItem(db, item), ledger.value(item)) << item.toStdString();
            for (const std::optional<QString> &seen : branches) {
                for (const QString &item : items) {
                    // Without a branch given, the active branch's view.
                    const qint64 sum =
                        seen ? c.scalar(QStringLiteral("SELECT COALESCE(SUM(qty),0) FROM stocks "
                                                       "WHERE item = ? AND is_deleted = 0 AND "
                                                       "(branch IS NULL OR branch = ?)"),
                                        {item, *seen})
                                   .toInt()
                             : ledger.value(item);
                    EXPECT_EQ(StockBalance::ofItemFrom(db, item, seen), sum);
                }
            }
            StockDao stock(db);
            // Comparing whole maps also checks that items without live rows are left out, not
            // listed with 0.
            EXPECT_EQ(stock.balancesByItem(), ledger);
            // The products are summed as real numbers and cut to an integer once at the end, since
            // cutting per item could give a different total. The other columns count the items
            // with live rows and those with a balance of 5 or less.
            const std::optional<ResultRow> value = c.selectOne(
                QStringLiteral("WITH b AS (SELECT item, SUM(qty) AS bal FROM stocks WHERE "
                               "is_deleted = 0%1 GROUP BY item) SELECT CAST(COALESCE(SUM(b.bal * "
                               "i.cost), 0) AS INTEGER), COUNT(*), COALESCE(SUM(b.bal <= 5), 0) "
                               "FROM b JOIN items i ON i.id = b.item")
                    .arg(filter));
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(stock.stockValue(),
                      (StockValueSummary{value->at(0).toInt(), value->at(1).toInt(),
                                         value->at(2).toInt()}));
        }
    }
}
