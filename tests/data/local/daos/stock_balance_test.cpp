#include "data/local/daos/stock_balance.h"

#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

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
