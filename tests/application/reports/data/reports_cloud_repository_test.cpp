/*
 * Tests the reports that ReportsCloudRepository builds from cloud rows, using a fake read API in
 * place of a server. The fixture's helpers fill a CloudRows store, and repository() installs a
 * responder that answers each list read from that store by collection and time window. The fake
 * also records the reads, so tests check both the computed figures and the filters, fields and
 * number of reads sent. An order has to be added before its lines, because a line takes its time
 * from the order. Periods depend on the fixed clock in force when they are built.
 */
#include "application/reports/data/reports_cloud_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/sync/sync_mappers.h"
#include "domain/reports/report_period.h"
#include "support/fake_cloud_read_api.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>

using Reports::CategoryLine;
using Reports::CustomerLine;
using Reports::DailyPoint;
using Reports::DeadStockLine;
using Reports::FinanceReport;
using Reports::HourBucket;
using Reports::OrderTypeSlice;
using Reports::PaymentSlice;
using Reports::ProductLine;
using Reports::SalesReport;
using Reports::StockReport;
using Reports::SupplierLine;
using Reports::WeekdayBucket;

namespace {

// Builds the moment in the machine's local time zone, which matches the startOfDay() values and
// the hour and weekday buckets expected below.
qint64 at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch();
}

QString iso(qint64 seconds)
{
    return SyncMappers::unixToIso(seconds);
}

// The first "_between" pair anywhere in a filter, as unix seconds.
std::optional<std::pair<qint64, qint64>> betweenOf(const Json &filter)
{
    // Depth-first search: a "_between" key ends it at once, otherwise each value is searched in
    // turn. The window can therefore sit at any depth, such as inside the two nested "_and" lists
    // of the Orders filter. A scalar falls through to nullopt.
    if (filter.is_object()) {
        for (auto it = filter.begin(); it != filter.end(); ++it) {
            if (it.key() == "_between")
                return std::pair{SyncMappers::isoToUnix(it.value()[0].get<QString>()),
                                 SyncMappers::isoToUnix(it.value()[1].get<QString>())};
            if (auto found = betweenOf(it.value()))
                return found;
        }
    } else if (filter.is_array()) {
        for (const Json &item : filter)
            if (auto found = betweenOf(item))
                return found;
    }
    return std::nullopt;
}

// Rows as the server keeps them; the responder plays the server's filter on the time window
// only, so the fixture holds just the rows that pass the other conditions.
struct CloudRows
{
    // Keeps the time beside the row because order lines and purchases carry no "created_at" of
    // their own in these fixtures.
    struct Timed
    {
        qint64 time;
        Json row;
    };
    QList<Timed> orders;
    QList<Timed> lines; // timed by their order
    // These need no separate time: answer() reads it back from the "created_at" text in the row.
    QList<Json> statements;
    QList<Json> items;
    QList<Json> stocks;
    QList<Timed> purchases;

    QList<Json> answer(const FakeCloudReadApi::Read &read) const
    {
        // With no "_between" in the filter the window is empty and all rows of the collection come
        // back, so a read without a time range sees the full history.
        const auto window = betweenOf(read.filter);
        const auto inWindow = [&window](const QList<Timed> &rows) {
            QList<Json> out;
            // Both ends are inclusive, as with the server's "_between": a row stamped exactly at
            // the start or end of the window is returned.
            for (const Timed &timed : rows)
                if (!window || (timed.time >= window->first && timed.time <= window->second))
                    out << timed.row;
            return out;
        };
        if (read.collection == "Orders")
            return inWindow(orders);
        if (read.collection == "OrderItems")
            return inWindow(lines);
        if (read.collection == "Purchase")
            return inWindow(purchases);
        if (read.collection == "Items")
            return items;
        if (read.collection == "Stocks")
            return stocks;
        if (read.collection == "AccountStatements") {
            QList<Json> out;
            for (const Json &row : statements) {
                const qint64 time = SyncMappers::isoToUnix(row["created_at"].get<QString>());
                if (!window || (time >= window->first && time <= window->second))
                    out << row;
            }
            return out;
        }
        // A collection without fixture rows reads as empty instead of failing.
        return {};
    }
};

Json product(const char *id, const char *name, const char *category)
{
    Json p{{"id", id}, {"name", name}};
    // A null category must become a JSON null, since a null char pointer cannot be turned into a
    // JSON string.
    p["category"] = category ? Json{{"name", category}} : Json();
    return p;
}

class ReportsCloudRepositoryTest : public ::testing::Test
{
protected:
    void order(const char *id, qint64 time, qint64 total, Json extra = Json::object())
    {
        // Defaults describe a plain walk-in sale: no discount, no customer, subtotal equal to
        // total, and no payment method or order type keys at all.
        Json row{{"id", id},
                 {"total", total},
                 {"subtotal", total},
                 {"created_at", iso(time)},
                 {"discount_amount", 0},
                 {"customer", nullptr}};
        // Keys in extra replace the defaults, so o1 below ends with subtotal 55000 against total
        // 50000 and a discount of 5000.
        row.update(extra);
        rows.orders << CloudRows::Timed{time, row};
        m_orderTimes.insert(QString::fromUtf8(id), time);
    }
    void line(const char *orderId, Json productRow, Json qty, qint64 subtotal, qint64 cost)
    {
        // The order must already have been added: for an unknown id the hash yields 0, which dates
        // the line to 1970 and drops it from the tested weeks.
        rows.lines << CloudRows::Timed{m_orderTimes.value(QString::fromUtf8(orderId)),
                                       Json{{"qty", qty},
                                            {"subtotal", subtotal},
                                            {"total_cost", cost},
                                            {"product", productRow}}};
    }

    // The local builder's sales fixture as the server returns it; the rows it never returns
    // (held, void, deleted, the deleted line) are left out. Two categories share the name
    // "Minuman", and one quantity comes as 1.5.
    void seedSales()
    {
        const Json kopi = product("p-kopi", "Kopi", "Minuman");
        const Json roti = product("p-roti", "Roti", nullptr);
        const Json air = product("p-air", "Air", "Minuman");
        const Json budi{{"id", "cu-budi"}, {"name", "Budi"}};
        order("o1", at(2025, 3, 1, 9, 15), 50000,
              {{"subtotal", 55000},
               {"customer", budi},
               {"payment_method", "cash"},
               {"order_type", "Takeaway"},
               {"discount_amount", 5000}});
        line("o1", kopi, 2, 40000, 16000);
        line("o1", roti, 1, 15000, 6000);
        // No payment method, no customer and an empty order type, but a dining table: the report
        // is expected to file it under "Lainnya", "Umum" and "DineIn" respectively.
        order("o2", at(2025, 3, 3, 23, 30), 30000,
              {{"dining_table", "meja-1"}, {"order_type", ""}});
        line("o2", kopi, 1.5, 20000, 8000);
        // Sold for nothing, so it counts in quantities but has no revenue to rank by.
        line("o2", air, 4, 0, 0);
        order("o3", at(2025, 3, 3, 10), 25000, {{"customer", budi}, {"payment_method", ""}});
        line("o3", roti, 1, 25000, 6000);
        // Falls before the seven days that start on 1 March, so it feeds only the figures of the
        // previous period.
        order("o7", at(2025, 2, 27, 12), 40000);
        line("o7", kopi, 1, 40000, 16000);
    }

    void seedStock()
    {
        const auto item = [this](const char *id, Json cost) {
            rows.items << Json{{"id", id}, {"name", id}, {"cost", cost}, {"product", nullptr}};
        };
        const auto move = [this](const char *item, qint64 qty) {
            rows.stocks << Json{{"qty", qty}, {"item", {{"id", item}}}};
        };
        // The quantities cover a negative balance, movements that cancel to zero, and 5 and 6 on
        // either side of the low stock limit. The costs cover a fraction (2000.5) and a number
        // sent as text ("1000").
        item("minus", 1000);
        move("minus", -3);
        item("zero", 500);
        move("zero", 2);
        move("zero", -2);
        item("five", 2000.5);
        move("five", 5);
        item("six", "1000");
        move("six", 6);
        item("never-moved", 9000);
        // A movement without an item must add nothing; if it were counted, the item count and
        // possibly the stock value would change.
        rows.stocks << Json{{"qty", 50}, {"item", nullptr}};
    }

    ReportsCloudRepository repository(std::optional<QString> branch = std::nullopt,
                                      bool includeCosts = true)
    {
        // The responder looks at rows when a read happens, not when it is installed, so rows added
        // later are still served. It ignores the branch and the requested fields, which is why
        // tests check those on the recorded reads.
        api.onAnyList([this](const FakeCloudReadApi::Read &read) { return rows.answer(read); });
        return ReportsCloudRepository(api, std::move(branch), includeCosts);
    }

    CloudRows rows;
    FakeCloudReadApi api;
    // Must stay declared above week: members are initialised in declaration order, and the period
    // is worked out from this clock. Noon on 7 March gives the days 1 to 7 March.
    ScopedFixedClock clock{at(2025, 3, 7, 12)};
    const ReportPeriod week = ReportPeriod::of(ReportPreset::Last7);

private:
    QHash<QString, qint64> m_orderTimes;
};

} // namespace

TEST_F(ReportsCloudRepositoryTest, SalesReportMatchesTheLocalFiguresFromSixPlainReads)
{
    seedSales();
    const SalesReport report = repository().salesReport(week);

    // Locally qty is 9 and Kopi 3: here 1.5 counts as 2.
    EXPECT_EQ(report.summary,
              (Reports::SalesSummary{
                  .netto = 105000, .discount = 5000, .count = 3, .cogs = 36000, .qty = 10}));
    // Comes from o7 alone: 40000 less a cost of 16000, one unit sold.
    EXPECT_EQ(report.previous,
              (Reports::SalesSummary{.netto = 40000, .count = 1, .cogs = 16000, .qty = 1}));
    // Days without sales keep a point with zeros, so the trend always has seven entries for this
    // week.
    ASSERT_EQ(report.trend.size(), 7);
    EXPECT_EQ(report.trend[0], (DailyPoint{QDate(2025, 3, 1).startOfDay(), 50000, 1}));
    EXPECT_EQ(report.trend[2], (DailyPoint{QDate(2025, 3, 3).startOfDay(), 55000, 2}));
    EXPECT_EQ(report.trend[6], (DailyPoint{QDate(2025, 3, 7).startOfDay(), 0, 0}));
    // A missing payment method (o2) and an empty one (o3) share one slice: 30000 + 25000 = 55000.
    EXPECT_EQ(report.payments, (QList<PaymentSlice>{{"Lainnya", 55000, 2}, {"cash", 50000, 1}}));
    EXPECT_EQ(report.orderTypes,
              (QList<OrderTypeSlice>{
                  {"Takeaway", 50000, 1}, {"DineIn", 30000, 1}, {"Lainnya", 25000, 1}}));
    // Air and Kopi tie on 4: their order is free.
    ASSERT_EQ(report.topProducts.size(), 3);
    EXPECT_TRUE(report.topProducts.contains(ProductLine{"Air", 4, 0}));
    EXPECT_TRUE(report.topProducts.contains(ProductLine{"Kopi", 4, 60000}));
    EXPECT_EQ(report.topProducts[2], (ProductLine{"Roti", 2, 40000}));
    // Air is left out here because its revenue is 0, although it ties for first place by quantity.
    EXPECT_EQ(report.topProductsByRevenue,
              (QList<ProductLine>{{"Kopi", 4, 60000}, {"Roti", 2, 40000}}));
    // The two "Minuman" products merge into one line: Kopi 4 plus Air 4 gives 8. Roti has no
    // category and gets the placeholder name.
    EXPECT_EQ(report.categories,
              (QList<CategoryLine>{{"Minuman", 8, 60000}, {"(Tanpa kategori)", 2, 40000}}));
    EXPECT_EQ(report.hours, (QList<HourBucket>{{9, 50000}, {10, 25000}, {23, 30000}}));
    // Weekdays count from Monday as 1: 3 March is a Monday with o2 and o3, 1 March a Saturday with
    // o1.
    EXPECT_EQ(report.weekdays, (QList<WeekdayBucket>{{1, 55000}, {6, 50000}}));
    EXPECT_EQ(report.topCustomers, (QList<CustomerLine>{{"Budi", 2, 75000}, {"Umum", 1, 30000}}));

    // The period, the previous period and the remaining breakdowns need no sorting or paging by
    // the server: rows arrive whole and are aggregated by the repository.
    const QList<FakeCloudReadApi::Read> reads = api.lists();
    QStringList collections;
    for (const FakeCloudReadApi::Read &read : reads) {
        collections << read.collection;
        EXPECT_EQ(read.limit, -1);
        EXPECT_TRUE(read.sort.isEmpty());
        EXPECT_EQ(read.offset, 0);
    }
    EXPECT_EQ(collections, (QStringList{"Orders", "OrderItems", "Orders", "OrderItems", "Orders",
                                        "OrderItems"}));
    // Both bounds included, sent as UTC texts.
    EXPECT_EQ(reads[0].filter,
              Json::parse(QStringLiteral(R"({"_and":[{"_and":[{"is_deleted":{"_neq":true}},)"
                                         R"({"status":{"_eq":"Completed"}},)"
                                         R"({"created_at":{"_between":["%1","%2"]}}]}]})")
                              .arg(iso(week.from), iso(week.to))
                              .toStdString()));
    // Lines are restricted through their parent order's status. The dump is compact, so the
    // searched text must contain no spaces.
    EXPECT_EQ(reads[1].filter.dump().find("\"orders\":{\"status\":{\"_eq\":\"Completed\"}}")
                  != std::string::npos,
              true);
}

TEST_F(ReportsCloudRepositoryTest, AllCustomersHasNoLimitAndSortsByTotal)
{
    for (int i = 0; i < 10; ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        order(id.constData(), at(2025, 3, 5, 9), 1000 * (i + 1),
              {{"customer", {{"id", id.constData()}, {"name", ""}}}});
    }
    order("walk-in", at(2025, 3, 5, 10), 500);
    // Grouping goes by customer id, not name: this order joins c9, 10000 + 700 = 10700, even
    // though one row holds an object and the other only the id.
    order("walk-in-2", at(2025, 3, 5, 11), 700, {{"customer", "c9"}}); // a bare id
    const QList<CustomerLine> all = repository().topCustomersAll(week);
    // Ten customers plus one group for the order without a customer. All show as "Umum", yet they
    // stay separate lines.
    ASSERT_EQ(all.size(), 11);
    EXPECT_EQ(all.first(), (CustomerLine{"Umum", 2, 10700})); // c9, its name read from no text
    EXPECT_EQ(all.last(), (CustomerLine{"Umum", 1, 500}));
    EXPECT_EQ(repository().salesReport(week).topCustomers.size(), 8);
}

TEST_F(ReportsCloudRepositoryTest, StockRoundsCostPerItemAndSkipsItemsWithoutMovements)
{
    seedStock();
    const StockReport report = repository().stockReport(week);
    // Negative stock lowers the value: 5 x 2001 + 6 x 1000 - 3 x 1000 = 13005.
    EXPECT_EQ(report.stockValue, 13005); // locally 13.002: 2000.5 becomes 2001 before x 5
    EXPECT_EQ(report.itemCount, 4);
    // The items at -3, 0 and 5 count as low, the one at 6 does not.
    EXPECT_EQ(report.lowStock, 3);
    // Only items with stock left and no sale are listed, largest quantity first. "-" stands in for
    // the missing product name.
    EXPECT_EQ(report.deadStock, (QList<DeadStockLine>{{"-", "six", 6}, {"-", "five", 5}}));
}

TEST_F(ReportsCloudRepositoryTest, SoldItemIsNotDeadStock)
{
    seedStock();
    order("o", at(2025, 3, 6), 1);
    line("o", Json(), 1, 1, 0);
    // line() has no item parameter, so the link is added to the row just appended. The sale on 6
    // March lies inside the week and takes "six" off the list.
    rows.lines.last().row["item"] = Json{{"id", "six"}};
    EXPECT_EQ(repository().stockReport(week).deadStock, (QList<DeadStockLine>{{"-", "five", 5}}));
    const QList<FakeCloudReadApi::Read> reads = api.lists();
    ASSERT_EQ(reads.size(), 3);
    // The fake does not apply these conditions, so the filter text itself has to show that deleted
    // lines and lines without an item are excluded.
    const std::string sold = reads[2].filter.dump();
    EXPECT_NE(sold.find(R"({"is_deleted":{"_neq":true}})"), std::string::npos);
    EXPECT_NE(sold.find(R"({"item":{"_nnull":true}})"), std::string::npos);
}

TEST_F(ReportsCloudRepositoryTest, FinanceCountsStatementsWithAnAccountEvenEmpty)
{
    const auto statement = [this](const char *account, qint64 amount, const char *entity,
                                  qint64 time) {
        rows.statements << Json{{"account", account},
                                {"amount", amount},
                                {"entity", entity},
                                {"created_at", iso(time)}};
    };
    // The local fixture as returned: the server drops the deleted row and the one without an
    // account; the one with an empty account stays.
    statement("kas", 10000, "Manual", at(2025, 3, 9, 10));
    statement("kas-toko", 500000, "Manual", at(2025, 3, 10, 9));
    statement("kas-toko", 150000, "Manual", at(2025, 3, 10, 9, 5));
    statement("kas-toko", -20000, "Manual", at(2025, 3, 10, 9, 10));
    statement("kas-toko", -50000, "Transfer", at(2025, 3, 10, 9, 15));
    statement("bca", 50000, "Transfer", at(2025, 3, 10, 9, 15));
    statement("", 66000, "Orders", at(2025, 3, 10, 11));
    order("sale", at(2025, 3, 10, 8), 30000);
    line("sale", product("p-kopi", "Kopi", nullptr), 1, 30000, 12000);

    // Overrides the fixture's clock for this test; the period is built after it, so Today means 10
    // March and not 7 March.
    ScopedFixedClock later(at(2025, 3, 10, 10));
    // Cash in is 500000 + 150000 + 50000 + 66000, including a row stamped 11:00, after the fixed
    // time of 10:00. Cash out is 20000 + 50000, but the transfer is not a manual expense. The
    // balance also takes in the 10000 of the day before: 10000 + 766000 - 70000 = 706000.
    EXPECT_EQ(repository().financeReport(ReportPeriod::of(ReportPreset::Today)),
              (FinanceReport{.cashIn = 766000,
                             .cashOut = 70000,
                             .manualExpense = 20000,
                             .grossProfit = 18000,
                             .totalCashBank = 706000}));
    for (const FakeCloudReadApi::Read &read : api.lists()) {
        if (read.collection == "AccountStatements") {
            EXPECT_NE(read.filter.dump().find(R"({"account":{"_nnull":true}})"), std::string::npos);
        }
    }
}

TEST_F(ReportsCloudRepositoryTest, PurchasesBySupplierLargestFirstAtMostEight)
{
    for (int i = 0; i < 9; ++i) {
        const QByteArray supplier = "S" + QByteArray::number(i);
        rows.purchases << CloudRows::Timed{
            at(2025, 3, 5),
            Json{{"supplier_name", supplier.constData()}, {"total", 100 * (i + 1)}}};
    }
    // No supplier name, and a total sent as text that must still be added as 50.
    rows.purchases << CloudRows::Timed{at(2025, 3, 5), Json{{"total", "50"}}};
    const Reports::PurchaseReport report = repository().purchaseReport(week);
    // Total and count cover all ten purchases, 4500 + 50, although the supplier list is cut to
    // eight: S0 with 100 and the unnamed one with 50 fall off the end.
    EXPECT_EQ(report.total, 4550);
    EXPECT_EQ(report.count, 10);
    ASSERT_EQ(report.bySupplier.size(), 8);
    EXPECT_EQ(report.bySupplier.first(), (SupplierLine{"S8", 1, 900}));
    EXPECT_EQ(report.bySupplier.last(), (SupplierLine{"S1", 1, 200}));
}

TEST_F(ReportsCloudRepositoryTest, BranchClauseOnlyOnOrdersStocksAndOrderLines)
{
    seedSales();
    seedStock();
    ReportsCloudRepository branch = repository(QStringLiteral("b-1"));
    (void)branch.salesReport(week);
    (void)branch.stockReport(week);
    (void)branch.financeReport(week);
    (void)branch.purchaseReport(week);
    // Orders and stock rows hold the branch directly, while an order line reaches it through its
    // order. The clause is expected last in the outer "_and".
    const Json orderClause = Json{{"branch", {{"_eq", "b-1"}}}};
    const Json lineClause = Json{{"orders", {{"branch", {{"_eq", "b-1"}}}}}};
    QSet<QString> seen;
    for (const FakeCloudReadApi::Read &read : api.lists()) {
        SCOPED_TRACE(read.collection.toStdString());
        seen.insert(read.collection);
        const Json &clauses = read.filter["_and"];
        if (read.collection == "Orders" || read.collection == "Stocks") {
            EXPECT_EQ(clauses.back(), orderClause);
        } else if (read.collection == "OrderItems") {
            EXPECT_EQ(clauses.back(), lineClause);
        } else {
            EXPECT_EQ(read.filter.dump().find("branch"), std::string::npos);
        }
    }
    // Makes sure the loop really met all six collections; otherwise a report that skipped a read
    // would pass unnoticed.
    EXPECT_EQ(seen, (QSet<QString>{"Orders", "OrderItems", "Stocks", "Items", "AccountStatements",
                                   "Purchase"}));
}

TEST_F(ReportsCloudRepositoryTest, WithoutCostsNoCostFieldIsRequestedAndCountsStay)
{
    seedSales();
    seedStock();
    const SalesReport owner = repository().salesReport(week);
    const StockReport ownerStock = repository().stockReport(week);
    // The fake keeps adding to one list of reads, so this count marks where the reads without
    // costs begin.
    const qsizetype ownerReads = api.lists().size();

    ReportsCloudRepository kasir = repository(QStringLiteral("b-1"), false);
    const SalesReport sales = kasir.salesReport(week);
    const StockReport stock = kasir.stockReport(week);
    // The search for "cost" also catches "total_cost".
    for (const FakeCloudReadApi::Read &read : api.lists().mid(ownerReads))
        EXPECT_FALSE(read.fields.contains(QStringLiteral("cost"))) << read.fields.toStdString();

    // The fixture rows still hold costs, so the zeros show that the repository leaves them out
    // itself. Profit then equals net sales, and the margin is 100 percent.
    EXPECT_EQ(sales.summary.cogs, 0);
    EXPECT_EQ(sales.summary.grossProfit(), sales.summary.netto);
    EXPECT_DOUBLE_EQ(sales.summary.marginPct(), 100.0);
    EXPECT_EQ(sales.summary.netto, owner.summary.netto);
    EXPECT_EQ(sales.summary.qty, owner.summary.qty);
    EXPECT_EQ(stock.stockValue, 0);
    EXPECT_EQ(stock.itemCount, ownerStock.itemCount);
    EXPECT_EQ(stock.lowStock, ownerStock.lowStock);
    EXPECT_EQ(stock.deadStock, ownerStock.deadStock);
}

TEST_F(ReportsCloudRepositoryTest, AFailedReadReachesTheCaller)
{
    api.onAnyList([](const FakeCloudReadApi::Read &) -> QList<Json> {
        throw HttpException(500, QStringLiteral("Server error"));
    });
    ReportsCloudRepository failing(api, std::nullopt, true);
    EXPECT_THROW((void)failing.salesReport(week), HttpException);
    // The first failing read ends the report: no retry and no further reads follow.
    EXPECT_EQ(api.lists().size(), 1);
}
