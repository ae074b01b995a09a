/*
 * Checks the figures a dashboard loads, once from a local database and once from cloud reads,
 * against values worked out by hand. A test seeds the rows it needs, pins the clock, calls load
 * for a week or a month and compares the result. The local fixture inserts SQL rows; the cloud
 * fixture scripts a fake read API. Both hold the same three March 2025 sales, so the two sources
 * have to agree on them. The clock has to be pinned before load, because the ranges end on the
 * current day.
 */
#include "application/home/data/dashboard_repository.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/daos/order_seed.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_mappers.h"
#include "application/reports/data/report_repository.h"
#include "support/fake_cloud_read_api.h"
#include "support/test_database.h"
#include "support/tz_guard.h"

#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using Home::DailyPoint;
using Home::LowStockItem;
using Home::PaymentSlice;
using Home::ProductSales;

namespace {

// Reads the wall time in the process's time zone, so the resulting instant depends on the zone in
// force when it is called. Seeds and clock have to be built under the same zone.
qint64 at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch();
}

QString iso(qint64 seconds)
{
    return SyncMappers::unixToIso(seconds);
}

// Every point of a trend is the midnight of the day after the one before.
void expectCalendarDays(const QList<DailyPoint> &trend, const QDate &first, int days)
{
    // A failed ASSERT leaves only this helper, before the loop can index past a short list; the
    // calling test carries on.
    ASSERT_EQ(trend.size(), days);
    for (int i = 0; i < days; ++i) {
        SCOPED_TRACE(i);
        // addDays steps over dates, not blocks of 24 hours, so the expected midnights stay right
        // when a day lasts 23 or 25 hours.
        EXPECT_EQ(trend[i].date, first.addDays(i).startOfDay());
    }
}

// Local fixture: its helpers insert single rows straight into the tables, so a test can also store
// rows that load has to ignore, such as deleted ones or lines whose product doesn't exist.
class DashboardRepositoryTest : public ::testing::Test
{
protected:
    void product(const char *id, const char *name)
    {
        db.connection().execute(QStringLiteral("INSERT INTO products (id, name) VALUES (?, ?)"),
                                {QString::fromUtf8(id), QString::fromUtf8(name)});
    }

    // The id joins the order with a running number, "o1-1", "o1-2", so an order can hold the same
    // product twice without a key clash. The order row itself is not checked or created here.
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

    // The id doubles as the item's name, which is why the expected low-stock rows carry ids such
    // as "nol" in the name position.
    void item(const char *id, const char *product, bool tracked = true)
    {
        db.connection().execute(
            QStringLiteral(
                "INSERT INTO items (id, product, name, stock_enabled) VALUES (?, ?, ?, ?)"),
            {QString::fromUtf8(id), QString::fromUtf8(product), QString::fromUtf8(id), tracked});
    }

    // The sign of qty picks the type, and qty is stored signed. The stock column is 0 in each row,
    // so a level such as 5 can only come from adding up qty. The date, 1 February, lies before
    // both ranges under test: a stock level must not depend on the chosen range.
    void move(const char *item, qint64 qty, bool deleted = false)
    {
        db.connection().execute(
            QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, is_deleted) "
                           "VALUES (?, ?, ?, 0, ?, ?)"),
            {QString::fromUtf8(item), QString::fromLatin1(qty < 0 ? "Out" : "In"), qty,
             at(2025, 2, 1), deleted});
    }

    // The running number gives both id and number. Passing nullptr as the account makes a
    // statement that the cash and bank total is expected to leave out.
    void statement(const char *account, qint64 amount, bool deleted = false)
    {
        const QString id = QStringLiteral("s%1").arg(++m_statements);
        db.connection().execute(
            QStringLiteral("INSERT INTO account_statements (id, number, type, account, amount, "
                           "created_at, is_deleted) VALUES (?, ?, 'Debit', ?, ?, ?, ?)"),
            {id, id, seedText(account), amount, at(2025, 3, 1), deleted});
    }

    // Three completed sales in the first week of March 2025, one the week before, and orders
    // that never count.
    void seedSales()
    {
        DatabaseConnection &c = db.connection();
        product("p-kopi", "Kopi");
        product("p-roti", "Roti");
        product("p-air", "Air");
        // The lines add up to 55000 and the discount of 5000 brings the total to 50000. The
        // expected netto uses the total, not the sum of the lines.
        seedOrder(c, {.id = "o1",
                      .createdAt = at(2025, 3, 1, 9, 15),
                      .total = 50000,
                      .subtotal = 55000,
                      .paymentMethod = "cash",
                      .discountAmount = 5000});
        line("o1", "p-kopi", 2, 40000, 16000);
        line("o1", "p-roti", 1, 15000, 6000);
        // At 23:30 local time this sale sits close to midnight; it must still share 3 March with
        // o3, giving that day 30000 + 25000 = 55000. Its lines add up to only 20000, so netto
        // taken from lines would show.
        seedOrder(c, {.id = "o2", .createdAt = at(2025, 3, 3, 23, 30), .total = 30000});
        line("o2", "p-kopi", 1, 20000, 8000);
        line("o2", "p-air", 4, 0);
        seedOrder(
            c, {.id = "o3", .createdAt = at(2025, 3, 3, 10), .total = 25000, .paymentMethod = ""});
        line("o3", "p-roti", 1, 25000, 6000);
        // If this deleted line were counted, the week's qty would be 14 instead of 9 and its cogs
        // 76000 instead of 36000.
        line("o3", "p-kopi", 5, 100000, 40000, /*deleted=*/true);

        // Dated inside the week, so only its status can keep it out; the order after it is
        // likewise kept out only by its delete flag. Either one would raise the count above 3.
        seedOrder(c, {.id = "held", .status = "Saved", .createdAt = at(2025, 3, 2), .total = 7});
        line("held", "p-kopi", 7, 7);
        seedOrder(c, {.id = "gone", .createdAt = at(2025, 3, 2), .total = 9, .isDeleted = true});
        line("gone", "p-kopi", 9, 9);
        // Outside the week of 1 to 7 March but inside the month that starts on 6 February, so it
        // separates the two ranges.
        seedOrder(c, {.id = "o7", .createdAt = at(2025, 2, 27, 12), .total = 40000});
        line("o7", "p-kopi", 1, 40000, 16000);
    }

    // Members are built in declaration order: the database first, then the DAOs over it, then the
    // repository. The dashboard and the report repository share the same DAOs and so read the same
    // rows.
    TestDatabase db;
    std::shared_ptr<StatementDao> statements = std::make_shared<StatementDao>(db);
    std::shared_ptr<StockDao> stock = std::make_shared<StockDao>(db);
    std::shared_ptr<SalesReportDao> sales = std::make_shared<SalesReportDao>(db);
    DashboardRepository repository{
        sales, statements, stock,
        std::make_shared<ReportRepository>(sales, statements, stock,
                                           std::make_shared<PurchaseDao>(db))};

private:
    int m_lines = 0;
    int m_statements = 0;
};

} // namespace

TEST_F(DashboardRepositoryTest, WeekOfSalesFromTheLocalDatabase)
{
    seedSales();
    // A fourth product with no sales: it raises the product count to 4 but can't enter the top
    // list.
    product("p-barang", "Barang");
    // The items surround the low-stock limit: -3, 4 - 4 = 0 and 5 are listed, 6 is not. "lima"
    // would reach 14 if its deleted move counted. "diam" has no moves and "lepas" isn't tracked,
    // so neither is listed, though both are part of the item count of 6.
    item("minus", "p-barang");
    move("minus", -3);
    item("nol", "p-barang");
    move("nol", 4);
    move("nol", -4);
    item("lima", "p-barang");
    move("lima", 5);
    move("lima", 9, /*deleted=*/true);
    item("enam", "p-barang");
    move("enam", 6);
    item("diam", "p-barang");
    item("lepas", "p-barang", /*tracked=*/false);
    move("lepas", -9);
    statement("kas", 1000);
    statement("bank", 2000);
    statement(nullptr, 500);
    statement("kas", 700, /*deleted=*/true);
    ScopedFixedClock clock(at(2025, 3, 7, 12));

    const Home::DashboardData data = repository.load(ReportRange::Week);

    // No order falls on 7 March, so today's summary has to equal a default-built one.
    EXPECT_EQ(data.todaySummary, Reports::SalesSummary{});
    // Netto is 50000 + 30000 + 25000, cogs is 16000 + 6000 + 8000 + 6000, and qty is 2 + 1 + 1 + 4
    // + 1.
    EXPECT_EQ(data.rangeSummary,
              (Reports::SalesSummary{
                  .netto = 105000, .discount = 5000, .count = 3, .cogs = 36000, .qty = 9}));
    // 1000 + 2000; the statement without an account and the deleted one are left out.
    EXPECT_EQ(data.cashBankTotal, 3000);
    EXPECT_EQ(data.counts, (EntityCounts{.products = 4, .customers = 0, .items = 6}));
    expectCalendarDays(data.trend, {2025, 3, 1}, 7);
    EXPECT_EQ(data.trend[0].netto, 50000);
    EXPECT_EQ(data.trend[2].netto, 55000);
    EXPECT_EQ(data.trend[6].netto, 0);
    // o2 and o3 fall together under "Lainnya" with 30000 + 25000. The larger amount comes first.
    EXPECT_EQ(data.payments, (QList<PaymentSlice>{{"Lainnya", 55000, 2}, {"cash", 50000, 1}}));
    // Ranked by quantity, not by money: Air leads with 4 units although it earned 0. Kopi adds up
    // two orders, 2 + 1 units and 40000 + 20000.
    EXPECT_EQ(data.topProducts,
              (QList<ProductSales>{{"Air", 4, 0}, {"Kopi", 3, 60000}, {"Roti", 2, 40000}}));
    EXPECT_EQ(data.lowStock,
              (QList<LowStockItem>{
                  {"Barang", "minus", -3}, {"Barang", "nol", 0}, {"Barang", "lima", 5}}));

    const Home::DashboardData month = repository.load(ReportRange::Month);
    expectCalendarDays(month.trend, {2025, 2, 6}, 30);
    // The week's 105000 plus 40000 from o7.
    EXPECT_EQ(month.rangeSummary.netto, 145000);
    EXPECT_EQ(month.trend[21].netto, 40000); // 27 February
}

// The range's figures come from one read over its lines: a returned or zero product still counts
// in the summary, stays out of the top list, and the list is cut at five.
TEST_F(DashboardRepositoryTest, RangeLinesGiveTheSummaryAndTheTopList)
{
    DatabaseConnection &c = db.connection();
    seedOrder(
        c, {.id = "today", .createdAt = at(2025, 3, 7, 9), .total = 90000, .discountAmount = 1000});
    const char *products[] = {"p1", "p2", "p3", "p4", "p5", "p6"};
    for (int i = 0; i < 6; ++i) {
        product(products[i], products[i]);
        // Product number i + 1 sells i + 1 units, so quantities, subtotals and costs each rise in
        // step and the ranking has no ties among p1 to p6. Together they give qty 21 and cogs
        // 2100.
        line("today", products[i], i + 1, (i + 1) * 1000, (i + 1) * 100);
    }
    product("p-retur", "Retur");
    line("today", "p-retur", -2, -2000, -200);
    product("p-nol", "Nol");
    line("today", "p-nol", 0, 0, 0);
    line("today", "p-hilang", 1, 500, 50); // its product row is gone
    ScopedFixedClock clock(at(2025, 3, 7, 12));

    const Home::DashboardData data = repository.load(ReportRange::Week);

    // Qty is 21 - 2 + 0 + 1 = 20 and cogs is 2100 - 200 + 0 + 50 = 1950, so the line without a
    // product row counts here too. Netto stays at the order's 90000, while the lines add up to
    // 19500.
    EXPECT_EQ(data.rangeSummary,
              (Reports::SalesSummary{
                  .netto = 90000, .discount = 1000, .count = 1, .cogs = 1950, .qty = 20}));
    // Today is the range's only order: the summary read alone gives the same figures.
    EXPECT_EQ(data.todaySummary, data.rangeSummary);
    // p1 and "p-hilang" sold one unit each and fall behind the five larger quantities.
    EXPECT_EQ(
        data.topProducts,
        (QList<ProductSales>{
            {"p6", 6, 6000}, {"p5", 5, 5000}, {"p4", 4, 4000}, {"p3", 3, 3000}, {"p2", 2, 2000}}));
    EXPECT_EQ(data.trend[6].netto, 90000);
}

TEST_F(DashboardRepositoryTest, DaysAreCalendarDaysAcrossDaylightSaving)
{
    // Has to come before the cases: their QDateTime values are local times and turn into instants
    // under the zone set here.
    const TzGuard zone("Europe/Berlin");
    // Each case sits near midnight, where counting back in 24-hour steps goes wrong. From 2 April
    // 00:10, six such steps end at 26 March 23:10 instead of on 27 March; from 1 November 23:50,
    // twenty-nine end at 4 October 00:50 instead of on 3 October.
    const struct
    {
        const char *name;
        QDateTime now;
        ReportRange range;
        QDate first;
        int days;
    } cases[] = {
        {"week over the 25-hour day",
         QDateTime({2025, 10, 27}, {0, 30}),
         ReportRange::Week,
         {2025, 10, 21},
         7},
        {"week over the 23-hour day",
         QDateTime({2025, 4, 2}, {0, 10}),
         ReportRange::Week,
         {2025, 3, 27},
         7},
        {"month over the 25-hour day",
         QDateTime({2025, 11, 1}, {23, 50}),
         ReportRange::Month,
         {2025, 10, 3},
         30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFixedClock clock(c.now.toSecsSinceEpoch());
        const Home::DashboardData data = repository.load(c.range);
        // No sales are seeded, so this also shows that days without orders still get their point.
        expectCalendarDays(data.trend, c.first, c.days);
        EXPECT_EQ(data.trend.last().date.date(), c.now.date());
    }
}

namespace {

// Cloud rows shaped as the server gives them; the responder plays the server's time window.
class DashboardCloudRepositoryTest : public ::testing::Test
{
protected:
    DashboardCloudRepositoryTest()
    {
        // Runs at each read and looks at the row lists as they are then, so tests can fill or
        // clear them after construction. Apart from the time window it applies no clause: status,
        // deletion and branch are checked on the recorded filters instead. A collection other than
        // the two named gets the items.
        api.onAnyList([this](const FakeCloudReadApi::Read &read) {
            QList<Json> rows;
            const QList<Json> &source = read.collection == QStringLiteral("Orders")       ? orders
                                        : read.collection == QStringLiteral("OrderItems") ? lines
                                                                                          : items;
            const auto window = windowOf(read.filter);
            for (const Json &row : source) {
                // Both ends of the window are inclusive. Rows without "when", such as items, pass
                // whatever the window.
                if (window && row.contains("when")) {
                    const qint64 t = row["when"].get<qint64>();
                    if (t < window->first || t > window->second)
                        continue;
                }
                Json out = row;
                // "when" is the fake's own bookkeeping and must not reach the repository.
                out.erase("when");
                rows << out;
            }
            return rows;
        });
        // The three counts arrive in different shapes, a number, no row at all and a numeric
        // string, and must read as 4, 0 and 6.
        api.onAggregate({QStringLiteral("Products"), kLive}, {Json{{"count", {{"id", 4}}}}});
        api.onAggregate({QStringLiteral("Customers"), kLive}, {});
        api.onAggregate({QStringLiteral("Items"), kLive}, {Json{{"count", {{"id", "6"}}}}});
    }

    // The "_between" window of a filter, when it has one.
    static std::optional<std::pair<qint64, qint64>> windowOf(const Json &filter)
    {
        // Searches depth first through nested objects and arrays, because the window may sit below
        // "_and" or "orders". The first one found wins; with none, the responder returns the rows
        // unfiltered.
        if (filter.is_object()) {
            for (auto it = filter.begin(); it != filter.end(); ++it) {
                if (it.key() == "_between")
                    return std::pair{SyncMappers::isoToUnix(it.value()[0].get<QString>()),
                                     SyncMappers::isoToUnix(it.value()[1].get<QString>())};
                if (auto found = windowOf(it.value()))
                    return found;
            }
        } else if (filter.is_array()) {
            for (const Json &item : filter)
                if (auto found = windowOf(item))
                    return found;
        }
        return std::nullopt;
    }

    // `when` is the instant the fake server files the row under.
    void order(const char *id, qint64 when, const Json &createdAt, const Json &total,
               const Json &method, const char *discount = "0")
    {
        // Keeping `when` apart from created_at lets a test place an order inside the window while
        // its created_at is null or unreadable. The total also serves as the subtotal.
        orders << Json{{"when", when},
                       {"id", id},
                       {"total", total},
                       {"subtotal", total},
                       {"discount_amount", discount},
                       {"payment_method", method},
                       {"created_at", createdAt}};
    }

    void line(qint64 when, const char *product, const char *name, const char *qty,
              const char *subtotal, const char *cost = "0")
    {
        // `when` is the instant of the order the line belongs to, since lines are windowed by
        // their order's time. Quantities and amounts are strings, so the repository has to parse
        // them.
        lines << Json{{"when", when},
                      {"product", {{"id", product}, {"name", name}}},
                      {"qty", qty},
                      {"subtotal", subtotal},
                      {"total_cost", cost}};
    }

    // The cloud twin of the local sales fixture, as the server returns the window's rows.
    void seedSales()
    {
        const qint64 o1 = at(2025, 3, 1, 9, 15);
        const qint64 o2 = at(2025, 3, 3, 23, 30);
        const qint64 o3 = at(2025, 3, 3, 10);
        order("o1", o1, iso(o1), "50000", "cash", "5000");
        line(o1, "p-kopi", "Kopi", "2", "40000", "16000");
        line(o1, "p-roti", "Roti", "1", "15000", "6000");
        order("o2", o2, iso(o2), "30000", nullptr);
        line(o2, "p-kopi", "Kopi", "1", "20000", "8000");
        line(o2, "p-air", "Air", "4", "0");
        order("o3", o3, iso(o3), "25000", "");
        line(o3, "p-roti", "Roti", "1", "25000", "6000");
    }

    // The caller passes the filters it expects the repository to send, with or without a branch
    // clause.
    void stockAnswers(const Json &statementFilter, const Json &stockFilter)
    {
        // Statements come grouped by amount, so each group weighs its amount by its count: 1000 *
        // 3 - 500 * 2 = 2000.
        api.onAggregate(
            {QStringLiteral("AccountStatements"), statementFilter, {QStringLiteral("amount")}},
            {Json{{"amount", "1000"}, {"count", {{"id", 3}}}},
             Json{{"amount", "-500"}, {"count", {{"id", "2"}}}}});
        // Stock is weighed the same way: "nol" has 2 * 2 - 4 * 1 = 0. The item comes as a bare id
        // or as an object with an id, and the group without an item must not show up anywhere.
        api.onAggregate({QStringLiteral("Stocks"),
                         stockFilter,
                         {QStringLiteral("item"), QStringLiteral("qty")}},
                        {Json{{"item", "lima"}, {"qty", "5"}, {"count", {{"id", 1}}}},
                         Json{{"item", "nol"}, {"qty", "2"}, {"count", {{"id", 2}}}},
                         Json{{"item", "nol"}, {"qty", "-4"}, {"count", {{"id", 1}}}},
                         Json{{"item", {{"id", "minus"}}}, {"qty", "-3"}, {"count", {{"id", 1}}}},
                         Json{{"item", "enam"}, {"qty", "6"}, {"count", {{"id", 1}}}},
                         Json{{"item", nullptr}, {"qty", "-50"}, {"count", {{"id", 1}}}}});
        for (const char *id : {"lima", "nol", "minus", "enam", "diam"})
            items << Json{{"id", id}, {"name", id}, {"product", {{"name", "Barang"}}}};
        // The last item is "diam", which has no stock group; a null product on it must not disturb
        // the list.
        items.last()["product"] = nullptr;
    }

    [[nodiscard]] QList<FakeCloudReadApi::Read> readsOf(const QString &collection) const
    {
        QList<FakeCloudReadApi::Read> reads;
        for (const FakeCloudReadApi::Read &read : api.lists())
            if (read.collection == collection)
                reads << read;
        return reads;
    }

    const Json kLive = Json{{"is_deleted", {{"_neq", true}}}};
    // Built from kLive, so it has to stay declared after it.
    const Json kStatements =
        Json{{"_and", Json::array({kLive, Json{{"account", {{"_nnull", true}}}}})}};

    FakeCloudReadApi api;
    QList<Json> orders;
    QList<Json> lines;
    QList<Json> items;
};

} // namespace

TEST_F(DashboardCloudRepositoryTest, CloudRowsGiveTheLocalFigures)
{
    seedSales();
    stockAnswers(kStatements, kLive);
    ScopedFixedClock clock(at(2025, 3, 7, 12));

    const Home::DashboardData data =
        DashboardCloudRepository(api, std::nullopt).load(ReportRange::Week);

    EXPECT_EQ(data.todaySummary, Reports::SalesSummary{});
    EXPECT_EQ(data.rangeSummary,
              (Reports::SalesSummary{
                  .netto = 105000, .discount = 5000, .count = 3, .cogs = 36000, .qty = 9}));
    EXPECT_EQ(data.cashBankTotal, 2000);
    EXPECT_EQ(data.counts, (EntityCounts{.products = 4, .customers = 0, .items = 6}));
    expectCalendarDays(data.trend, {2025, 3, 1}, 7);
    EXPECT_EQ(data.trend[0].netto, 50000);
    EXPECT_EQ(data.trend[2].netto, 55000);
    EXPECT_EQ(data.payments, (QList<PaymentSlice>{{"Lainnya", 55000, 2}, {"cash", 50000, 1}}));
    EXPECT_EQ(data.topProducts,
              (QList<ProductSales>{{"Air", 4, 0}, {"Kopi", 3, 60000}, {"Roti", 2, 40000}}));
    EXPECT_EQ(data.lowStock,
              (QList<LowStockItem>{
                  {"Barang", "minus", -3}, {"Barang", "nol", 0}, {"Barang", "lima", 5}}));

    // Today has no completed order, so only the range's lines are read; each window's orders
    // are read once.
    EXPECT_EQ(readsOf(QStringLiteral("Orders")).size(), 2);
    // Seeding an order for today would add a second read of lines and break this count.
    EXPECT_EQ(readsOf(QStringLiteral("OrderItems")).size(), 1);
    for (const FakeCloudReadApi::Read &read : api.lists()) {
        EXPECT_EQ(read.limit, -1);
        EXPECT_TRUE(read.sort.isEmpty());
    }
}

TEST_F(DashboardCloudRepositoryTest, LinesAreFilteredThroughTheirOrdersWithTheBranch)
{
    seedSales();
    const Json branch = Json{{"branch", {{"_eq", "b-2"}}}};
    // The branch clause wraps the whole base filter in an outer "_and", so the statement filter
    // ends up nested two levels deep.
    stockAnswers(Json{{"_and", Json::array({kStatements, branch})}},
                 Json{{"_and", Json::array({kLive, branch})}});
    ScopedFixedClock clock(at(2025, 3, 7, 12));

    (void)DashboardCloudRepository(api, QStringLiteral("b-2")).load(ReportRange::Week);

    const QList<FakeCloudReadApi::Read> lineReads = readsOf(QStringLiteral("OrderItems"));
    ASSERT_EQ(lineReads.size(), 1);
    const std::string filter = lineReads[0].filter.dump();
    // However many orders the window holds, the request carries no list of their ids.
    EXPECT_EQ(filter.find("_in"), std::string::npos) << filter;
    const Json &clauses = lineReads[0].filter["_and"];
    // Lines reach the branch through their order, whereas the order reads below carry the same
    // clause directly.
    EXPECT_EQ(clauses[1], (Json{{"orders", {{"branch", {{"_eq", "b-2"}}}}}}));
    const std::string inner = clauses[0].dump();
    // Looked up as text, so the order and nesting of these conditions may change without failing
    // the test.
    for (const char *part : {"\"orders\":{\"status\":{\"_eq\":\"Completed\"}}",
                             "\"orders\":{\"is_deleted\":{\"_neq\":true}}",
                             "\"orders\":{\"created_at\":{\"_between\""})
        EXPECT_NE(inner.find(part), std::string::npos) << part << " in " << inner;
    for (const FakeCloudReadApi::Read &read : readsOf(QStringLiteral("Orders")))
        EXPECT_EQ(read.filter["_and"][1], branch);
    // The counts are the tenant's, never one branch's.
    for (const FakeCloudReadApi::Aggregate &aggregate : api.aggregates())
        if (aggregate.groupBy.isEmpty()) {
            EXPECT_EQ(aggregate.filter, kLive) << aggregate.collection.toStdString();
        }
}

TEST_F(DashboardCloudRepositoryTest, UnreadableTimesAndMissingValuesCountWithoutATrendDay)
{
    const qint64 today = at(2025, 3, 7, 8);
    const qint64 earlier = at(2025, 3, 5, 8);
    order("ok", today, iso(today), "10000", "qris");
    line(today, "p-teh", "", "1.5", "10000");
    // The word in place of a time can't be parsed, and the next order has neither time nor total.
    // Both are still filed on 5 March by the fake server.
    order("odd", earlier, "kemarin", "2500.5", nullptr);
    order("none", earlier, nullptr, nullptr, "qris");
    line(today, "p-gratis", "Gratis", "0", "0");
    stockAnswers(kStatements, kLive);
    // Must follow stockAnswers, which fills the list; emptied, it leaves no tracked items.
    items.clear();
    ScopedFixedClock clock(at(2025, 3, 7, 12));

    const Home::DashboardData data =
        DashboardCloudRepository(api, std::nullopt).load(ReportRange::Week);

    EXPECT_EQ(data.rangeSummary.count, 3);
    // 10000 + 2500.5 + 0, with the half rounded up; the missing total counts as 0. The quantity
    // 1.5 likewise becomes 2.
    EXPECT_EQ(data.rangeSummary.netto, 12501);
    EXPECT_EQ(data.todaySummary.count, 1);
    EXPECT_EQ(data.todaySummary.qty, 2);
    EXPECT_EQ(data.trend.last().netto, 10000);
    qint64 inTrend = 0;
    // Adding up all days shows that the undated 2501 wasn't put on some other day of the trend.
    for (const DailyPoint &point : data.trend)
        inTrend += point.netto;
    EXPECT_EQ(inTrend, 10000);
    // The order without a total adds 0 to "qris" but still raises its number of orders to 2.
    EXPECT_EQ(data.payments, (QList<PaymentSlice>{{"qris", 10000, 2}, {"Lainnya", 2501, 1}}));
    EXPECT_EQ(data.topProducts, (QList<ProductSales>{{"(tanpa nama)", 2, 10000}}));
    EXPECT_TRUE(data.lowStock.isEmpty());
    // The four are the three counts and the statement total.
    EXPECT_TRUE(api.aggregates().size() == 4) << "no stock read without tracked items";
}
