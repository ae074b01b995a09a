// Order-list queries and the local reports over a generated history of 200,000 orders with
// 1,000,000 lines in a database file, the size the indexes of the order readers are chosen for.
// Each sale also books its statement and its stock-out rows; 20,000 purchases with their stock-in
// rows, daily manual expenses and transfers complete the finance and stock ledgers.
// The history spans two years (about 275 orders a day) unless BRINDO_BENCH_HISTORY_DAYS says
// otherwise; line-level reports cost in proportion to the lines inside their range.
// The home dashboard is measured over the same history; the cloud aggregation of the sales
// report and the dashboard over 100,000 recorded order rows and 500,000 line rows.

#include "bench_fixture.h"
#include "bench_size.h"
#include "foundation/utils/json.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/schema_registry.h"
#include "data/sync/sync_mappers.h"
#include "application/home/data/dashboard_repository.h"
#include "application/reports/data/report_repository.h"
#include "application/reports/data/reports_cloud_repository.h"
#include "domain/reports/report_period.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/setting_dao.h"
#include "application/transactions/data/transaction_repository.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <utility>

namespace {

// The sizes that pass through BenchSize::of are plain const, unlike the constexpr ones beside
// them. kOrders and kPurchases divide the history length in generate(), and kCustomers is a
// modulus there, so all three must stay above zero.
const int kOrders = BenchSize::of(200000, 500);
constexpr int kLinesPerOrder = 5;
constexpr int kProducts = 500;
constexpr int kCategories = 20;
const int kCustomers = BenchSize::of(2000, 20);
const int kPurchases = BenchSize::of(20000, 50);
constexpr int kLinesPerPurchase = 3;
constexpr int kSuppliers = 50;
// Times in this benchmark are whole seconds since the Unix epoch, so spans are written as
// multiples of kDay.
constexpr qint64 kDay = 86400;
// 2024-06-30 00:00:00 UTC; the history ends there.
constexpr qint64 kNow = 1719705600;
const qint64 kDefaultHistoryDays = BenchSize::of(730, 30);
const int kCloudOrders = BenchSize::of(100000, 500);
const int kCloudLines = BenchSize::of(500000, 2500);

using BenchDatabase = BenchFixture::FileDatabase;

// Takes one draw from the generator. The list must not be empty, because its size is the modulus.
QString pick(std::mt19937 &random, const QStringList &choices)
{
    return choices.at(int(random() % choices.size()));
}

// These ids come from IdGen and not from the seeded generator, so the number of ids made has no
// effect on the random draws in generate().
QStringList newIds(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << IdGen::v4();
    return ids;
}

// Ids are UUIDs as in real data: their length weighs on index size and on grouping.
void generate(DatabaseConnection &db, qint64 historyDays)
{
    // With the default 730 days the history starts 63,072,000 seconds before kNow, at a UTC
    // midnight.
    const qint64 start = kNow - historyDays * kDay;
    db.executeScript(Schema::createScript());
    // The fixed seed repeats the same prices, quantities, statuses and choices on each run, as
    // long as the number and order of draws stay the same; one added draw shifts all the data
    // after it. The order loop draws the same numbers whatever historyDays is, but the daily loop
    // draws four per day, so a different history length changes the purchases.
    std::mt19937 random(20240630);
    const QStringList categories = newIds(kCategories);
    const QStringList products = newIds(kProducts);
    const QStringList items = newIds(kProducts);
    const QStringList customers = newIds(kCustomers);
    // One transaction spans the whole generation, so the million-odd inserts are not committed one
    // by one. The statements prepared inside it are local to the lambda and are gone when it
    // returns.
    db.transaction([&] {
        for (int c = 0; c < kCategories; ++c) {
            db.execute(QStringLiteral("INSERT INTO categories (id, name) VALUES (?, ?)"),
                       {categories.at(c), QStringLiteral("Kategori %1").arg(c)});
        }
        // Index p ties products.at(p) to items.at(p), and later code relies on that pairing. Of
        // the 500 products, the 20 divisible by 25 get no category. Of the 13 divisible by 40,
        // three (0, 200 and 400) are already among those, so 10 get a category id that matches no
        // row in categories.
        for (int p = 0; p < kProducts; ++p) {
            // A few products have no category, a few lost theirs.
            SqlValue category = categories.at(p % kCategories);
            if (p % 25 == 0)
                category = SqlValue();
            else if (p % 40 == 0)
                category = IdGen::v4();
            db.execute(QStringLiteral("INSERT INTO products (id, name, category) VALUES (?, ?, ?)"),
                       {products.at(p), QStringLiteral("Produk %1").arg(p), category});
            // The price depends on the index alone: 5000 to 44000 in steps of 1000, so product 45
            // costs 5000 + 5 * 1000 = 10000. The order lines, the purchase lines and the final
            // cost update repeat this formula instead of reading the row, so a change here must be
            // made there too.
            db.execute(QStringLiteral("INSERT INTO items (id, product, price) VALUES (?, ?, ?)"),
                       {items.at(p), products.at(p), qint64(5000 + (p % 40) * 1000)});
        }
        for (int c = 0; c < kCustomers; ++c) {
            db.execute(QStringLiteral("INSERT INTO customers (id, name) VALUES (?, ?)"),
                       {customers.at(c), QStringLiteral("Pelanggan %1").arg(c)});
        }
        for (const char *method : {"cash", "qris", "transfer", "debit", "credit"}) {
            db.execute(QStringLiteral("INSERT INTO setting_payment_methods (name, label, type) "
                                      "VALUES (?, ?, 'bank')"),
                       {QString::fromLatin1(method), QString::fromLatin1(method).toUpper()});
        }

        // Cash is listed twice, which gives it two chances in six; each other method has one.
        const QStringList methods{"cash", "cash", "qris", "transfer", "debit", "credit"};
        const QStringList types{"DineIn", "Takeaway", "Delivery"};
        const QStringList branches{"branch-1", "branch-2", "branch-3"};
        // The discount type and percentage are literals, so the 13 placeholders start with id,
        // number, customer and subtotal and go straight on to the discount amount. The order of
        // values in bindAll further down must follow this list.
        Statement order = db.prepare(QStringLiteral(
            "INSERT INTO orders (id, number, customer, subtotal, discount_type, "
            "discount_percentage, discount_amount, total, payment_method, payment_amount, status, "
            "created_at, dining_table, branch, order_type) "
            "VALUES (?, ?, ?, ?, 'amount', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        Statement line = db.prepare(QStringLiteral(
            "INSERT INTO order_items (id, orders, product, item, cost, price, qty, total_cost, "
            "subtotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Used for both sales and purchases, with the sign of qty giving the direction. The stock
        // column is written as 0 in every row, so it carries no running balance.
        Statement stock = db.prepare(QStringLiteral(
            "INSERT INTO stocks (item, type, qty, stock, note, created_at, orders, branch) "
            "VALUES (?, ?, ?, 0, ?, ?, ?, ?)"));
        Statement statement = db.prepare(QStringLiteral(
            "INSERT INTO account_statements (id, number, type, account, amount, created_at, "
            "entity, entity_id, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QStringList accounts{"acc-kas", "acc-bank", "acc-qris"};
        int statementNumber = 0;
        // Books one statement row. The sign of the amount picks the type: below zero is Credit,
        // zero or more is Debit, and the amount is stored with its sign. The counter is captured
        // by reference, so sales, expenses, transfers and purchases share one number series that
        // starts at TRX/1.
        const auto book = [&](const QString &account, qint64 amount, qint64 at, const char *entity,
                              const SqlValue &entityId) {
            // The statement still holds the run of the row before, so it is reset before new
            // values are bound. The other prepared statements follow the same order.
            statement.reset();
            statement.bindAll({IdGen::v4(), QStringLiteral("TRX/%1").arg(++statementNumber),
                               QString::fromLatin1(amount < 0 ? "Credit" : "Debit"), account,
                               amount, at, QString::fromLatin1(entity), entityId, SqlValue()});
            statement.exec();
        };
        // Starting at -1 makes the first order, which falls on day 0, set datePart before a number
        // is built from it.
        qint64 day = -1;
        int sequence = 0;
        QString datePart;
        for (int o = 0; o < kOrders; ++o) {
            // Spreads the orders evenly by multiplying before dividing, so rounding does not pile
            // up. At full size and 730 days they lie 315.36 seconds apart: order 1 is at 315,
            // order 2 at 630, and the last falls just before kNow. The product reaches about
            // 1.3e13, which needs 64 bits.
            const qint64 createdAt = start + qint64(o) * (historyDays * kDay) / kOrders;
            // Days are 24-hour blocks counted from start, not local calendar dates. The sequence
            // restarts with each block, and the whole block keeps the local date of its first
            // order in its numbers.
            if ((createdAt - start) / kDay != day) {
                day = (createdAt - start) / kDay;
                sequence = 0;
                datePart = QDateTime::fromSecsSinceEpoch(createdAt).date().toString(
                    QStringLiteral("yyMMdd"));
            }
            const QString id = IdGen::v4();
            // A single roll from 0 to 99 decides the status: 0 to 91 is Completed, 92 to 96 is
            // Void and 97 to 99 is Saved.
            const unsigned roll = random() % 100;
            const QString status = roll < 92   ? QString(DocStatus::Completed)
                                   : roll < 97 ? QString(DocStatus::Void)
                                               : QString(DocStatus::Saved);
            // Only Saved orders count as held. They get no stock rows, payment, table or
            // statement, while Void orders get the same rows as Completed ones.
            const bool held = status == DocStatus::Saved;
            const QString type = pick(random, types);
            const QString branch = pick(random, branches);
            qint64 subtotal = 0;
            for (int l = 0; l < kLinesPerOrder; ++l) {
                // Products are drawn independently, so one order can hold the same product twice.
                // The cost is 60 percent of the price, and because prices are multiples of 1000
                // the integer division is exact: 10000 gives 6000.
                const int product = int(random() % kProducts);
                const qint64 price = 5000 + (product % 40) * 1000;
                const qint64 qty = 1 + qint64(random() % 3);
                const qint64 cost = price * 6 / 10;
                subtotal += price * qty;
                line.reset();
                line.bindAll({IdGen::v4(), id, products.at(product), items.at(product), cost, price,
                              qty, cost * qty, price * qty});
                line.exec();
                if (!held) {
                    // Sold quantities go in as negative numbers, dated and placed in a branch like
                    // their order.
                    stock.reset();
                    stock.bindAll({items.at(product), QStringLiteral("Out"), -qty,
                                   QStringLiteral("Penjualan SO-%1").arg(o), createdAt, id,
                                   branch});
                    stock.exec();
                }
            }
            // About one order in ten gets 10 percent off. The draw happens for every order, so the
            // discount does not disturb the sequence of draws.
            const qint64 discount = random() % 10 == 0 ? subtotal / 10 : 0;
            const qint64 total = subtotal - discount;
            // The order row is written after its lines because its subtotal is summed in the loop
            // above. Until then the line and stock rows refer to an order id that is not yet in
            // the table.
            order.reset();
            // The sequence is padded to at least three digits and grows wider when needed. The
            // default history has about 274 orders a day, but 200,000 orders over 30 days reach
            // four digits.
            const QString number = QStringLiteral("SO-") + datePart
                                   + QStringLiteral("%1").arg(++sequence, 3, 10, QLatin1Char('0'));
            // Four orders in ten have no customer. Those skip the second draw, since the
            // conditional evaluates only the branch it takes.
            const SqlValue customer =
                random() % 10 < 4 ? SqlValue() : SqlValue(customers.at(int(random() % kCustomers)));
            // Values in a braced list are evaluated from left to right, so the payment method is
            // drawn before the table number. Held orders draw neither, and only dine-in orders
            // draw a table, one of 30.
            order.bindAll({id, number, customer, subtotal, discount, total,
                           held ? SqlValue() : SqlValue(pick(random, methods)),
                           held ? SqlValue() : SqlValue(total), status, createdAt,
                           !held && type == QLatin1StringView("DineIn")
                               ? SqlValue(QStringLiteral("table-%1").arg(random() % 30))
                               : SqlValue(),
                           branch, type});
            order.exec();
            // Books the total after discount. The account is drawn on its own and has no link to
            // the payment method of the order.
            if (!held)
                book(accounts.at(int(random() % accounts.size())), total, createdAt, "Orders", id);
        }

        // Three manual expenses and one transfer a day.
        for (qint64 d = 0; d < historyDays; ++d) {
            // Twenty hours into each 24-hour block. The three expenses follow one second apart,
            // one per account, so the loop bound must not exceed the length of accounts.
            const qint64 at = start + d * kDay + 20 * 3600;
            // The draw is unsigned, so it is turned into qint64 before the minus sign; negating it
            // first would wrap to a huge positive number. Amounts run from -10000 to -99999.
            for (int e = 0; e < 3; ++e)
                book(accounts.at(e), -qint64(10000 + random() % 90000), at + e, "Manual", {});
            // A transfer is two rows with the same time and opposite amounts, 100000 to 499999, so
            // it moves money between accounts and adds nothing to their sum.
            const qint64 moved = 100000 + qint64(random() % 400000);
            book(QStringLiteral("acc-kas"), -moved, at + 10, "Transfer", {});
            book(QStringLiteral("acc-bank"), moved, at + 10, "Transfer", {});
        }

        QStringList suppliers;
        for (int i = 0; i < kSuppliers; ++i)
            suppliers << QStringLiteral("Pemasok %1").arg(i);
        Statement purchase = db.prepare(QStringLiteral(
            "INSERT INTO purchase (id, number, supplier_name, total, status, pay_from_account, "
            "created_at) VALUES (?, ?, ?, ?, ?, 'acc-bank', ?)"));
        Statement purchaseLine = db.prepare(QStringLiteral(
            "INSERT INTO purchase_items (id, purchase, product, item, price, qty, base_qty, "
            "subtotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int p = 0; p < kPurchases; ++p) {
            // Purchases are spread like the orders, shifted by half an hour. At full size and 730
            // days they lie 3153.6 seconds apart, so the last one still falls before kNow.
            const qint64 createdAt = start + qint64(p) * (historyDays * kDay) / kPurchases + 1800;
            const QString id = IdGen::v4();
            const QString number = QStringLiteral("PO/%1").arg(p);
            // About one purchase in twenty is Void. It keeps its row and lines but gets neither
            // stock rows nor a statement.
            const bool completed = random() % 20 != 0;
            qint64 total = 0;
            for (int l = 0; l < kLinesPerPurchase; ++l) {
                const int product = int(random() % kProducts);
                const qint64 qty = 20 + qint64(random() % 80);
                // The same 60 percent of the sale price that the order lines use as cost, so
                // bought and sold goods agree on cost. Here qty runs from 20 to 99 and also serves
                // as base_qty.
                const qint64 price = (5000 + (product % 40) * 1000) * 6 / 10;
                total += price * qty;
                purchaseLine.reset();
                purchaseLine.bindAll({IdGen::v4(), id, products.at(product), items.at(product),
                                      price, qty, qty, price * qty});
                purchaseLine.exec();
                if (completed) {
                    stock.reset();
                    // The branch is drawn per line, so the goods of one purchase can arrive in
                    // different branches.
                    stock.bindAll({items.at(product), QStringLiteral("In"), qty,
                                   QStringLiteral("Pembelian ") + number, createdAt, SqlValue(),
                                   pick(random, branches)});
                    stock.exec();
                }
            }
            purchase.reset();
            purchase.bindAll({id, number, pick(random, suppliers), total,
                              completed ? QString(DocStatus::Completed) : QString(DocStatus::Void),
                              createdAt});
            purchase.exec();
            if (completed)
                book(QStringLiteral("acc-bank"), -total, createdAt, "Purchase", id);
        }
        // Gives each item a fractional cost, 0.25 above the whole-number cost on its lines:
        // product 7 sells at 12000, its lines carry 7200 and its item 7200.25.
        for (int p = 0; p < kProducts; ++p) {
            db.execute(QStringLiteral("UPDATE items SET cost = ? WHERE id = ?"),
                       {double(5000 + (p % 40) * 1000) * 0.6 + 0.25, items.at(p)});
        }
    });
}

// Answers every read of a collection with all of its recorded rows, whatever the filter, so that
// the aggregation runs over the whole record as it would over a server's answer.
class RecordedCloudReadApi final : public CloudReadApi
{
public:
    RecordedCloudReadApi()
        : CloudReadApi(Scope{QStringLiteral("tenant-1"), std::nullopt, false})
    {}

    QList<Json> list(const QString &collection, const QString &, const Json &, const QString &, int,
                     int) override
    {
        // A collection that was not recorded gives an empty list. QList shares its data on copy,
        // so handing out 500,000 rows does not duplicate them unless someone modifies the result.
        return rows.value(collection);
    }
    QList<Json> aggregate(const QString &collection, const Json &, const QStringList &) override
    {
        // Every aggregate call on a collection gets the same recorded groups, whatever its query
        // or grouping.
        return groups.value(collection);
    }
    std::shared_ptr<CloudReadApi> readSession() override
    {
        // Aliasing an empty shared_ptr yields a pointer that owns nothing. Releasing the session
        // therefore does not delete this object, but the object must outlive every session it
        // hands out.
        return std::shared_ptr<CloudReadApi>(std::shared_ptr<CloudReadApi>(), this);
    }

    // Both maps are keyed by collection name and must be filled before a repository reads through
    // this class.
    QHash<QString, QList<Json>> rows;
    QHash<QString, QList<Json>> groups;
};

// A month of completed orders and their lines as the server lists them.
std::shared_ptr<RecordedCloudReadApi> recordCloudRows()
{
    auto api = std::make_shared<RecordedCloudReadApi>();
    std::mt19937 random(20240630);
    const QStringList methods{QStringLiteral("cash"), QStringLiteral("qris"),
                              QStringLiteral("transfer"), QString()};
    const QStringList types{QStringLiteral("TakeAway"), QStringLiteral("DineIn"), QString()};
    QList<Json> orders;
    orders.reserve(kCloudOrders);
    for (int o = 0; o < kCloudOrders; ++o) {
        // Spreads the orders over the 30 days before kNow, 25.92 seconds apart at full size.
        const qint64 createdAt = kNow - 30 * kDay + qint64(o) * (30 * kDay) / kCloudOrders;
        // Totals run from 10000 to 109500 in steps of 500. They are drawn apart from the lines
        // below, so the two sets do not add up to each other.
        const qint64 total = 10000 + qint64(random() % 200) * 500;
        const int customer = int(random() % kCustomers);
        orders << Json{{"id", QStringLiteral("o-%1").arg(o)},
                       {"total", total},
                       {"subtotal", total},
                       {"discount_amount", 0},
                       {"payment_method", pick(random, methods)},
                       {"order_type", pick(random, types)},
                       {"dining_table", nullptr},
                       {"created_at", SyncMappers::unixToIso(createdAt)},
                       {"customer",
                        {{"id", QStringLiteral("c-%1").arg(customer)},
                         {"name", QStringLiteral("Pelanggan %1").arg(customer)}}}};
    }
    QList<Json> lines;
    lines.reserve(kCloudLines);
    // A line names no order; it carries its product and category nested inside it, with the same
    // price formula and 60 percent cost as the local data.
    for (int l = 0; l < kCloudLines; ++l) {
        const int product = int(random() % kProducts);
        const qint64 qty = 1 + qint64(random() % 3);
        const qint64 price = 5000 + (product % 40) * 1000;
        lines << Json{
            {"qty", qty},
            {"subtotal", price * qty},
            {"total_cost", price * qty * 6 / 10},
            {"product",
             {{"id", QStringLiteral("p-%1").arg(product)},
              {"name", QStringLiteral("Produk %1").arg(product)},
              {"category", {{"name", QStringLiteral("Kategori %1").arg(product % kCategories)}}}}}};
    }
    api->rows.insert(QStringLiteral("Orders"), orders);
    api->rows.insert(QStringLiteral("OrderItems"), lines);
    // A single group stands for all statements: an amount of 150000 over a count of 40.
    api->groups.insert(QStringLiteral("AccountStatements"),
                       {Json{{"amount", 150000}, {"count", {{"id", 40}}}}});
    return api;
}

// Members are destroyed in reverse order, so the database goes before the temporary directory that
// holds its file. Keep dir declared first.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<BenchDatabase> db;
};

// The window is counted back from the constant kNow rather than from the clock, so these filters
// need no fixed clock. For 30 days it starts at 1717113600.
OrderListFilter completedLastDays(int days)
{
    return OrderListFilter{
        .from = kNow - days * kDay, .to = kNow, .statuses = {QString(DocStatus::Completed)}};
}

// This only registers the cases; their lambdas run later from RunSpecifiedBenchmarks(), after this
// function has returned. Whatever they capture must last until then: db refers to the database
// owned by the fixture, and the repositories are held through shared pointers.
void registerBenchmarks(Fixture &fixture)
{
    DatabaseContext &db = *fixture.db;
    const auto ms = benchmark::kMillisecond;

    // The DAO and the filter are built before the loop, so only the query is timed. DoNotOptimize
    // keeps the compiler from dropping the unused result; the other cases follow the same pattern.
    benchmark::RegisterBenchmark("OrderList/FirstPage/Month/Qris", [&db](benchmark::State &state) {
        const OrderQueryDao dao(db);
        OrderListFilter filter = completedLastDays(30);
        filter.paymentMethod = QStringLiteral("qris");
        for (auto _ : state)
            benchmark::DoNotOptimize(dao.orderList(filter, OrderSort::NewestFirst, 50, 0));
    })->Unit(ms);
    benchmark::RegisterBenchmark(
        "OrderList/FirstPage/Year/AllStatuses/Branch/TotalDesc",
        [&db](benchmark::State &state) {
            const OrderQueryDao dao(db);
            OrderListFilter filter = completedLastDays(365);
            filter.statuses << QString(DocStatus::Saved) << QString(DocStatus::Void);
            for (auto _ : state) {
                benchmark::DoNotOptimize(
                    dao.orderList(filter, OrderSort::TotalDesc, 50, 0, QStringLiteral("branch-2")));
            }
        })
        ->Unit(ms);
    benchmark::RegisterBenchmark("OrderList/FirstPage/Month/SearchCustomer", [&db](benchmark::State
                                                                                       &state) {
        const OrderQueryDao dao(db);
        OrderListFilter filter = completedLastDays(30);
        // Several generated names begin with this text: at full size 17, 170 to 179 and 1700 to
        // 1799, which makes 111 of the 2,000 customers.
        filter.search = QStringLiteral("Pelanggan 17");
        for (auto _ : state)
            benchmark::DoNotOptimize(dao.orderList(filter, OrderSort::NewestFirst, 50, 0));
    })->Unit(ms);
    benchmark::RegisterBenchmark("OrderSummary/Month/Qris", [&db](benchmark::State &state) {
        const OrderQueryDao dao(db);
        OrderListFilter filter = completedLastDays(30);
        filter.paymentMethod = QStringLiteral("qris");
        for (auto _ : state)
            benchmark::DoNotOptimize(dao.orderSummary(filter));
    })->Unit(ms);
    // What the order history waits for when it opens on its default filter: the first page,
    // the summary and the payment methods (budget: 150 ms together).
    benchmark::RegisterBenchmark("TransactionsPage/FirstLoad", [&db](benchmark::State &state) {
        OrderQueryDao queries(db);
        OrderDao orders(db);
        StockDao stock(db);
        StatementDao statements(db);
        ProductionDao production(db);
        const SettingDao settings(db);
        const TransactionRepository repository({.queries = queries,
                                                .orders = orders,
                                                .stock = stock,
                                                .statements = statements,
                                                .production = production});
        // Set before the filter is built, so that a window taken from the clock ends in the last
        // second of the history instead of at the real date.
        const ScopedFixedClock clock(kNow - 1);
        const TxFilter filter = TxFilter::initial();
        for (auto _ : state) {
            // The three calls share one iteration, so the reported time is their sum and can be
            // held against the budget directly.
            benchmark::DoNotOptimize(repository.list(filter, 50));
            benchmark::DoNotOptimize(repository.summary(filter));
            benchmark::DoNotOptimize(settings.allPaymentMethods());
        }
    })->Unit(ms);
    benchmark::RegisterBenchmark("SalesSummary/Month", [&db](benchmark::State &state) {
        const SalesReportDao dao(db);
        for (auto _ : state)
            benchmark::DoNotOptimize(dao.salesSummary(kNow - 30 * kDay, kNow));
    })->Unit(ms);
    benchmark::RegisterBenchmark("TopProducts/Month", [&db](benchmark::State &state) {
        const SalesReportDao dao(db);
        for (auto _ : state)
            benchmark::DoNotOptimize(dao.topProducts(kNow - 30 * kDay, kNow, 8));
    })->Unit(ms);
    benchmark::RegisterBenchmark("SalesTrend/30Days", [&db](benchmark::State &state) {
        const SalesReportDao dao(db);
        for (auto _ : state)
            benchmark::DoNotOptimize(dao.salesTrend(kNow - 30 * kDay, kNow));
    })->Unit(ms);

    // The reports a report page waits for, over the windows of its presets as they stand at
    // the end of the history.
    auto reports = std::make_shared<ReportRepository>(
        std::make_shared<SalesReportDao>(db), std::make_shared<StatementDao>(db),
        std::make_shared<StockDao>(db), std::make_shared<PurchaseDao>(db));
    using Build = void (*)(const ReportRepository &, const ReportPeriod &);
    // The lambdas capture nothing, so they convert to plain function pointers. These can be copied
    // into the benchmark lambdas, which outlive this local table.
    const std::pair<const char *, Build> kinds[] = {
        {"Sales", [](const ReportRepository &r,
                     const ReportPeriod &p) { benchmark::DoNotOptimize(r.salesReport(p)); }},
        {"Finance", [](const ReportRepository &r,
                       const ReportPeriod &p) { benchmark::DoNotOptimize(r.financeReport(p)); }},
        {"Purchase", [](const ReportRepository &r,
                        const ReportPeriod &p) { benchmark::DoNotOptimize(r.purchaseReport(p)); }},
        {"Stock", [](const ReportRepository &r, const ReportPeriod &p) {
             benchmark::DoNotOptimize(r.stockReport(p));
         }}};
    // This clock holds only while the cases are being registered. The periods, including the month
    // for the cloud report further down, are therefore worked out here and captured by value. One
    // second before kNow is 06:59:59 on June 30 in Jakarta, so the presets end inside the
    // generated history.
    const ScopedFixedClock clock(kNow - 1);
    for (const ReportPreset preset :
         {ReportPreset::Last7, ReportPreset::ThisMonth, ReportPreset::ThisYear}) {
        const ReportPeriod period = ReportPeriod::of(preset);
        for (const auto &[kind, build] : kinds) {
            const std::string name =
                std::string("Report/") + kind + "/" + period.label.toStdString();
            // The pointer, the period and the function are captured by value because the loop
            // variables are gone when the case runs. The library keeps its own copy of the name.
            // Four kinds over three presets make twelve cases.
            benchmark::RegisterBenchmark(name.c_str(), [reports, period,
                                                        build](benchmark::State &state) {
                for (auto _ : state)
                    build(*reports, period);
            })->Unit(ms);
        }
    }

    // The home dashboard at the end of the history, as the home page loads it.
    auto dashboard = std::make_shared<DashboardRepository>(std::make_shared<SalesReportDao>(db),
                                                           std::make_shared<StatementDao>(db),
                                                           std::make_shared<StockDao>(db), reports);
    for (const auto &[name, range] : {std::pair{"Dashboard/Week", ReportRange::Week},
                                      std::pair{"Dashboard/Month", ReportRange::Month}}) {
        benchmark::RegisterBenchmark(name, [dashboard, range](benchmark::State &state) {
            // load() takes a range and not a ready period, so the clock must be fixed during the
            // run itself; the one set at registration has ended by then.
            const ScopedFixedClock at(kNow - 1);
            for (auto _ : state)
                benchmark::DoNotOptimize(dashboard->load(range));
        })->Unit(ms);
    }

    // The cloud figures aggregated here, over rows recorded once for both cases.
    auto recorded = std::make_shared<std::shared_ptr<RecordedCloudReadApi>>();
    // The outer shared pointer is one slot that both cloud cases hold. The first case to run fills
    // it and later calls reuse it, so the rows are not built when neither case is selected, nor
    // again when the library calls a case several times to settle its iteration count.
    const auto cloudRows = [recorded] {
        if (!*recorded)
            *recorded = recordCloudRows();
        return *recorded;
    };
    const ReportPeriod month = ReportPeriod::of(ReportPreset::ThisMonth);
    benchmark::RegisterBenchmark("CloudAggregation/SalesReport/100kOrders/500kLines",
                                 [cloudRows, month](benchmark::State &state) {
                                     // Held in a local declared before the repository, so the rows
                                     // outlive the repository that reads through them. Recording
                                     // happens here, outside the timed loop.
                                     const auto api = cloudRows();
                                     const ReportsCloudRepository cloud(*api, std::nullopt, true);
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(cloud.salesReport(month));
                                 })
        ->Unit(ms);
    benchmark::RegisterBenchmark("CloudAggregation/Dashboard/Month/100kOrders/500kLines",
                                 [cloudRows](benchmark::State &state) {
                                     const auto api = cloudRows();
                                     const ScopedFixedClock at(kNow - 1);
                                     const DashboardCloudRepository cloud(*api, std::nullopt);
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(cloud.load(ReportRange::Month));
                                 })
        ->Unit(ms);
}

} // namespace

int main(int argc, char **argv)
{
    // Report windows are whole local days: measure them in the shops' zone unless told otherwise.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Jakarta");
    // Makes the C library read the zone again. It has to come before the data is generated and the
    // periods are built, as both work with local dates. An empty TZ counts as unset above.
    tzset();
    // Removes the flags the library recognises from the arguments, before any time is spent on
    // generating data.
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    if (!fixture.dir.isValid())
        return 1;
    fixture.db = std::make_unique<BenchDatabase>(fixture.dir.filePath(QStringLiteral("bench.db")));
    // A missing or non-numeric value leaves isNumber false, and zero or negative values are
    // refused as well, so "abc", "0" and "-5" all give the default. generate() needs at least one
    // day, or all orders would fall on the same second.
    bool isNumber = false;
    qint64 historyDays = qEnvironmentVariableIntValue("BRINDO_BENCH_HISTORY_DAYS", &isNumber);
    if (!isNumber || historyDays < 1)
        historyDays = kDefaultHistoryDays;
    // Written to stderr to keep the progress note out of the results on standard output.
    std::fprintf(stderr, "Generating %d orders with %d lines and %d purchases over %lld days...\n",
                 kOrders, kOrders * kLinesPerOrder, kPurchases,
                 static_cast<long long>(historyDays));
    // The data must be complete before the cases run, since they only read it. The fixture stays
    // in scope until main returns, which keeps the database open for the whole run.
    generate(fixture.db->connection(), historyDays);
    registerBenchmarks(fixture);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
