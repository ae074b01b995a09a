/*
 * Exercises StockRepository against a local database: adjustments append ledger rows that carry
 * the running stock, and balances, summaries and card numbers are computed back from stored rows.
 * StockLedger supplies one product, one item and a fixed clock, and several tests read the tables
 * directly to compare. In the pro form the repository also hands its writes to a recorder, whose
 * contents are compared with the expected sync operations.
 */
#include "application/stock/data/stock_repository.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/json.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_mappers.h"
#include "domain/stock/stock_filter.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

namespace {

// 2026-03-10 12:00 in Jakarta.
constexpr qint64 kNoon = 1773118800;

// The members depend on each other in this order: the repository is built from dao, and dao from
// the db of the base class. The clock stays fixed for the fixture's whole life, so created_at
// values can be compared exactly.
struct StockLedger : CatalogueFixture
{
    // A lite repository gets a null recorder, though the fixture still has one to show that
    // nothing was recorded.
    explicit StockLedger(bool pro = false)
        : repository(dao, pro ? recorder : nullptr)
    {
        product("p1", "Kopi");
        item("i1", "p1");
    }

    // "type qty stock" of every ledger row, in id order.
    QStringList ledger()
    {
        return rowTexts(db.connection(), "SELECT type, qty, stock FROM stocks ORDER BY id");
    }

    ScopedFixedClock clock{kNoon};
    StockDao dao{db};
    StockRepository repository;
};

QStringList names(const QList<ItemBalance> &rows)
{
    QStringList out;
    for (const ItemBalance &row : rows)
        out << row.itemId;
    return out;
}

} // namespace

TEST(StockRepositoryTest, AdjustmentsWriteSignedRowsWithTheRunningBalanceAndRefuseAnOverdraw)
{
    StockLedger lite;
    for (const qint64 qty : {10, -3, 0, -7})
        lite.repository.adjust({.itemId = "i1", .qty = qty, .sourceQty = qty});
    // The third field is the balance after the row: 10, 10 - 3 = 7, 7 again, then 7 - 7 = 0. A
    // change of 0 is still written, as In, and reaching 0 exactly is allowed.
    const QStringList written{"In 10 10", "Out -3 7", "In 0 7", "Out -7 0"};
    EXPECT_EQ(lite.ledger(), written);

    try {
        lite.repository.adjust({.itemId = "i1", .qty = -1, .sourceQty = -1});
        FAIL() << "an overdraw went through";
    } catch (const InsufficientStockException &error) {
        EXPECT_EQ(error.text(), "InsufficientStockException(available: 0, requested: 1)");
        EXPECT_EQ(error.available(), 0);
        EXPECT_EQ(error.requested(), 1);
    }
    // The refused call must leave no row behind, so the ledger still reads as it did before.
    EXPECT_EQ(lite.ledger(), written);
    EXPECT_TRUE(lite.recorder->calls().isEmpty());
}

TEST(StockRepositoryTest, ProAdjustmentQueuesTheRowUnderItsLocalIds)
{
    StockLedger pro(true);
    // The first adjustment uses cloud ids, and these mappings let the repository turn them back
    // into the local ids that the row and the queued write must carry.
    pro.recorder->putMapping("Items", "i1", "cloud-i1");
    pro.recorder->putMapping("StockCards", "card-1", "cloud-card-1");
    pro.sql("INSERT INTO stock_cards (id, number, created_at) VALUES ('card-1', 'SC-1', 1)");

    pro.repository.adjust({.itemId = "cloud-i1",
                           .qty = 24,
                           .sourceQty = 2,
                           .unitId = "lusin",
                           .conversionFactor = 12,
                           .note = "Opname",
                           .stockCardId = "cloud-card-1"});
    // A local id works as well. 24 - 4 leaves the 20 expected below, and without a unit both unit
    // and conversion_factor go out as null.
    pro.repository.adjust({.itemId = "i1", .qty = -4, .sourceQty = -4});

    EXPECT_EQ(rowTexts(pro.db.connection(), "SELECT item, stock_card FROM stocks ORDER BY id"),
              (QStringList{"i1 card-1", "i1 NULL"}));
    const QString at = SyncMappers::unixToIso(kNoon);
    // Under the local integer id, which another till counts too: the recorder gives each row
    // the key it goes out with.
    const QList<SyncWriteOperation> writes = pro.recorder->writes();
    const QList<SyncWriteOperation> expected{{"Stocks", "create", "1",
                                              Json{{"local_id", "1"},
                                                   {"item", "i1"},
                                                   {"type", "In"},
                                                   {"qty", 24},
                                                   {"stock", 24},
                                                   {"unit", "lusin"},
                                                   {"source_qty", 2},
                                                   {"conversion_factor", 12},
                                                   {"created_at", at},
                                                   {"note", "Opname"},
                                                   {"stock_card", "card-1"},
                                                   {"is_deleted", false}},
                                              std::nullopt},
                                             {"Stocks", "create", "2",
                                              Json{{"local_id", "2"},
                                                   {"item", "i1"},
                                                   {"type", "Out"},
                                                   {"qty", -4},
                                                   {"stock", 20},
                                                   {"unit", nullptr},
                                                   {"source_qty", -4},
                                                   {"conversion_factor", nullptr},
                                                   {"created_at", at},
                                                   {"note", nullptr},
                                                   {"stock_card", nullptr},
                                                   {"is_deleted", false}},
                                              std::nullopt}};
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(at.right(1), "Z");
}

TEST(StockRepositoryTest, ActiveBranchCountsItsRowsAndRowsWithoutABranch)
{
    StockLedger lite;
    lite.db.setBranch(QStringLiteral("b1"));
    // Visible to b1 are its own 5 and the 2 without a branch, which makes 7; the 100 of b2 must
    // stay out.
    lite.sql("INSERT INTO stocks (item, type, qty, stock, created_at, branch) VALUES "
             "('i1', 'In', 5, 5, 1, 'b1'), ('i1', 'In', 2, 2, 1, NULL), "
             "('i1', 'In', 100, 100, 1, 'b2')");
    EXPECT_EQ(lite.repository.itemBalancesAll().value(0).balance, 7);

    // -7 empties the visible balance exactly; had b2 been counted, the new row would show 100
    // instead of 0.
    lite.repository.adjust({.itemId = "i1", .qty = -7, .sourceQty = -7});
    // The three seeded rows take ids 1 to 3, so the adjustment is row 4, and it is stamped with
    // the active branch.
    EXPECT_EQ(rowTexts(lite.db.connection(), "SELECT branch, stock FROM stocks WHERE id = 4"),
              QStringList{"b1 0"});
    EXPECT_EQ(lite.repository.itemMovements("i1", 0).size(), 3);
}

TEST(StockRepositoryTest, CardsAreNumberedByTheDayCountIncludingDeletedAndEdgeSeconds)
{
    // Both ends belong to the day: dayStart and dayEnd count, one second outside does not. Two
    // earlier cards therefore give 003, and because a deleted card still counts, deleting one does
    // not free its number.
    const qint64 dayStart = DateX::startOfDay(DateX::fromUnix(kNoon));
    const qint64 dayEnd = DateX::endOfDay(DateX::fromUnix(kNoon));
    const struct
    {
        const char *name;
        QList<std::pair<qint64, bool>> earlier; // created_at, deleted
        const char *number;
    } cases[] = {
        {"first of the day", {{dayStart - 1, false}}, "SC-260310001"},
        {"deleted and edge seconds count",
         {{dayStart, true}, {dayEnd, false}, {dayStart - 1, false}, {dayEnd + 1, false}},
         "SC-260310003"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case keeps the day count and the recorded writes from carrying over.
        StockLedger pro(true);
        int n = 0;
        for (const auto &[createdAt, deleted] : c.earlier) {
            // The earlier cards all have the number 'x', so the new number can only come from
            // counting created_at values, not from reading previous numbers.
            pro.sql("INSERT INTO stock_cards (id, number, created_at, is_deleted) "
                    "VALUES (?, 'x', ?, ?)",
                    {QStringLiteral("old-%1").arg(++n), createdAt, deleted ? 1 : 0});
        }
        const QString id = pro.repository.createCard(QStringLiteral("Opname"));
        EXPECT_EQ(
            rowTexts(pro.db.connection(),
                     "SELECT number, title, created_at FROM stock_cards WHERE id = ?", {id}),
            QStringList{
                QStringLiteral("%1 Opname %2").arg(QString::fromLatin1(c.number)).arg(kNoon)});
        const QList<SyncWriteOperation> expected{
            {"StockCards", "create", id,
             Json{{"local_id", id},
                  {"number", c.number},
                  {"title", "Opname"},
                  {"created_at", SyncMappers::unixToIso(kNoon)},
                  {"is_deleted", false}},
             std::nullopt}};
        EXPECT_EQ(pro.recorder->writes(), expected);
    }
}

TEST(StockRepositoryTest, SummaryCountsEveryTrackedItemAndTakesNoMovementsAsZero)
{
    StockLedger lite;
    const struct
    {
        const char *item;
        qint64 balance;
    } items[] = {{"a", -3}, {"b", 0}, {"c", 5}, {"d", 6}};
    for (const auto &i : items) {
        lite.item(i.item, "p1");
        lite.stock(i.item, i.balance);
    }
    lite.stock("i1", 50, true); // deleted: i1 has no counted movement
    lite.item("off", "p1");
    // Untracked items stay out altogether: the 40 booked on this one shows in neither the summary
    // nor the list.
    lite.sql("UPDATE items SET stock_enabled = 0 WHERE id = 'off'");
    lite.stock("off", 40);

    // -3 + 0 + 5 + 6, plus 0 for i1, makes 8 over five items. Four of them (-3, 0, 5 and i1's 0)
    // count as low, so the limit of 5 is inclusive.
    EXPECT_EQ(lite.repository.summary(5), (StockSummary{8, 5, 4}));
    const QList<ItemBalance> all = lite.repository.itemBalancesAll();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all.last(), (ItemBalance{"i1", "i1", "Kopi", 0}));
    EXPECT_EQ(all.last().displayName(), "Kopi · i1");
}

TEST(StockRepositoryTest, LevelsNarrowTheBalanceListByTheirBounds)
{
    StockLedger lite; // i1 has no movements
    const struct
    {
        const char *item;
        qint64 balance;
    } items[] = {{"m2", -2}, {"z0", 0}, {"p1i", 1}, {"p7", 7}, {"p10", 10}, {"p11", 11}};
    for (const auto &i : items) {
        lite.item(i.item, "p1");
        lite.stock(i.item, i.balance);
    }
    const struct
    {
        const char *name;
        // Low holds 1 and 10 but neither 0 nor 11; a custom bound includes its own value, and an
        // absent one does not limit.
        StockFilter filter;
        // The order is by text, so p10 and p11 come before p1i and p7.
        QStringList listed;
    } cases[] = {
        {"all", {}, {"i1", "m2", "p10", "p11", "p1i", "p7", "z0"}},
        {"out, no movements included", {.level = StockLevel::Out}, {"i1", "m2", "z0"}},
        {"low lists 1 to 10", {.level = StockLevel::Low}, {"p10", "p1i", "p7"}},
        {"custom minimum only", {.level = StockLevel::Custom, .min = 10}, {"p10", "p11"}},
        {"custom maximum only", {.level = StockLevel::Custom, .max = 0}, {"i1", "m2", "z0"}},
        {"custom without bounds",
         {.level = StockLevel::Custom},
         {"i1", "m2", "p10", "p11", "p1i", "p7", "z0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StockBounds bounds = c.filter.bounds();
        // max is passed before min. Swapped, Low would ask for at least 10 and at most 1 and list
        // nothing.
        EXPECT_EQ(names(lite.repository.itemBalances(std::nullopt, bounds.max, bounds.min, 0, "")),
                  c.listed);
    }
}
