/*
 * Runs the order read queries against a test database and compares the ids, rows and totals they
 * return. The fixture seeds nine orders before each test: three completed ones inside the time
 * window, and six that a time, a status or the deleted flag should keep out. Several tests add
 * rows of their own on top. Expected lists, sums and the final row count are all worked out from
 * these seeds, so a new seed in the fixture can change results in many tests at once.
 */
#include "data/local/daos/order_query_dao.h"

#include "order_seed.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// The bounds equal the creation times of "a" and "c", so an exclusive comparison at either end
// would lose a row. The seeds at 999 and 2001 lie one step outside.
constexpr qint64 kFrom = 1000;
constexpr qint64 kTo = 2000;

// Baseline filter that selects exactly "a", "b" and "c" of the fixture. Tests copy it and change
// one condition, so a differing result can be traced to that condition.
OrderListFilter completedIn(qint64 from = kFrom, qint64 to = kTo)
{
    return OrderListFilter{.from = from, .to = to, .statuses = {QStringLiteral("Completed")}};
}

class OrderQueryDaoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The three matching orders have different times and totals, which makes each sort order
        // distinct: by time a, b, c, and by total b (300), a (500), c (900).
        DatabaseConnection &c = db.connection();
        seedCustomer(c, "ani", "Ani Lestari");
        seedOrder(c, {.id = "a",
                      .createdAt = 1000,
                      .total = 500,
                      .customer = "ani",
                      .paymentMethod = "cash",
                      .orderType = "DineIn",
                      .branch = "b1"});
        seedOrder(c, {.id = "b",
                      .createdAt = 1500,
                      .total = 300,
                      .paymentMethod = "qris",
                      .orderType = "Takeaway",
                      .branch = "b2"});
        seedOrder(c, {.id = "c",
                      .createdAt = 2000,
                      .total = 900,
                      .paymentMethod = "cash",
                      .orderType = "Takeaway",
                      .branch = "b1"});
        // Each row from here on breaks a condition of the baseline filter. "gone" is completed and
        // inside the window, so only its deleted flag keeps it out.
        seedOrder(c, {.id = "late", .createdAt = 2001, .total = 100});
        seedOrder(c, {.id = "early", .createdAt = 999, .total = 100});
        seedOrder(c, {.id = "held", .status = "Saved", .createdAt = 1200, .total = 700});
        seedOrder(c, {.id = "voided", .status = "Void", .createdAt = 1300, .total = 50});
        seedOrder(c, {.id = "gone", .createdAt = 1400, .total = 800, .isDeleted = true});
        seedOrder(c, {.id = "incoming", .status = "Incoming", .createdAt = 1600, .total = 10});
    }

    // Must stay declared before dao: members are initialised in declaration order, and dao is
    // built from db.
    TestDatabase db;
    OrderQueryDao dao{db};
};

} // namespace

TEST_F(OrderQueryDaoTest, FilterSelectsStatusRangeAndOptionalConditions)
{
    // Applies a change to a fresh copy of the baseline filter, so one case cannot leak into the
    // next.
    const auto with = [](auto change) {
        OrderListFilter filter = completedIn();
        change(filter);
        return filter;
    };
    const struct
    {
        const char *name;
        OrderListFilter filter;
        // The branch is passed beside the filter, not in it. Both std::nullopt and an optional
        // holding an empty string must leave the branches unrestricted.
        std::optional<QString> branch;
        // Ids in the exact order expected. The padded " SO-b " finds a row only if the search text
        // is trimmed, and "SO-_" finds all three because the underscore stands for any one
        // character.
        QStringList ids;
    } cases[] = {
        {"completed, both range ends included", completedIn(), {}, {"c", "b", "a"}},
        {"empty status list matches nothing", with([](auto &f) { f.statuses.clear(); }), {}, {}},
        {"several statuses",
         with([](auto &f) {
             // Appends to "Completed", giving three statuses. Newest first, that is c (2000), b
             // (1500), voided (1300), held (1200), a (1000).
             f.statuses << "Saved"
                        << "Void";
         }),
         {},
         {"c", "b", "voided", "held", "a"}},
        {"payment method", with([](auto &f) { f.paymentMethod = "cash"; }), {}, {"c", "a"}},
        {"order type", with([](auto &f) { f.orderType = "Takeaway"; }), {}, {"c", "b"}},
        {"branch", completedIn(), QStringLiteral("b1"), {"c", "a"}},
        {"empty branch is no branch", completedIn(), QString(), {"c", "b", "a"}},
        {"number search", with([](auto &f) { f.search = " SO-b "; }), {}, {"b"}},
        {"customer search ignores ASCII case",
         with([](auto &f) { f.search = "lestari"; }),
         {},
         {"a"}},
        {"underscore is a wildcard", with([](auto &f) { f.search = "SO-_"; }), {}, {"c", "b", "a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The limit of 50 is above the nine seeded orders, so paging cannot hide a wrong match.
        EXPECT_EQ(fieldOf(dao.orderList(c.filter, OrderSort::NewestFirst, 50, 0, c.branch),
                          &OrderListRow::id),
                  c.ids);
    }
}

// A sort text that is not recognised exactly falls back to newest first instead of reaching the
// query. The lower-case "desc" case shows it: sorting by total would give c, a, b, but the
// fallback gives c, b, a.
TEST_F(OrderQueryDaoTest, SortsOnlyByWhitelistedTexts)
{
    const OrderListFilter filter = completedIn();
    const struct
    {
        QString sort;
        QStringList ids;
    } cases[] = {
        {OrderSort::NewestFirst, {"c", "b", "a"}},
        {OrderSort::OldestFirst, {"a", "b", "c"}},
        {OrderSort::TotalDesc, {"c", "a", "b"}},
        {OrderSort::TotalAsc, {"b", "a", "c"}},
        {QStringLiteral("orders.number DESC"), {"c", "b", "a"}},
        {QStringLiteral("orders.total desc"), {"c", "b", "a"}},
        {QStringLiteral("orders.total ASC"), {"b", "a", "c"}},
        {QStringLiteral("orders.total ASC; DROP TABLE orders"), {"c", "b", "a"}},
        {QStringLiteral("(SELECT 1/0)"), {"c", "b", "a"}},
        {QString(), {"c", "b", "a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sort.toStdString());
        EXPECT_EQ(fieldOf(dao.orderList(filter, c.sort, 50, 0), &OrderListRow::id), c.ids);
    }
    EXPECT_EQ(OrderQueryDao::sortClause(QStringLiteral("orders.total ASC; DROP TABLE orders")),
              QString(OrderSort::NewestFirst));
    // Counts every row, deleted ones included. Nine means that the table and all fixture orders
    // survived the sort texts above.
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM orders")).toInt(), 9);
}

TEST_F(OrderQueryDaoTest, PagesWithLimitAndOffset)
{
    EXPECT_EQ(
        fieldOf(dao.orderList(completedIn(), OrderSort::OldestFirst, 2, 0), &OrderListRow::id),
        (QStringList{"a", "b"}));
    // Two of the three matches are skipped, so the last page is shorter than its limit.
    EXPECT_EQ(
        fieldOf(dao.orderList(completedIn(), OrderSort::OldestFirst, 2, 2), &OrderListRow::id),
        (QStringList{"c"}));
}

TEST_F(OrderQueryDaoTest, PagesOfEqualTimesAndTotalsNeitherRepeatNorSkip)
{
    DatabaseConnection &c = db.connection();
    // Inserted out of id order, so rows returned in insertion order would fail the comparison
    // below.
    for (const char *id : {"t3", "t1", "t2"})
        seedOrder(c, {.id = id, .createdAt = 1700, .total = 250});
    // Equal bounds select a single instant, which works because both ends are inclusive and keeps
    // the fixture's own orders out.
    const OrderListFilter filter{.from = 1700, .to = 1700, .statuses = {"Completed"}};
    for (const QString &sort : {QString(OrderSort::NewestFirst), QString(OrderSort::TotalAsc)}) {
        QStringList seen;
        // Each page is a separate query for one row. Without a unique last sort key, SQL promises
        // no order among equal rows, and an id could show up twice while another is missed. Here
        // ties resolve by ascending id under both sorts.
        for (int offset = 0; offset < 3; ++offset)
            seen << fieldOf(dao.orderList(filter, sort, 1, offset), &OrderListRow::id);
        EXPECT_EQ(seen, (QStringList{"t1", "t2", "t3"})) << sort.toStdString();
    }
}

TEST_F(OrderQueryDaoTest, RowsCarryPaymentLabelAndCustomerName)
{
    DatabaseConnection &c = db.connection();
    // Only "cash" gets a label; "voucher" has no row in this table, which sets up the fallback
    // checked below.
    c.execute(QStringLiteral("INSERT INTO setting_payment_methods (name, label, type) "
                             "VALUES ('cash', 'Tunai', 'cash')"));
    // Names a customer that has no row. The order must still be listed, so the customer lookup may
    // not drop orders without a match.
    seedOrder(c, {.id = "orphan",
                  .createdAt = 1700,
                  .total = 40,
                  .customer = "lost",
                  .paymentMethod = "voucher"});

    const QList<OrderListRow> rows = dao.orderList(completedIn(), OrderSort::NewestFirst, 50, 0);
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(fieldOf(rows, &OrderListRow::id), (QStringList{"c", "orphan", "b", "a"}));
    EXPECT_EQ(rows[0].paymentLabel, QStringLiteral("Tunai"));
    // With no label configured, the stored method text itself is the label.
    EXPECT_EQ(rows[1].paymentLabel, QStringLiteral("voucher"));
    EXPECT_EQ(rows[1].customerName, std::nullopt);
    EXPECT_EQ(rows[3].customerName, QStringLiteral("Ani Lestari"));
    EXPECT_EQ(rows[3], (OrderListRow{.id = "a",
                                     .number = "SO-a",
                                     .total = 500,
                                     .status = "Completed",
                                     .createdAt = 1000,
                                     .orderType = "DineIn",
                                     .paymentMethod = "cash",
                                     .paymentLabel = "Tunai",
                                     .customerName = "Ani Lestari"}));

    // A missing customer row matches no name, only the empty search.
    OrderListFilter byName = completedIn();
    // "lost" is the customer id stored in the order, so this also shows that the search does not
    // look at that id.
    byName.search = QStringLiteral("lost");
    EXPECT_TRUE(dao.orderList(byName, OrderSort::NewestFirst, 50, 0).isEmpty());
}

TEST_F(OrderQueryDaoTest, SummaryCountsTheFilterAcrossBranches)
{
    // Count and sum of totals: 500 + 300 + 900 = 1700, over orders from both b1 and b2. With cash
    // only, "b" drops out and 1400 remains.
    EXPECT_EQ(dao.orderSummary(completedIn()), (OrderListSummary{3, 1700}));
    OrderListFilter cash = completedIn();
    cash.paymentMethod = QStringLiteral("cash");
    EXPECT_EQ(dao.orderSummary(cash), (OrderListSummary{2, 1400}));
    OrderListFilter none = completedIn();
    none.statuses.clear();
    // With no matching row the sum must come back as 0, not as a missing value.
    EXPECT_EQ(dao.orderSummary(none), (OrderListSummary{0, 0}));
}

TEST_F(OrderQueryDaoTest, OrdersByCustomerAreCompletedLiveAndNewestFirst)
{
    DatabaseConnection &c = db.connection();
    // Lies far beyond the window of the other tests; this lookup takes no time range. The rows at
    // 6000 would sort ahead of it if their status or deleted flag were ignored.
    seedOrder(c, {.id = "a2", .createdAt = 5000, .total = 1, .customer = "ani"});
    seedOrder(c, {.id = "a-held", .status = "Saved", .createdAt = 6000, .customer = "ani"});
    seedOrder(c, {.id = "a-void", .status = "Void", .createdAt = 6000, .customer = "ani"});
    seedOrder(c, {.id = "a-gone", .createdAt = 6000, .customer = "ani", .isDeleted = true});
    EXPECT_EQ(fieldOf(dao.ordersByCustomer(QStringLiteral("ani")), &OrderListRow::id),
              (QStringList{"a2", "a"}));
    EXPECT_TRUE(dao.ordersByCustomer(QStringLiteral("nobody")).isEmpty());
}
