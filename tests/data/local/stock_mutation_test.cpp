#include "data/local/stock_mutation.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

AtomicStockMutation take(const char *item, qint64 qty, bool strict = true)
{
    AtomicStockMutation m;
    m.item = QString::fromLatin1(item);
    m.qty = qty;
    m.createdAt = 1700000000;
    m.note = QStringLiteral("Produksi PRD-250617001");
    m.production = QStringLiteral("batch-1");
    m.strict = strict;
    return m;
}

void seed(TestDatabase &db, const char *item, qint64 qty, const char *branch = nullptr)
{
    db.connection().execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, branch) "
                                           "VALUES (?, 'In', ?, ?, 1, ?)"),
                            {QString::fromLatin1(item), qty, qty,
                             branch ? SqlValue(QString::fromLatin1(branch)) : SqlValue()});
}

QList<qint64> stockColumn(TestDatabase &db, const char *item)
{
    QList<qint64> out;
    for (const ResultRow &row : db.connection().select(
             QStringLiteral("SELECT stock FROM stocks WHERE item = ? AND created_at = 1700000000 ORDER BY id"),
             {QString::fromLatin1(item)})) {
        out << row.at(0).toInt();
    }
    return out;
}

qint64 rowCount(TestDatabase &db)
{
    return db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM stocks")).toInt();
}

} // namespace

TEST(StockMutationTest, EmptyOrAllZeroListsWriteNothing)
{
    TestDatabase db;
    EXPECT_TRUE(applyAtomicStockMutations(db, {}).isEmpty());
    EXPECT_TRUE(applyAtomicStockMutations(db, {take("a", 0), take("b", 0)}).isEmpty());
    EXPECT_EQ(rowCount(db), 0);
}

TEST(StockMutationTest, NettingCoversALaterPutIn)
{
    TestDatabase db;
    seed(db, "a", 5);
    const QList<qint64> ids = applyAtomicStockMutations(db, {take("a", -8), take("a", 4)});
    EXPECT_EQ(ids.size(), 2);
    EXPECT_EQ(stockColumn(db, "a"), (QList<qint64>{-3, 1}));
    const auto rows = db.connection().select(
        QStringLiteral("SELECT type, note, production, stock_card, branch, orders FROM stocks WHERE id = ?"), {ids[0]});
    EXPECT_EQ(rows[0].at(0).toText(), QStringLiteral("Out"));
    EXPECT_EQ(rows[0].at(1).toText(), QStringLiteral("Produksi PRD-250617001"));
    EXPECT_EQ(rows[0].at(2).toText(), QStringLiteral("batch-1"));
    EXPECT_TRUE(rows[0].at(3).isNull());
    EXPECT_TRUE(rows[0].at(4).isNull());
    EXPECT_TRUE(rows[0].at(5).isNull());
}

TEST(StockMutationTest, ShortagesAreReportedInOrderAndNothingIsWritten)
{
    TestDatabase db;
    seed(db, "a", 5);
    seed(db, "b", 1);
    seed(db, "ok", 100);
    try {
        applyAtomicStockMutations(db, {take("ok", -1), take("b", -3), take("a", -6)});
        FAIL() << "expected a shortage";
    } catch (const AtomicInsufficientStockException &e) {
        EXPECT_EQ(e.shortages(), (QList<StockShortage>{{QStringLiteral("b"), 1, 3}, {QStringLiteral("a"), 5, 6}}));
    }
    EXPECT_EQ(rowCount(db), 3);
}

TEST(StockMutationTest, OnlyStrictNonZeroMutationsGuard)
{
    TestDatabase db;
    seed(db, "a", 1);
    // A strict zero does not guard the item; the non-strict take-out may overdraw.
    applyAtomicStockMutations(db, {take("a", 0, true), take("a", -3, false)});
    EXPECT_EQ(stockColumn(db, "a"), QList<qint64>{-2});
    // Balance -2 with a strict put-in: no check fails.
    applyAtomicStockMutations(db, {take("a", 3, true)});
    EXPECT_EQ(stockColumn(db, "a"), (QList<qint64>{-2, 1}));
    // Successive running balances for one item.
    seed(db, "c", 10);
    applyAtomicStockMutations(db, {take("c", -3, false), take("c", -2, false)});
    EXPECT_EQ(stockColumn(db, "c"), (QList<qint64>{7, 5}));
}

TEST(StockMutationTest, BranchScopesBalanceAndStampsRows)
{
    TestDatabase db;
    seed(db, "a", 5, "b1");
    seed(db, "a", 7, "b2");
    seed(db, "a", 3);
    db.setBranch(QStringLiteral("b1"));
    EXPECT_THROW(applyAtomicStockMutations(db, {take("a", -9)}), AtomicInsufficientStockException);
    applyAtomicStockMutations(db, {take("a", -8)});
    EXPECT_EQ(stockColumn(db, "a"), QList<qint64>{0});
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT branch FROM stocks ORDER BY id DESC LIMIT 1")).toText(),
              QStringLiteral("b1"));
    // An id that fails the pattern counts as no branch: every row, no stamp.
    db.setBranch(QStringLiteral("b1' OR 1=1 --"));
    applyAtomicStockMutations(db, {take("a", -7)});
    EXPECT_EQ(stockColumn(db, "a"), (QList<qint64>{0, 0}));
    EXPECT_TRUE(db.connection().scalar(QStringLiteral("SELECT branch FROM stocks ORDER BY id DESC LIMIT 1")).isNull());
}

TEST(DatabaseContextTest, BranchFilterCases)
{
    TestDatabase db;
    const struct { const char *name; std::optional<QString> branch; const char *filter; } cases[] = {
        {"valid", QStringLiteral("b1"), " AND (branch IS NULL OR branch = 'b1')"},
        {"empty", QString(), ""},
        {"65 characters", QString(65, QLatin1Char('a')), ""},
        {"quote", QStringLiteral("b'1"), ""},
        {"blank", QStringLiteral("b 1"), ""},
        {"none", std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.setBranch(c.branch);
        EXPECT_EQ(db.stockBranchFilter(), QString::fromLatin1(c.filter));
    }
    const QString longId = QString(62, QLatin1Char('x')) + QStringLiteral("_-");
    db.setBranch(longId);
    EXPECT_EQ(db.activeStockBranch(), longId);
    db.setBranch(QStringLiteral("b1"));
    EXPECT_EQ(db.stockBranchFilter(QStringLiteral("s")), QStringLiteral(" AND (s.branch IS NULL OR s.branch = 'b1')"));
    db.setResolver([]() -> std::optional<QString> { throw std::runtime_error("no container"); });
    EXPECT_EQ(db.activeStockBranch(), std::nullopt);
    EXPECT_EQ(db.stockBranchFilter(), QString());
}

TEST(DatabaseContextTest, WithStockBranchKeepsPresentFieldsAndFillsAbsent)
{
    TestDatabase db;
    db.setBranch(QStringLiteral("b1"));
    StocksCompanion presentNull;
    presentNull.branch = Value<QString>(std::nullopt);
    EXPECT_TRUE(db.withStockBranch(presentNull).branch.isNull());
    EXPECT_EQ(db.withStockBranch(StocksCompanion()).branch.value(), QStringLiteral("b1"));
    db.setBranch(std::nullopt);
    const StocksCompanion filled = db.withStockBranch(StocksCompanion());
    EXPECT_TRUE(filled.branch.isPresent());
    EXPECT_TRUE(filled.branch.isNull());
}
