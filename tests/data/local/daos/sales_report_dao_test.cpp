/*
 * Checks the sales report queries against a fresh database filled by hand for each test. The
 * smaller tests seed a few orders and lines whose sums can be worked out on paper, and add
 * deleted, voided or dangling rows that must drop out or fall under a fallback label. One test
 * reads the query plan instead of the results. The last one seeds random sales and compares the
 * slot and ranking queries with slower readings kept here as a reference, under several time
 * zones.
 */
#include "data/local/daos/sales_report_dao.h"

#include "order_seed.h"
#include "support/test_database.h"
#include "support/tz_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// 2024-03-01 00:00:00 UTC, a Friday.
constexpr qint64 kDay = 1709251200;
// The range runs from 2024-02-29 to 2024-03-03, both at 00:00 UTC, so an order near kDay stays
// inside it when a local zone moves it to the day before or after.
constexpr qint64 kFrom = kDay - 86400;
constexpr qint64 kTo = kDay + 2 * 86400;

// A null product stands for a line sold without one, and totalCost may be left empty for a line
// whose cost is unknown.
void seedLine(DatabaseConnection &db, const char *id, const char *order, const char *product,
              qint64 qty, qint64 subtotal, std::optional<qint64> totalCost = {},
              bool isDeleted = false)
{
    db.execute(QStringLiteral("INSERT INTO order_items (id, orders, product, qty, subtotal, "
                              "total_cost, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {QString::fromUtf8(id), QString::fromUtf8(order), seedText(product), qty, subtotal,
                totalCost, isDeleted});
}

// The category is written as given and need not exist, which lets a test point a product at a
// category that is gone.
void seedProduct(DatabaseConnection &db, const char *id, const char *name,
                 const char *category = nullptr, bool isDeleted = false)
{
    db.execute(QStringLiteral("INSERT INTO products (id, name, category, is_deleted) "
                              "VALUES (?, ?, ?, ?)"),
               {QString::fromUtf8(id), QString::fromUtf8(name), seedText(category), isDeleted});
}

class SalesReportDaoTest : public ::testing::Test
{
protected:
    // Has to be declared before dao, which is constructed from it; members are initialised in
    // declaration order. GoogleTest makes a new fixture object for each test, so no rows carry
    // over.
    TestDatabase db;
    SalesReportDao dao{db};
};

} // namespace

// Two orders count: o1 exactly on kFrom and o2 exactly on kTo, as both ends belong to the range.
// That gives netto 1000 + 500, bruto 1200 + 500 and quantity 2 + 1. The order one second past kTo,
// the void, held and deleted ones, and the deleted line of o1 add nothing.
TEST_F(SalesReportDaoTest, SummaryAddsCompletedLiveOrdersAndTheirLiveLines)
{
    DatabaseConnection &c = db.connection();
    seedOrder(
        c,
        {.id = "o1", .createdAt = kFrom, .total = 1000, .subtotal = 1200, .discountAmount = 200});
    seedLine(c, "l1", "o1", "p", 2, 1200, 600);
    seedLine(c, "l1-gone", "o1", "p", 5, 5000, 999, true);
    seedOrder(c, {.id = "o2", .createdAt = kTo, .total = 500, .subtotal = 500});
    // No cost is given here, so the line adds its quantity but nothing to cogs, which stays at the
    // 600 of l1.
    seedLine(c, "l2", "o2", "p", 1, 500);
    seedOrder(c, {.id = "void", .status = "Void", .createdAt = kDay, .total = 70, .subtotal = 70});
    seedLine(c, "lv", "void", "p", 7, 70, 70);
    seedOrder(c, {.id = "held", .status = "Saved", .createdAt = kDay, .total = 80});
    seedOrder(c, {.id = "gone", .createdAt = kDay, .total = 90, .isDeleted = true});
    seedOrder(c, {.id = "after", .createdAt = kTo + 1, .total = 100});
    seedLine(c, "la", "after", "p", 9, 100, 50);

    EXPECT_EQ(dao.salesSummary(kFrom, kTo),
              (SalesSummary{
                  .netto = 1500, .bruto = 1700, .discount = 200, .cnt = 2, .cogs = 600, .qty = 3}));
    // A range without orders has to give zeros rather than fail on the empty sums.
    EXPECT_EQ(dao.salesSummary(0, 10), SalesSummary{});
}

// The same two orders must move between days, weekdays and hours as the process time zone changes,
// since the buckets are cut in local time.
TEST_F(SalesReportDaoTest, TimeBucketsFollowTheLocalZone)
{
    DatabaseConnection &c = db.connection();
    seedOrder(c, {.id = "early", .createdAt = kDay + 2 * 3600, .total = 100});    // 02:00 UTC
    seedOrder(c, {.id = "evening", .createdAt = kDay + 20 * 3600, .total = 300}); // 20:00 UTC

    // POSIX zone strings count westward, so "WIB-7" is seven hours ahead of UTC and "EST5" five
    // behind. The evening order at 20:00 UTC on Friday thus falls at 03:00 on Saturday, weekday 6,
    // in WIB, and the early one at 02:00 UTC falls at 21:00 on Thursday, weekday 4, in EST.
    const struct
    {
        const char *zone;
        QList<SalesDayRow> days;
        QList<SalesWeekdayRow> weekdays;
        QList<SalesHourRow> hours;
    } cases[] = {
        {"UTC0", {{"2024-03-01", 400, 2}}, {{5, 400, 2}}, {{2, 100, 1}, {20, 300, 1}}},
        {"WIB-7",
         {{"2024-03-01", 100, 1}, {"2024-03-02", 300, 1}},
         {{5, 100, 1}, {6, 300, 1}},
         {{3, 300, 1}, {9, 100, 1}}},
        {"EST5",
         {{"2024-02-29", 100, 1}, {"2024-03-01", 300, 1}},
         {{4, 100, 1}, {5, 300, 1}},
         {{15, 300, 1}, {21, 100, 1}}},
    };
    for (const auto &z : cases) {
        SCOPED_TRACE(z.zone);
        // Lives for one pass of the loop, so the three queries below run under this zone and the
        // next case sets its own.
        const TzGuard tz(z.zone);
        EXPECT_EQ(dao.salesTrend(kFrom, kTo), z.days);
        EXPECT_EQ(dao.salesByWeekday(kFrom, kTo), z.weekdays);
        EXPECT_EQ(dao.salesByHour(kFrom, kTo), z.hours);
    }
}

// Groups are formed by id and labelled afterwards, which is why "(Tanpa kategori)" appears twice:
// once for products with no category or no product row, and once for the category id that does not
// exist.
TEST_F(SalesReportDaoTest, ProductAndCategoryGroupsNameTheMissingRows)
{
    DatabaseConnection &c = db.connection();
    c.execute(QStringLiteral("INSERT INTO categories (id, name) VALUES ('drinks', 'Minuman')"));
    seedProduct(c, "tea", "Teh", "drinks");
    seedProduct(c, "coffee", "Kopi", "drinks");
    seedProduct(c, "bread", "Roti");
    seedProduct(c, "cake", "Kue", "gone-category");
    seedProduct(c, "returned", "Retur");
    seedProduct(c, "minus", "Minus");
    seedOrder(c, {.id = "o1", .createdAt = kDay, .total = 1});
    seedOrder(c, {.id = "o2", .createdAt = kDay, .total = 1});
    seedLine(c, "1", "o1", "tea", 5, 5000);
    seedLine(c, "2", "o1", "coffee", 2, 6000);
    seedLine(c, "3", "o1", "bread", 3, 3000);
    seedLine(c, "4", "o1", "cake", 1, 4000);
    // Two orders sell this product, which has no row in products. Its lines still add up as one
    // entry, 3 + 1 units and 1500 + 500, under the label "(tanpa nama)".
    seedLine(c, "5", "o1", "lost-product", 3, 1500);
    seedLine(c, "6", "o2", "lost-product", 1, 500);
    // Sold and returned in equal parts, this product nets to zero, and the next one is below zero.
    // Both are left out of the two top lists, yet they still count in the category sums.
    seedLine(c, "7", "o1", "returned", 2, 2000);
    seedLine(c, "8", "o2", "returned", -2, -2000);
    seedLine(c, "9", "o2", "minus", -1, -500);

    // Drinks come to 5000 + 6000. The first unnamed group is bread 3000, the lost product 2000,
    // the return 0 and minus -500, which makes 4500 with 3 + 4 + 0 - 1 = 6 units.
    EXPECT_EQ(dao.salesByCategory(kFrom, kTo),
              (QList<CategorySalesRow>{{"Minuman", 11000, 7},
                                       {"(Tanpa kategori)", 4500, 6},
                                       {"(Tanpa kategori)", 4000, 1}}));
    EXPECT_EQ(dao.topProducts(kFrom, kTo, 10), (QList<ProductSalesRow>{{"Teh", 5, 5000},
                                                                       {"(tanpa nama)", 4, 2000},
                                                                       {"Roti", 3, 3000},
                                                                       {"Kopi", 2, 6000},
                                                                       {"Kue", 1, 4000}}));
    EXPECT_EQ(dao.topProducts(kFrom, kTo, 2).size(), 2);
    EXPECT_EQ(dao.topProductsByRevenue(kFrom, kTo),
              (QList<ProductSalesRow>{{"Kopi", 2, 6000},
                                      {"Teh", 5, 5000},
                                      {"Kue", 1, 4000},
                                      {"Roti", 3, 3000},
                                      {"(tanpa nama)", 4, 2000}}));
}

// A month's sales hold thousands of products: they are ranked first, and only the rows that
// made the list have their names read.
TEST_F(SalesReportDaoTest, TopProductsReadNamesOfTheRankedRowsOnly)
{
    // SQLite describes its steps in the detail column of EXPLAIN QUERY PLAN. The test depends on
    // the wording and order of those steps, so a change to the query's alias p or to its sorting
    // can break it while the results stay right.
    QStringList plan;
    for (const ResultRow &row : db.connection().select(QStringLiteral("EXPLAIN QUERY PLAN ")
                                                           + SalesReportDao::topProductsQuery(),
                                                       {kFrom, kTo, 8}))
        plan << row.value(QStringLiteral("detail")).toText();
    const QString text = plan.join(QLatin1Char('\n'));
    // Gives the index of the first step with that beginning, or -1. The cast on the last return
    // keeps both returns the same type, which the deduced return type of a lambda requires.
    const auto firstStep = [&plan](const QString &start) {
        for (qsizetype i = 0; i < plan.size(); ++i)
            if (plan[i].startsWith(start))
                return i;
        return qsizetype(-1);
    };
    const qsizetype names = firstStep(QStringLiteral("SEARCH p "));
    const qsizetype ranking = firstStep(QStringLiteral("USE TEMP B-TREE FOR ORDER BY"));
    // Both steps must be present before they are compared: a missing ranking step would be -1 and
    // would pass the "less than" check below on its own.
    ASSERT_GE(names, 0) << text.toStdString();
    ASSERT_GE(ranking, 0) << text.toStdString();
    EXPECT_LT(ranking, names) << text.toStdString();
}

// Orders without a customer form one group, 300 + 400, and the order of a customer with no row
// forms another of 900. Both read "Umum" but are not merged, and the ranking by revenue places
// them apart from each other by their own sums.
TEST_F(SalesReportDaoTest, CustomerGroupsPutWalkInsAndMissingCustomersUnderUmum)
{
    DatabaseConnection &c = db.connection();
    seedCustomer(c, "ani", "Ani");
    seedCustomer(c, "budi", "Budi");
    seedOrder(c, {.id = "1", .createdAt = kDay, .total = 1000, .customer = "ani"});
    seedOrder(c, {.id = "2", .createdAt = kDay, .total = 500, .customer = "ani"});
    seedOrder(c, {.id = "3", .createdAt = kDay, .total = 2000, .customer = "budi"});
    seedOrder(c, {.id = "4", .createdAt = kDay, .total = 300});
    seedOrder(c, {.id = "5", .createdAt = kDay, .total = 400});
    seedOrder(c, {.id = "6", .createdAt = kDay, .total = 900, .customer = "lost"});

    const QList<CustomerSalesRow> all{
        {"Budi", 1, 2000}, {"Ani", 2, 1500}, {"Umum", 1, 900}, {"Umum", 2, 700}};
    EXPECT_EQ(dao.topCustomers(kFrom, kTo), all);
    EXPECT_EQ(dao.topCustomers(kFrom, kTo, 2), all.mid(0, 2));
}

// A missing type falls back on the table: orders 2 and 3 name no type but have a dining table, so
// they join order 1 under DineIn with 100 + 200 + 300. Orders 5 and 6 have neither and become
// "Lainnya" with 50 + 25. An empty string is treated like a missing value for type and payment
// method alike.
TEST_F(SalesReportDaoTest, BreakdownsFoldMissingLabels)
{
    DatabaseConnection &c = db.connection();
    seedOrder(c, {.id = "1",
                  .createdAt = kDay,
                  .total = 100,
                  .paymentMethod = "cash",
                  .orderType = "DineIn"});
    seedOrder(c, {.id = "2",
                  .createdAt = kDay,
                  .total = 200,
                  .paymentMethod = "cash",
                  .orderType = "",
                  .diningTable = "t1"});
    seedOrder(
        c,
        {.id = "3", .createdAt = kDay, .total = 300, .paymentMethod = "qris", .diningTable = "t2"});
    seedOrder(c, {.id = "4",
                  .createdAt = kDay,
                  .total = 1000,
                  .paymentMethod = "cash",
                  .orderType = "Takeaway"});
    seedOrder(c, {.id = "5", .createdAt = kDay, .total = 50});
    seedOrder(c, {.id = "6", .createdAt = kDay, .total = 25, .paymentMethod = "", .orderType = ""});

    EXPECT_EQ(
        dao.orderTypeBreakdown(kFrom, kTo),
        (QList<OrderTypeSalesRow>{{"Takeaway", 1000, 1}, {"DineIn", 600, 3}, {"Lainnya", 75, 2}}));
    EXPECT_EQ(dao.paymentBreakdown(kFrom, kTo),
              (QList<PaymentSalesRow>{{"cash", 1300, 3}, {"qris", 300, 1}, {"Lainnya", 75, 2}}));
}

// One of three products and one of three items are deleted, which leaves two of each beside the
// single customer.
TEST_F(SalesReportDaoTest, EntityCountsSkipDeletedRows)
{
    DatabaseConnection &c = db.connection();
    seedProduct(c, "p1", "A");
    seedProduct(c, "p2", "B");
    seedProduct(c, "p3", "C", nullptr, true);
    seedCustomer(c, "c1", "Ani");
    c.execute(QStringLiteral("INSERT INTO items (id, product, is_deleted) "
                             "VALUES ('i1', 'p1', 0), ('i2', 'p2', 0), ('i3', 'p3', 1)"));
    EXPECT_EQ(dao.entityCounts(), (EntityCounts{2, 1, 2}));
}

namespace {

// The order-by-order reading of the local slots, as the report read them before it grouped
// orders by quarter hour first.
QList<SalesSlotRow> slotsOrderByOrder(DatabaseConnection &c, qint64 from, qint64 to)
{
    // Formats each order's own timestamp in local time and groups by that text. It is slower than
    // working in quarters but has no special cases, which makes it the yardstick for salesBySlot.
    QList<SalesSlotRow> out;
    for (const ResultRow &row : c.select(
             QStringLiteral("SELECT strftime('%Y-%m-%d %H', created_at, 'unixepoch', 'localtime') "
                            "AS slot, COALESCE(SUM(total),0) AS netto, "
                            "COALESCE(SUM(discount_amount),0) AS discount, COUNT(*) AS cnt "
                            "FROM orders WHERE status = 'Completed' AND is_deleted = 0 "
                            "AND created_at BETWEEN ? AND ? GROUP BY slot ORDER BY slot"),
             {from, to})) {
        // A slot reads like "2024-03-10 05": the first ten characters are the day, and the text
        // from position 11 is the hour, here 5.
        const QString slot = row.value(QStringLiteral("slot")).toText();
        out << SalesSlotRow{slot.left(10), slot.mid(11).toInt(),
                            row.value(QStringLiteral("netto")).toInt(),
                            row.value(QStringLiteral("discount")).toInt(),
                            row.value(QStringLiteral("cnt")).toInt()};
    }
    return out;
}

// The rankings as the report made them from every product row: stable sorts over the rows in
// product id order, categories in the order their first product came.
ProductRanking rankingFromEveryProduct(const QList<ProductCategorySalesRow> &rows, int limit)
{
    ProductRanking out;
    QList<ProductSalesRow> byQty;
    QList<ProductSalesRow> byRevenue;
    QList<QString> categoryKeys;
    for (const ProductCategorySalesRow &row : rows) {
        // The totals take in every row, also those with zero or negative figures that neither
        // ranking accepts.
        out.qty += row.qty;
        out.cogs += row.cogs;
        if (row.qty > 0)
            byQty << ProductSalesRow{row.name, row.qty, row.revenue};
        if (row.revenue > 0)
            byRevenue << ProductSalesRow{row.name, row.qty, row.revenue};
        // The prefix keeps a category whose id is an empty string apart from no category at all,
        // because Qt treats a null and an empty QString as equal.
        const QString key = row.category ? QStringLiteral("c:") + *row.category : QString();
        qsizetype at = categoryKeys.indexOf(key);
        if (at < 0) {
            at = categoryKeys.size();
            categoryKeys << key;
            out.categories << CategorySalesRow{row.categoryName, 0, 0};
        }
        out.categories[at].qty += row.qty;
        out.categories[at].revenue += row.revenue;
    }
    // Sorts its own copy of the lines by the chosen figure, highest first, and then cuts it to the
    // limit. The sort must be stable: with equal figures the product that came first in id order
    // stays ahead, and that decides who makes the cut.
    const auto ranked = [limit](QList<ProductSalesRow> lines, qint64 ProductSalesRow::*figure) {
        std::stable_sort(lines.begin(), lines.end(),
                         [figure](const auto &a, const auto &b) { return a.*figure > b.*figure; });
        return lines.mid(0, limit);
    };
    out.byQty = ranked(byQty, &ProductSalesRow::qty);
    out.byRevenue = ranked(byRevenue, &ProductSalesRow::revenue);
    // Categories with equal revenue keep the order in which they were first met. Unlike the
    // product lists, this one is not cut to the limit.
    std::stable_sort(out.categories.begin(), out.categories.end(),
                     [](const auto &a, const auto &b) { return a.revenue > b.revenue; });
    return out;
}

} // namespace

// The queries under test must return exactly what the two helpers above compute, ties and their
// order included, so a change to a tie-break shows up here as well as a wrong sum.
TEST_F(SalesReportDaoTest, QuarterHourSlotsAndOneGroupingAgreeWithTheRowByRowReadings)
{
    // Random sales over the days of both daylight-saving changes of 2024 in New York, with held,
    // voided and deleted orders, deleted and free lines, returns, lines without a product or
    // whose product or category is gone, several branches and many equal figures.
    DatabaseConnection &c = db.connection();
    c.execute(QStringLiteral("INSERT INTO categories (id, name) VALUES ('c1', 'Minuman'), "
                             "('c2', 'Minuman'), ('c3', 'Makanan')"));
    // Indexed by product number. c1 and c2 carry the same name and have to stay separate groups.
    // Names repeat too, through p % 6: p0 and p6 are both "Produk 0", so merging products by name
    // would be caught.
    const char *categories[] = {"c1", "c2", "c3", nullptr, "c-gone", "c1", "c3", ""};
    for (int p = 0; p < 8; ++p) {
        const QByteArray id = "p" + QByteArray::number(p);
        const QByteArray name = "Produk " + QByteArray::number(p % 6);
        seedProduct(c, id.constData(), name.constData(), categories[p], p == 5);
    }
    // Three of the five entries are Completed, so most orders reach the reports while the rest
    // test the status filter.
    const char *statuses[] = {"Completed", "Completed", "Completed", "Void", "Saved"};
    const char *branches[] = {nullptr, "b1", "b2"};
    const qint64 spring = 1710028800; // 2024-03-10 00:00 UTC
    const qint64 autumn = 1730592000; // 2024-11-03 00:00 UTC
    // A fixed seed gives the same number sequence on each run, so a failure can be repeated.
    // Adding or moving a random() call changes the data that follows.
    std::mt19937 random(90);
    for (int o = 0; o < 900; ++o) {
        const QByteArray id = "o" + QByteArray::number(o);
        // Many orders right at a quarter hour, a local hour or a local midnight.
        const qint64 base = (o % 2 ? autumn : spring) - 2 * 86400 + qint64(random() % 5) * 86400;
        // Even orders fall around the spring change and odd ones around the autumn change, on one
        // of the five days from two before to two after. In about a third of the cases the time is
        // one of the day's 96 quarter hours, moved by -1, 0 or +1 second to hit both sides of the
        // boundary.
        const qint64 at = random() % 3 == 0
                              ? base + qint64(random() % 96) * 900 + qint64(random() % 3) - 1
                              : base + qint64(random() % 86400);
        seedOrder(c, {.id = id.constData(),
                      .status = statuses[random() % 5],
                      .createdAt = at,
                      .total = qint64(random() % 4) * 1000,
                      .branch = branches[random() % 3],
                      .discountAmount =
                          random() % 4 ? std::optional<qint64>(random() % 300) : std::nullopt,
                      .isDeleted = random() % 12 == 0});
        for (unsigned l = 0, lines = random() % 4; l < lines; ++l) {
            const unsigned pick = random() % 10; // 8 has no product row, 9 no product at all
            const QByteArray product = "p" + QByteArray::number(pick);
            const QByteArray lineId = id + "-" + QByteArray::number(l);
            // Quantities run from -1 to 3 and revenue from 0 to 1500 in steps of 500, so returns,
            // free lines and ties are common.
            seedLine(c, lineId.constData(), id.constData(),
                     pick == 9 ? nullptr : product.constData(), qint64(random() % 5) - 1,
                     qint64(random() % 4) * 500, qint64(random() % 3) * 100, random() % 9 == 0);
        }
    }
    // Pairs a second apart around 52:48 past the hour, where the last zone below turns its hour.
    for (int h = 0; h < 6; ++h) {
        // The last zone is 7 minutes 12 seconds ahead of UTC, so its hour turns 432 seconds before
        // the UTC hour, at 3600 - 432 = 3168. The two seconds share a UTC quarter but belong to
        // different local hours.
        for (const qint64 second : {3167, 3168}) {
            const QByteArray id = "edge" + QByteArray::number(h) + "-" + QByteArray::number(second);
            seedOrder(
                c,
                {.id = id.constData(), .createdAt = spring + h * 3600 + second, .total = 700 + h});
        }
    }

    // The first two ranges start at a local midnight and end one second before another. In New
    // York, 05:00 UTC is midnight at both ends, as the start lies before daylight saving begins
    // and the end after it is over. The NPT offset of 5:45 shifts the hours but still falls on a
    // quarter boundary.
    const struct
    {
        const char *zone;
        qint64 from;
        qint64 to;
    } cases[] = {
        {"EST5EDT,M3.2.0,M11.1.0", spring - 86400 + 5 * 3600, autumn + 86400 + 5 * 3600 - 1},
        {"WIB-7", spring - 7 * 3600, autumn + 2 * 86400 - 7 * 3600 - 1},
        {"NPT-5:45", spring - 86400, autumn + 86400},
        // Off the quarter hour: quarters that hold two local hours are read order by order.
        {"LMT-0:07:12", spring - 3 * 86400, autumn + 3 * 86400},
    };
    for (const auto &z : cases) {
        SCOPED_TRACE(z.zone);
        const TzGuard tz(z.zone);
        // Has to be read inside the guard's scope, as SQLite's 'localtime' follows the zone in
        // force when the query runs.
        const QList<SalesSlotRow> expected = slotsOrderByOrder(c, z.from, z.to);
        // Keeps the comparison from passing on empty or nearly empty lists.
        ASSERT_GT(expected.size(), 100);
        EXPECT_EQ(dao.salesBySlot(z.from, z.to), expected);
        // The smaller limit makes ties at the cut matter, while the larger one compares more of
        // the list. The reference starts from productSales, so this checks that the two queries
        // agree with each other.
        for (const int limit : {3, 8}) {
            SCOPED_TRACE(limit);
            EXPECT_EQ(dao.productRanking(z.from, z.to, limit),
                      rankingFromEveryProduct(dao.productSales(z.from, z.to), limit));
        }
    }
}
