#include "data/local/daos/sales_report_dao.h"

#include "order_seed.h"
#include "support/test_database.h"
#include "support/tz_guard.h"

#include <gtest/gtest.h>

namespace {

// 2024-03-01 00:00:00 UTC, a Friday.
constexpr qint64 kDay = 1709251200;
constexpr qint64 kFrom = kDay - 86400;
constexpr qint64 kTo = kDay + 2 * 86400;

void seedLine(DatabaseConnection &db, const char *id, const char *order, const char *product,
              qint64 qty, qint64 subtotal, std::optional<qint64> totalCost = {},
              bool isDeleted = false)
{
    db.execute(QStringLiteral("INSERT INTO order_items (id, orders, product, qty, subtotal, "
                              "total_cost, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {QString::fromUtf8(id), QString::fromUtf8(order), seedText(product), qty, subtotal,
                totalCost, isDeleted});
}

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
    TestDatabase db;
    SalesReportDao dao{db};
};

} // namespace

TEST_F(SalesReportDaoTest, SummaryAddsCompletedLiveOrdersAndTheirLiveLines)
{
    DatabaseConnection &c = db.connection();
    seedOrder(
        c,
        {.id = "o1", .createdAt = kFrom, .total = 1000, .subtotal = 1200, .discountAmount = 200});
    seedLine(c, "l1", "o1", "p", 2, 1200, 600);
    seedLine(c, "l1-gone", "o1", "p", 5, 5000, 999, true);
    seedOrder(c, {.id = "o2", .createdAt = kTo, .total = 500, .subtotal = 500});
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
    EXPECT_EQ(dao.salesSummary(0, 10), SalesSummary{});
}

TEST_F(SalesReportDaoTest, TimeBucketsFollowTheLocalZone)
{
    DatabaseConnection &c = db.connection();
    seedOrder(c, {.id = "early", .createdAt = kDay + 2 * 3600, .total = 100});    // 02:00 UTC
    seedOrder(c, {.id = "evening", .createdAt = kDay + 20 * 3600, .total = 300}); // 20:00 UTC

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
        const TzGuard tz(z.zone);
        EXPECT_EQ(dao.salesTrend(kFrom, kTo), z.days);
        EXPECT_EQ(dao.salesByWeekday(kFrom, kTo), z.weekdays);
        EXPECT_EQ(dao.salesByHour(kFrom, kTo), z.hours);
    }
}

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
    seedLine(c, "5", "o1", "lost-product", 3, 1500);
    seedLine(c, "6", "o2", "lost-product", 1, 500);
    seedLine(c, "7", "o1", "returned", 2, 2000);
    seedLine(c, "8", "o2", "returned", -2, -2000);
    seedLine(c, "9", "o2", "minus", -1, -500);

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
