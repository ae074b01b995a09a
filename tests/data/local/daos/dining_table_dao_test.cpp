/*
 * Tests DiningTableDao: name clashes, partial upserts, list order, and the board that pairs tables
 * with their open orders. A fixture gives every test its own database, and tables are written
 * through the DAO while orders and customers come from the shared seed helpers. The board and
 * activeOrderForTable answer the same question in two ways, so the last test checks both on one
 * set of rows.
 */
#include "data/local/daos/dining_table_dao.h"

#include "order_seed.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Area and sort are assigned even when the caller leaves them out, so upserting an existing id
// through this helper overwrites both. A test of absent columns has to build its companion
// directly.
DiningTablesCompanion table(const char *id, const char *branch, const char *name,
                            const char *area = nullptr, qint64 sort = 0)
{
    DiningTablesCompanion row = DiningTablesCompanion::insert(
        {.id = id, .branch = branch, .name = QString::fromUtf8(name)});
    row.area = seedText(area);
    row.sort = sort;
    return row;
}

class DiningTableDaoTest : public ::testing::Test
{
protected:
    TestDatabase db;
    // Members are built in declaration order, so the database must stay above the DAO that refers
    // to it.
    DiningTableDao dao{db};
};

} // namespace

TEST_F(DiningTableDaoTest, NamesClashWithinABranchIgnoringCaseAndBlanks)
{
    dao.upsert(table("t1", "b1", "Meja 1"));
    dao.upsert(table("t2", "b1", "Teras Ä"));
    dao.upsert(table("old", "b1", "Meja Lama"));
    dao.softDelete(QStringLiteral("old"));

    // exceptId is the table being renamed, which may keep its own name: "meja 1" is free for t1
    // but taken for t2. The "Teras Ä" row guards the case folding. If one side folded Ä and the
    // other handled ASCII letters only, the name would no longer match its own stored copy.
    const struct
    {
        const char *name;
        const char *branch;
        const char *candidate;
        std::optional<QString> exceptId;
        bool taken;
    } cases[] = {
        {"same name", "b1", "Meja 1", {}, true},
        {"other ASCII case", "b1", "MEJA 1", {}, true},
        {"surrounding blanks", "b1", "  meja 1 ", {}, true},
        {"non-ASCII capitals find themselves", "b1", "Teras Ä", {}, true},
        {"other branch", "b2", "Meja 1", {}, false},
        {"deleted table's name is free", "b1", "Meja Lama", {}, false},
        {"keeping its own name", "b1", "meja 1", QStringLiteral("t1"), false},
        {"another table's name while renaming", "b1", "Meja 1", QStringLiteral("t2"), true},
        {"different name", "b1", "Meja 2", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            dao.nameExists(QString::fromUtf8(c.branch), QString::fromUtf8(c.candidate), c.exceptId),
            c.taken);
    }
}

TEST_F(DiningTableDaoTest, UpsertInsertsThenUpdatesPresentColumnsAndSoftDeleteKeepsTheRow)
{
    // The result is the number of rows written, and it is 1 for an insert as well as for an
    // update, so it cannot tell the two apart.
    EXPECT_EQ(dao.upsert(table("t1", "b1", "Meja 1", "Teras", 3)), 1);
    // Area and sort absent: they keep their stored values.
    EXPECT_EQ(dao.upsert(
                  DiningTablesCompanion::insert({.id = "t1", .branch = "b1", .name = "Meja Satu"})),
              1);
    const std::optional<DiningTable> row = dao.getById(QStringLiteral("t1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, QStringLiteral("Meja Satu"));
    EXPECT_EQ(row->area, QStringLiteral("Teras"));
    EXPECT_EQ(row->sort, 3);

    EXPECT_EQ(dao.softDelete(QStringLiteral("t1")), 1);
    EXPECT_EQ(dao.softDelete(QStringLiteral("missing")), 0);
    // The deleted table leaves the branch list, but getById still returns it with its flag set.
    EXPECT_TRUE(dao.forBranch(QStringLiteral("b1")).isEmpty());
    ASSERT_TRUE(dao.getById(QStringLiteral("t1")));
    EXPECT_TRUE(dao.getById(QStringLiteral("t1"))->isDeleted);
    EXPECT_FALSE(dao.getById(QStringLiteral("missing")));
}

TEST_F(DiningTableDaoTest, TablesSortByAreaNoneFirstThenSortThenName)
{
    // Rows go in out of order so that insertion order cannot pass for sorting. Within "Teras", Z
    // comes first on sort 0, then A and B tie on sort 1 and fall back to the name.
    dao.upsert(table("1", "b1", "Teras B", "Teras", 1));
    dao.upsert(table("2", "b1", "Teras A", "Teras", 1));
    dao.upsert(table("3", "b1", "Teras Z", "Teras", 0));
    dao.upsert(table("4", "b1", "Bar", "Bar", 5));
    dao.upsert(table("5", "b1", "Lepas"));
    dao.upsert(table("6", "b1", "Kosong", "", 0));
    dao.upsert(table("7", "b2", "Lain"));

    // forBranch sorts NULL before "", the board sorts them together.
    EXPECT_EQ(fieldOf(dao.forBranch(QStringLiteral("b1")), &DiningTable::name),
              (QStringList{"Lepas", "Kosong", "Bar", "Teras Z", "Teras A", "Teras B"}));
    QStringList board;
    for (const DiningBoardRow &row : dao.boardForBranch(QStringLiteral("b1")))
        board << row.name;
    // With missing and blank areas in one group and both sorts at 0, the name decides, so "Kosong"
    // now precedes "Lepas".
    EXPECT_EQ(board, (QStringList{"Kosong", "Lepas", "Bar", "Teras Z", "Teras A", "Teras B"}));
}

TEST_F(DiningTableDaoTest, BoardAndActiveOrderShowOnlyLiveHeldOrders)
{
    DatabaseConnection &c = db.connection();
    seedCustomer(c, "ani", "Ani");
    // Names A to F follow creation order, so the board indexes below map straight to tables.
    // "gone" is soft-deleted, which leaves five rows and puts "deleted-order" at index 4.
    dao.upsert(table("held", "b1", "A"));
    dao.upsert(table("free", "b1", "B"));
    dao.upsert(table("done", "b1", "C"));
    dao.upsert(table("walkin", "b1", "D"));
    dao.upsert(table("gone", "b1", "E"));
    dao.upsert(table("deleted-order", "b1", "F"));
    dao.softDelete(QStringLiteral("gone"));
    seedOrder(c, {.id = "o1",
                  .status = "Saved",
                  .createdAt = 100,
                  .total = 5000,
                  .customer = "ani",
                  .diningTable = "held"});
    seedOrder(c, {.id = "o2", .createdAt = 100, .total = 1, .diningTable = "done"});
    // Neither of this table's orders has the status "Saved", so it must look free.
    seedOrder(c, {.id = "o3", .status = "Void", .createdAt = 100, .diningTable = "done"});
    // Customer "lost" is never seeded. The order must still hold its table and merely lack a
    // customer name; an inner join on customers would lose it.
    seedOrder(c, {.id = "o4",
                  .status = "Saved",
                  .createdAt = 200,
                  .total = 7,
                  .customer = "lost",
                  .diningTable = "walkin"});
    seedOrder(c, {.id = "o5", .status = "Saved", .createdAt = 100, .diningTable = "gone"});
    seedOrder(c, {.id = "o6",
                  .status = "Saved",
                  .createdAt = 100,
                  .diningTable = "deleted-order",
                  .isDeleted = true});

    const QList<DiningBoardRow> board = dao.boardForBranch(QStringLiteral("b1"));
    ASSERT_EQ(board.size(), 5);
    EXPECT_EQ(board[0], (DiningBoardRow{.id = "held",
                                        .branch = "b1",
                                        .name = "A",
                                        .orderId = "o1",
                                        .orderNumber = "SO-o1",
                                        .orderTotal = 5000,
                                        .orderCreatedAt = 100,
                                        .customerName = "Ani"}));
    // Comparing the whole row shows that a free table carries no order or customer data at all.
    EXPECT_EQ(board[1], (DiningBoardRow{.id = "free", .branch = "b1", .name = "B"}));
    EXPECT_EQ(board[2].orderId, std::nullopt);
    EXPECT_EQ(board[3].orderId, QStringLiteral("o4"));
    EXPECT_EQ(board[3].customerName, std::nullopt);
    EXPECT_EQ(board[4].id, QStringLiteral("deleted-order"));
    EXPECT_EQ(board[4].orderId, std::nullopt);

    ASSERT_TRUE(dao.activeOrderForTable(QStringLiteral("held")));
    EXPECT_EQ(dao.activeOrderForTable(QStringLiteral("held"))->id, QStringLiteral("o1"));
    // These three have no live held order for different reasons: other statuses, a deleted order,
    // and no order at all.
    EXPECT_FALSE(dao.activeOrderForTable(QStringLiteral("done")));
    EXPECT_FALSE(dao.activeOrderForTable(QStringLiteral("deleted-order")));
    EXPECT_FALSE(dao.activeOrderForTable(QStringLiteral("free")));
}
