/*
 * Tests the report repository on real SQL: rows are inserted into a test database, the clock is
 * fixed, and whole report structures are compared with figures worked out by hand. One test
 * instead fills a month with generated orders and compares the combined sales report with the
 * separate queries for each of its parts. The clock has to be fixed before a period is made from a
 * preset, since the expected windows depend on it. The last test covers the lifetime of the
 * repository inside a provider container.
 */
#include "application/reports/data/report_repository.h"

#include "application/core/database/database_providers.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/clock.h"
#include "data/local/daos/order_seed.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "application/reports/report_repository_provider.h"
#include "domain/reports/report_period.h"
#include "domain/reports/sales_trend.h"
#include "support/test_database.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using Reports::CategoryLine;
using Reports::CustomerLine;
using Reports::DailyPoint;
using Reports::DeadStockLine;
using Reports::FinanceReport;
using Reports::HourBucket;
using Reports::OrderTypeSlice;
using Reports::PaymentSlice;
using Reports::ProductLine;
using Reports::PurchaseReport;
using Reports::SalesReport;
using Reports::StockReport;
using Reports::SupplierLine;
using Reports::WeekdayBucket;

namespace {

// Local (Jakarta) unix time.
qint64 at(int y, int m, int d, int h = 0, int min = 0)
{
    // Without an explicit zone QDateTime takes the local time of the process, so the expected
    // hours and days hold when that is Jakarta time.
    return QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch();
}

QDateTime midnight(int y, int m, int d)
{
    // The first valid moment of the local day, which is the date a trend point carries.
    return QDate(y, m, d).startOfDay();
}

class ReportRepositoryTest : public ::testing::Test
{
protected:
    void product(const char *id, const char *name, const char *category = nullptr)
    {
        db.connection().execute(
            QStringLiteral("INSERT INTO products (id, name, category) VALUES (?, ?, ?)"),
            {QString::fromUtf8(id), QString::fromUtf8(name), seedText(category)});
    }

    // The running number makes each line id unique, for example "o1-1" and then "o1-2", even when
    // an order holds the same product twice. The product needs no row of its own, which some tests
    // rely on.
    void line(const char *order, const char *product, qint64 qty, qint64 subtotal,
              qint64 totalCost = 0, bool deleted = false)
    {
        db.connection().execute(
            QStringLiteral("INSERT INTO order_items (id, orders, product, qty, subtotal, "
                           "total_cost, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("%1-%2").arg(QString::fromUtf8(order)).arg(++m_lines),
             QString::fromUtf8(order), QString::fromUtf8(product), qty, subtotal, totalCost,
             deleted});
    }

    // The sign of the amount sets the type: negative rows are stored as "Credit", zero and
    // positive ones as "Debit". The amount keeps its sign in the table.
    void statement(const char *account, qint64 amount, const char *entity, qint64 createdAt,
                   bool deleted = false)
    {
        const QString id = QStringLiteral("s%1").arg(++m_statements);
        db.connection().execute(
            QStringLiteral("INSERT INTO account_statements (id, number, type, account, amount, "
                           "created_at, entity, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, id, QString::fromLatin1(amount < 0 ? "Credit" : "Debit"), seedText(account),
             amount, createdAt, QString::fromUtf8(entity), deleted});
    }

    // Every item points to the product "p-barang", which no test inserts. That is why the stock
    // reports show "-" as the product name, with the item id as the item name.
    void item(const char *id, std::optional<double> cost, bool tracked = true)
    {
        db.connection().execute(
            QStringLiteral("INSERT INTO items (id, product, name, cost, stock_enabled) "
                           "VALUES (?, 'p-barang', ?, ?, ?)"),
            {QString::fromUtf8(id), QString::fromUtf8(id), cost ? SqlValue(*cost) : SqlValue(),
             tracked});
    }

    // The running balance is stored as 0 in each row, so a correct stock figure can come only from
    // summing the quantities. The date, 1 February, lies before the windows of the stock tests,
    // which makes items still in stock count as dead stock.
    void move(const char *item, qint64 qty, const char *branch = nullptr)
    {
        db.connection().execute(
            QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, branch) "
                           "VALUES (?, ?, ?, 0, ?, ?)"),
            {QString::fromUtf8(item), QString::fromLatin1(qty < 0 ? "Out" : "In"), qty,
             at(2025, 2, 1), seedText(branch)});
    }

    void purchase(const char *id, const char *supplier, qint64 total, qint64 createdAt,
                  const char *status = "Completed")
    {
        db.connection().execute(
            QStringLiteral("INSERT INTO purchase (id, number, supplier_name, total, status, "
                           "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
            {QString::fromUtf8(id), QString::fromUtf8(id), QString::fromUtf8(supplier), total,
             QString::fromUtf8(status), createdAt});
    }

    // Three completed sales in the first week of March 2025, one the week before, and orders
    // that never count.
    void seedSales()
    {
        DatabaseConnection &c = db.connection();
        c.execute(
            QStringLiteral("INSERT INTO categories (id, name) VALUES ('c-minum', 'Minuman')"));
        product("p-kopi", "Kopi", "c-minum");
        product("p-roti", "Roti");
        product("p-air", "Air", "c-minum");
        seedCustomer(c, "cu-budi", "Budi");

        // The total is the subtotal of 55000 less the discount of 5000. The two lines add up to
        // the subtotal, so product revenue is counted before the order's discount.
        seedOrder(c, {.id = "o1",
                      .createdAt = at(2025, 3, 1, 9, 15),
                      .total = 50000,
                      .subtotal = 55000,
                      .customer = "cu-budi",
                      .paymentMethod = "cash",
                      .orderType = "Takeaway",
                      .discountAmount = 5000});
        line("o1", "p-kopi", 2, 40000, 16000);
        line("o1", "p-roti", 1, 15000, 6000);
        // This order names a table but no order type, payment method or customer, to exercise the
        // fallbacks for each. Its lines bring 20000 against a total of 30000, so order totals and
        // line revenue cannot be confused.
        seedOrder(c, {.id = "o2",
                      .createdAt = at(2025, 3, 3, 23, 30),
                      .total = 30000,
                      .subtotal = 30000,
                      .diningTable = "meja-1"});
        line("o2", "p-kopi", 1, 20000, 8000);
        // Four units at no charge: they count in quantities but add no revenue.
        line("o2", "p-air", 4, 0);
        seedOrder(c, {.id = "o3",
                      .createdAt = at(2025, 3, 3, 10),
                      .total = 25000,
                      .subtotal = 25000,
                      .customer = "cu-budi",
                      .paymentMethod = ""});
        line("o3", "p-roti", 1, 25000, 6000);
        // A deleted line inside an order that does count. Its large quantity and cost would show
        // up at once in the product figures and the cost of goods.
        line("o3", "p-kopi", 5, 100000, 40000, /*deleted=*/true);

        // The next three orders are dated 2 March, inside the week, so status and deletion alone
        // keep them out. Counting one would put a value on a day whose trend point must be zero.
        seedOrder(c, {.id = "held", .status = "Saved", .createdAt = at(2025, 3, 2), .total = 7});
        line("held", "p-kopi", 7, 7);
        seedOrder(c, {.id = "void", .status = "Void", .createdAt = at(2025, 3, 2), .total = 8});
        line("void", "p-kopi", 8, 8);
        seedOrder(c, {.id = "gone", .createdAt = at(2025, 3, 2), .total = 9, .isDeleted = true});
        line("gone", "p-kopi", 9, 9);

        // Falls in the seven days before the main window and supplies the figures of the previous
        // period.
        seedOrder(c, {.id = "o7", .createdAt = at(2025, 2, 27, 12), .total = 40000});
        line("o7", "p-kopi", 1, 40000, 16000);
    }

    // Must stay above the repository: members are initialised in order of declaration, and the
    // data access objects are built from this database.
    TestDatabase db;
    ReportRepository repository{std::make_shared<SalesReportDao>(db),
                                std::make_shared<StatementDao>(db), std::make_shared<StockDao>(db),
                                std::make_shared<PurchaseDao>(db)};

private:
    int m_lines = 0;
    int m_statements = 0;
};

} // namespace

TEST_F(ReportRepositoryTest, SalesReportOfSevenDays)
{
    seedSales();
    // Noon on 7 March makes the last seven days run from 1 to 7 March, and the previous period
    // from 22 to 28 February.
    ScopedFixedClock clock(at(2025, 3, 7, 12));
    const SalesReport report = repository.salesReport(ReportPeriod::of(ReportPreset::Last7));

    // Net sales are 50000 + 30000 + 25000. The cost is 16000 + 6000 + 8000 + 6000 = 36000, and the
    // quantity 2 + 1 + 1 + 4 + 1 = 9, free units included.
    EXPECT_EQ(report.summary,
              (Reports::SalesSummary{
                  .netto = 105000, .discount = 5000, .count = 3, .cogs = 36000, .qty = 9}));
    EXPECT_EQ(report.summary.aov(), 35000);
    // (105000 - 36000) / 105000 is about 65.71 percent, hence the tolerance.
    EXPECT_NEAR(report.summary.marginPct(), 65.7, 0.05);
    EXPECT_EQ(report.previous,
              (Reports::SalesSummary{.netto = 40000, .count = 1, .cogs = 16000, .qty = 1}));

    EXPECT_FALSE(report.trendMonthly);
    ASSERT_EQ(report.trend.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Index 0 is 1 March with one order; index 2 is 3 March, where 30000 and 25000 add up to
        // 55000 from two orders. The other days must still be present with zeros.
        const qint64 netto = i == 0 ? 50000 : i == 2 ? 55000 : 0;
        const qint64 count = i == 0 ? 1 : i == 2 ? 2 : 0;
        EXPECT_EQ(report.trend[i], (DailyPoint{midnight(2025, 3, 1 + i), netto, count}));
    }

    // The order without a payment method and the one with an empty text share a single slice,
    // "Lainnya": 30000 + 25000 from two orders.
    EXPECT_EQ(report.payments, (QList<PaymentSlice>{{"Lainnya", 55000, 2}, {"cash", 50000, 1}}));
    // An order with a table but no type counts as "DineIn"; with neither it goes to "Lainnya".
    EXPECT_EQ(report.orderTypes,
              (QList<OrderTypeSlice>{
                  {"Takeaway", 50000, 1}, {"DineIn", 30000, 1}, {"Lainnya", 25000, 1}}));
    // Ranked by quantity, the free product comes first with 4 units. In the ranking by revenue
    // below it is left out, as it earned nothing.
    EXPECT_EQ(report.topProducts,
              (QList<ProductLine>{{"Air", 4, 0}, {"Kopi", 3, 60000}, {"Roti", 2, 40000}}));
    EXPECT_EQ(report.topProductsByRevenue,
              (QList<ProductLine>{{"Kopi", 3, 60000}, {"Roti", 2, 40000}}));
    // Minuman joins Kopi and Air: 3 + 4 units, with the whole revenue from Kopi. Roti has no
    // category and gets a line of its own.
    EXPECT_EQ(report.categories,
              (QList<CategoryLine>{{"Minuman", 7, 60000}, {"(Tanpa kategori)", 2, 40000}}));
    // Hours without sales have no bucket, unlike the days of the trend. The same holds for
    // weekdays, where 1 is Monday, 3 March, and 6 is Saturday, 1 March.
    EXPECT_EQ(report.hours, (QList<HourBucket>{{9, 50000}, {10, 25000}, {23, 30000}}));
    EXPECT_EQ(report.weekdays, (QList<WeekdayBucket>{{1, 55000}, {6, 50000}}));
    // Budi's two orders give 50000 + 25000; the order without a customer is listed as "Umum".
    EXPECT_EQ(report.topCustomers, (QList<CustomerLine>{{"Budi", 2, 75000}, {"Umum", 1, 30000}}));
    EXPECT_EQ(repository.topCustomersAll(ReportPeriod::of(ReportPreset::Last7)),
              report.topCustomers);
}

TEST_F(ReportRepositoryTest, SalesReportAgreesWithTheSingleAggregates)
{
    // A varied month: two categories of one name, a product whose category is gone, a line of
    // an unknown product, free lines, orders at every hour and a few that never count.
    DatabaseConnection &c = db.connection();
    // The first two categories share a name but not an id. Grouping by name would merge them, and
    // the count of five category lines at the end of the test would fail.
    c.execute(QStringLiteral("INSERT INTO categories (id, name) VALUES ('c1', 'Minuman'), "
                             "('c2', 'Minuman'), ('c3', 'Makanan')"));
    // The two arrays are matched by index: p3 has no category, and p4 names one that has no row.
    const char *products[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6"};
    const char *categories[] = {"c1", "c2", "c3", nullptr, "c-gone", "c1", "c3"};
    for (int p = 0; p < 7; ++p) {
        const QByteArray name = "Produk " + QByteArray::number(p);
        product(products[p], name.constData(), categories[p]);
    }
    const char *methods[] = {"cash", "qris", "", nullptr, "transfer"};
    const char *types[] = {"Takeaway", nullptr, "", "Delivery"};
    // The constant seed repeats the same draws on every run of a build, so a failure can be
    // reproduced.
    std::mt19937 random(51);
    for (int o = 0; o < 120; ++o) {
        // Kept in a variable because the seed and the lines below use the pointer into its text.
        const QByteArray id = "o" + QByteArray::number(o);
        const int status = int(random() % 10);
        // About one order in ten is void and one in ten only saved; the rest are completed. The
        // time can be any second of the 31 days of March, so all hours and both ends of the month
        // can occur. Saved orders are given no table.
        OrderSeed seed{.id = id.constData(),
                       .status = status == 0   ? "Void"
                                 : status == 1 ? "Saved"
                                               : "Completed",
                       .createdAt = at(2025, 3, 1) + qint64(random() % (31 * 86400)),
                       .total = 1000 + qint64(random() % 90000),
                       .subtotal = 0,
                       .paymentMethod = methods[random() % 5],
                       .orderType = types[random() % 4],
                       .diningTable = random() % 3 == 0 && status != 1 ? "meja" : nullptr,
                       .discountAmount = qint64(random() % 500),
                       .isDeleted = random() % 15 == 0};
        seedOrder(c, seed);
        for (unsigned l = 0, lines = 1 + random() % 4; l < lines; ++l) {
            const unsigned pick = random() % 8; // 7 is a product without a row
            const QByteArray productId = pick < 7 ? QByteArray(products[pick]) : "p-lost";
            // About one line in six is free and one in ten is deleted; other subtotals range from
            // 500 to 20499.
            line(id.constData(), productId.constData(), 1 + qint64(random() % 5),
                 random() % 6 == 0 ? 0 : 500 + qint64(random() % 20000), qint64(random() % 900),
                 random() % 10 == 0);
        }
    }
    ScopedFixedClock clock(at(2025, 3, 31, 12));
    const ReportPeriod period = ReportPeriod::of(ReportPreset::ThisMonth);
    const qint64 from = period.from;
    const qint64 to = period.to;
    const SalesReport report = repository.salesReport(period);
    const SalesReportDao dao(db);

    // Both windows are checked, so an error in the bounds of the previous period cannot hide
    // behind a correct current one.
    EXPECT_EQ(report.summary, repository.summary(from, to));
    EXPECT_EQ(report.previous, repository.summary(period.previousFrom(), period.previousTo()));
    // The query gives its rows by day, and buildTrend turns them into the points for the window.
    // The report must agree with that result in dates as well as in amounts.
    QHash<QString, Reports::DayTotals> byDay;
    for (const SalesDayRow &row : dao.salesTrend(from, to))
        byDay.insert(row.day, {row.netto, row.cnt});
    EXPECT_EQ(report.trend, Reports::buildTrend(byDay, from, to).points);
    // From here on each list is rebuilt from its own query. Comparing QLists also compares the
    // order, so a report with the right figures in another ranking fails.
    QList<PaymentSlice> payments;
    for (const PaymentSalesRow &row : dao.paymentBreakdown(from, to))
        payments << PaymentSlice{row.method, row.total, row.cnt};
    EXPECT_EQ(report.payments, payments);
    QList<OrderTypeSlice> orderTypes;
    for (const OrderTypeSalesRow &row : dao.orderTypeBreakdown(from, to))
        orderTypes << OrderTypeSlice{row.orderType, row.total, row.cnt};
    EXPECT_EQ(report.orderTypes, orderTypes);
    const auto productLines = [](const QList<ProductSalesRow> &rows) {
        QList<ProductLine> out;
        for (const ProductSalesRow &row : rows)
            out << ProductLine{row.name, row.qty, row.revenue};
        return out;
    };
    EXPECT_EQ(report.topProducts, productLines(dao.topProducts(from, to, 8)));
    EXPECT_EQ(report.topProductsByRevenue, productLines(dao.topProductsByRevenue(from, to)));
    QList<CategoryLine> categoryLines;
    for (const CategorySalesRow &row : dao.salesByCategory(from, to))
        categoryLines << CategoryLine{row.name, row.qty, row.revenue};
    EXPECT_EQ(report.categories, categoryLines);
    QList<HourBucket> hours;
    for (const SalesHourRow &row : dao.salesByHour(from, to))
        hours << HourBucket{row.hour, row.netto};
    EXPECT_EQ(report.hours, hours);
    QList<WeekdayBucket> weekdays;
    for (const SalesWeekdayRow &row : dao.salesByWeekday(from, to))
        weekdays << WeekdayBucket{row.wd, row.netto};
    EXPECT_EQ(report.weekdays, weekdays);
    EXPECT_EQ(report.categories.size(), 5); // Minuman twice, Makanan, two without a category
}

TEST_F(ReportRepositoryTest, OrderLateOnTheLastDayCountsInItsLocalHour)
{
    seedSales();
    // On 3 March at 23:59 the window "today" ends one second before midnight Jakarta time.
    ScopedFixedClock clock(at(2025, 3, 3, 23, 59));
    const SalesReport report = repository.salesReport(ReportPeriod::of(ReportPreset::Today));
    EXPECT_EQ(report.summary.netto, 55000);
    // 23:30 in Jakarta is 16:30 UTC, so grouping by UTC would put this order in hour 16 instead of
    // 23.
    EXPECT_EQ(report.hours, (QList<HourBucket>{{10, 25000}, {23, 30000}}));
    EXPECT_EQ(report.weekdays, (QList<WeekdayBucket>{{1, 55000}}));
    EXPECT_EQ(report.trend, (QList<DailyPoint>{{midnight(2025, 3, 3), 55000, 2}}));
}

TEST_F(ReportRepositoryTest, LongWindowsFoldTheTrendIntoMonths)
{
    seedSales();
    ScopedFixedClock clock(at(2025, 3, 7, 12));
    // Here the points stand for months, each dated on its first day. January has no orders but
    // keeps a zero point, February holds the one order of 40000, and the series ends with the
    // current month.
    const SalesReport year = repository.salesReport(ReportPeriod::of(ReportPreset::ThisYear));
    EXPECT_TRUE(year.trendMonthly);
    EXPECT_EQ(year.trend, (QList<DailyPoint>{{midnight(2025, 1, 1), 0, 0},
                                             {midnight(2025, 2, 1), 40000, 1},
                                             {midnight(2025, 3, 1), 105000, 3}}));
}

TEST_F(ReportRepositoryTest, EmptyDatabaseGivesZerosAndAZeroPointPerDay)
{
    ScopedFixedClock clock(at(2025, 3, 7, 12));
    const ReportPeriod period = ReportPeriod::of(ReportPreset::Last7);
    // Apart from the seven zero points the expected report keeps its default values: without rows,
    // sums must come out as 0 and breakdowns as empty lists.
    SalesReport expected;
    for (int day = 1; day <= 7; ++day)
        expected.trend << DailyPoint{midnight(2025, 3, day), 0, 0};
    EXPECT_EQ(repository.salesReport(period), expected);
    EXPECT_EQ(repository.financeReport(period), FinanceReport{});
    EXPECT_EQ(repository.stockReport(period), StockReport{});
    EXPECT_EQ(repository.purchaseReport(period), PurchaseReport{});
}

TEST_F(ReportRepositoryTest, FinanceReportOfToday)
{
    // The account Kas held 10.000 from the day before; on the day "kas toko" opened with
    // 500.000, took 150.000, spent 20.000 by hand and moved 50.000 to the bank.
    statement("kas", 10000, "Manual", at(2025, 3, 9, 10));
    statement("kas-toko", 500000, "Manual", at(2025, 3, 10, 9));
    statement("kas-toko", 150000, "Manual", at(2025, 3, 10, 9, 5));
    statement("kas-toko", -20000, "Manual", at(2025, 3, 10, 9, 10));
    statement("kas-toko", -50000, "Transfer", at(2025, 3, 10, 9, 15));
    statement("bca", 50000, "Transfer", at(2025, 3, 10, 9, 15));
    // Neither a deleted row nor one without an account moves the accounts.
    statement("kas-toko", -99000, "Manual", at(2025, 3, 10, 11), /*deleted=*/true);
    statement(nullptr, 77000, "Orders", at(2025, 3, 10, 11));
    statement("", 66000, "Orders", at(2025, 3, 10, 11));
    // The product has no row in this test, yet the line's cost still counts: gross profit is 30000
    // - 12000 = 18000. The sale itself adds nothing to the cash figures, which follow the account
    // statements.
    seedOrder(db.connection(), {.id = "sale", .createdAt = at(2025, 3, 10, 8), .total = 30000});
    line("sale", "p-kopi", 1, 30000, 12000);

    ScopedFixedClock clock(at(2025, 3, 10, 10));
    // Cash in is 500000 + 150000 + 50000 and cash out 20000 + 50000, so a transfer counts on both
    // sides but is not a manual expense. The balance also includes the 10000 from the day before:
    // 10000 + 700000 - 70000 = 640000.
    EXPECT_EQ(repository.financeReport(ReportPeriod::of(ReportPreset::Today)),
              (FinanceReport{.cashIn = 700000,
                             .cashOut = 70000,
                             .manualExpense = 20000,
                             .grossProfit = 18000,
                             .totalCashBank = 640000}));
}

TEST_F(ReportRepositoryTest, StockReportSumsRealValuesAndTruncatesOnce)
{
    item("minus", 1000);
    move("minus", -3);
    item("zero", 500);
    move("zero", 2);
    move("zero", -2);
    item("five", 2000.5);
    move("five", 5);
    item("six", 1000);
    move("six", 6);
    item("never-moved", 9000);
    item("untracked", 1000, /*tracked=*/false);
    move("untracked", 50);

    ScopedFixedClock clock(at(2025, 3, 7, 12));
    const StockReport report = repository.stockReport(ReportPeriod::of(ReportPreset::Last7));
    // The items give -3000 + 0 + 10002.5 + 6000 = 13002.5, cut to 13002. Negative stock lowers the
    // value instead of being ignored.
    EXPECT_EQ(report.stockValue, 13002);
    // Four tracked items have movements. The item that never moved and the untracked one are not
    // counted.
    EXPECT_EQ(report.itemCount, 4);
    // The balances -3, 0 and 5 are low and 6 is not, which places the limit between five and six.
    EXPECT_EQ(report.lowStock, 3);
    // Dead stock lists positive balances only, largest first, so the items at -3 and 0 do not
    // appear.
    EXPECT_EQ(report.deadStock, (QList<DeadStockLine>{{"-", "six", 6}, {"-", "five", 5}}));
}

TEST_F(ReportRepositoryTest, LocalReportsCountEveryBranchButStockFollowsTheStockBranch)
{
    seedOrder(db.connection(),
              {.id = "a", .createdAt = at(2025, 3, 7, 9), .total = 1000, .branch = "branch-a"});
    seedOrder(db.connection(),
              {.id = "b", .createdAt = at(2025, 3, 7, 9), .total = 2000, .branch = "branch-b"});
    statement("kas-a", 100, "Manual", at(2025, 3, 7, 9));
    statement("kas-b", 200, "Manual", at(2025, 3, 7, 9));
    purchase("po-a", "Sumber", 300, at(2025, 3, 7, 9));
    item("kopi", 10);
    move("kopi", 4, "branch-a");
    move("kopi", 3, "branch-b");
    // A movement without a branch. It counts together with the selected branch: 4 + 1 = 5 units,
    // worth 50 at a cost of 10, while the 3 units of the other branch stay out.
    move("kopi", 1);
    db.setBranch(QStringLiteral("branch-a"));

    ScopedFixedClock clock(at(2025, 3, 7, 12));
    const ReportPeriod today = ReportPeriod::of(ReportPreset::Today);
    // The orders of both branches are summed, 1000 + 2000, although one branch is selected; the
    // statements give 100 + 200 in the same way.
    EXPECT_EQ(repository.summary(today.from, today.to).netto, 3000);
    EXPECT_EQ(repository.financeReport(today).cashIn, 300);
    EXPECT_EQ(repository.purchaseReport(today).total, 300);
    const StockReport stock = repository.stockReport(today);
    EXPECT_EQ(stock.stockValue, 50);
    EXPECT_EQ(stock.deadStock, (QList<DeadStockLine>{{"-", "kopi", 5}}));
}

TEST_F(ReportRepositoryTest, PurchaseReportOfCompletedPurchasesAndEightSuppliers)
{
    purchase("po-1", "Sumber Makmur", 60001, at(2025, 3, 2, 9));
    purchase("po-2", "Toko Jaya", 40000, at(2025, 3, 6, 9));
    purchase("po-void", "Toko Jaya", 5000, at(2025, 3, 6, 9), "Void");
    purchase("po-old", "Toko Jaya", 7000, at(2025, 2, 20, 9));
    ScopedFixedClock clock(at(2025, 3, 7, 12));
    const ReportPeriod period = ReportPeriod::of(ReportPreset::Last7);
    // The void purchase and the one of 20 February are missing from both the total and the
    // supplier lines: 60001 + 40000 = 100001 from two purchases.
    EXPECT_EQ(
        repository.purchaseReport(period),
        (PurchaseReport{.total = 100001,
                        .count = 2,
                        .bySupplier = {{"Sumber Makmur", 1, 60001}, {"Toko Jaya", 1, 40000}}}));

    for (int i = 0; i < 10; ++i) {
        const QByteArray id = "po-many-" + QByteArray::number(i);
        const QByteArray supplier = "Pemasok " + QByteArray::number(i);
        purchase(id.constData(), supplier.constData(), 1000 + i, at(2025, 3, 5, 9));
    }
    const PurchaseReport many = repository.purchaseReport(period);
    // The count covers all twelve purchases, while the supplier list stops at eight. After the two
    // large suppliers come the ones with 1009 down to 1004, so "Pemasok 4" is last.
    EXPECT_EQ(many.count, 12);
    ASSERT_EQ(many.bySupplier.size(), 8);
    EXPECT_EQ(many.bySupplier.last(), (SupplierLine{"Pemasok 4", 1, 1004}));
}

TEST(ReportRepositoryProviderTest, KeptAliveAndRebuiltWithItsDataAccess)
{
    TestDatabase db;
    ProviderContainer container;
    container.overrideWithValue(salesReportDaoProvider, std::make_shared<SalesReportDao>(db));
    container.overrideWithValue(statementDaoProvider, std::make_shared<StatementDao>(db));
    container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(db));
    container.overrideWithValue(purchaseDaoProvider, std::make_shared<PurchaseDao>(db));

    // Nothing listens to the provider here, so getting the same object from the second read shows
    // that it is kept without a listener.
    const std::shared_ptr<ReportRepository> first = container.read(reportRepositoryProvider);
    EXPECT_EQ(container.read(reportRepositoryProvider), first);
    container.invalidate(stockDaoProvider);
    // Holding the first repository keeps its address from being reused, so a different pointer
    // really means a new object.
    EXPECT_NE(container.read(reportRepositoryProvider), first);
}
