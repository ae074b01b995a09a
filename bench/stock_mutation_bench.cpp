// A 10-line sale on a ledger of 2,000,000 stock rows over 20,000 items (plus one best seller with
// 15,000 movements and a long tail of items with a few) and 200,000 orders with 1,000,000 lines:
// through applyAtomicStockMutations and through OrderDao::saveOrder, beside the same balance reads
// and rows written by a bare SQLite loop with the same indexes.
//
// The fixture is built once into the temp folder and reused by later runs. "InTransaction" runs
// every iteration inside one open transaction (rolled back at the end): the cost of the routine
// itself. "Committed" commits each sale as the app does, so it includes the journal and sync;
// its "wal" argument picks the journal: 1 the write-ahead log the app uses, 0 the rollback
// journal (DELETE) files had before. Compare runs with
//   --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "bench_size.h"
#include "data/local/app_database.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/stock_balance.h"
#include "data/local/schema_registry.h"
#include "data/local/stock_mutation.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// With kItems this makes 100 rounds of the ledger at full size and 10 in the small one, each item
// having one row in a round.
const int kRows = BenchSize::of(2'000'000, 2'000);
const int kItems = BenchSize::of(20'000, 200);
// Also the length of the arrays in BareLedger::sale, which reads exactly this many lines.
constexpr int kSaleLines = 10;
const int kBestSellerRows = BenchSize::of(15'000, 50);
// At least four are needed, because BM_BalanceCheck and BM_BareBalanceCheck read "tail-0003".
const int kTailItems = BenchSize::of(2'000, 20);
const int kOrders = BenchSize::of(200'000, 100);
constexpr int kOrderLines = 5;
// The best seller's and the tail's sizes are not part of the text, so changing kBestSellerRows,
// kTailItems or the seeded values needs a new version at the end; otherwise fixtureIsReady accepts
// the old ledger.
const QString kMarker = QStringLiteral("%1 rows, %2 items, best seller, tail, %3 orders, v3")
                            .arg(kRows)
                            .arg(kItems)
                            .arg(kOrders);
const QString kBestSeller = QStringLiteral("item-best");

// The folder does not depend on the size, so a run of another size finds a marker that doesn't
// match and rebuilds the ledger in place.
QString fixtureFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("brindo_bench_stock_ledger"));
}

// Padded to five digits, so item 42 is "item-00042". Fixture and sales both build ids here and
// therefore agree.
QString itemId(int index)
{
    return QStringLiteral("item-%1").arg(index, 5, 10, QLatin1Char('0'));
}

// Rows 0, 1 and 2 give b1, b2 and no branch, then it repeats. Neither 20,000 nor 200 is a multiple
// of 3, so an item's rows move to another branch from one round to the next instead of staying in
// one.
std::optional<QString> branchOf(int row)
{
    switch (row % 3) {
    case 0:
        return QStringLiteral("b1");
    case 1:
        return QStringLiteral("b2");
    default:
        return std::nullopt;
    }
}

// Any failure to read the marker counts as not ready, so a damaged or older file is rebuilt
// instead of stopping the run.
bool fixtureIsReady()
{
    const QString path = QDir(fixtureFolder()).filePath(QStringLiteral("brindo.db"));
    if (!QFileInfo::exists(path))
        return false;
    try {
        DatabaseConnection db(path);
        return db.scalar(QStringLiteral("SELECT value FROM setting_general WHERE name = "
                                        "'bench_fixture'"))
                   .toText()
               == kMarker;
    } catch (const std::exception &) {
        return false;
    }
}

// The ledger in time order: items interleaved, thirds in branch b1, b2 and none, 2% deleted.
void buildFixture()
{
    QDir(fixtureFolder()).removeRecursively();
    AppDatabase db(fixtureFolder());
    DatabaseConnection &c = db.connection();
    // The fixture drops these by name and later creates them from the schema's own SQL, so the
    // benchmarks meet the indexes the app declares.
    const QStringList stockIndexes = {
        QStringLiteral("idx_stocks_order_active"), QStringLiteral("idx_stocks_production_active"),
        QStringLiteral("idx_stocks_item_active"), QStringLiteral("idx_stocks_item_branch_active")};
    // Indexes are built after the rows: one sort instead of two million random inserts.
    for (const QString &index : stockIndexes)
        c.execute(QStringLiteral("DROP INDEX %1").arg(index));
    c.transaction([&] {
        Statement insert = c.prepare(QStringLiteral(
            "INSERT INTO stocks (item, type, qty, stock, note, created_at, branch, is_deleted) "
            "VALUES (?, ?, ?, 0, 'seed', ?, ?, ?)"));
        for (int row = 0; row < kRows; ++row) {
            // Each item's rows come once per round of kItems rows.
            const int round = row / kItems;
            // Over 100 rounds an item gets 25 * 40 - 75 * 3 = 775. The deleted rounds 7 and 57 are
            // both outgoing, so its active balance is 781.
            const qint64 qty = round % 4 == 0 ? 40 : -3;
            insert.reset();
            // 7919 has no factor in common with kItems, so a round visits each item once, and row
            // 20,000 starts again at item 0. The multiplication is done in 64 bits because it
            // outgrows an int. A whole round is deleted at once, 2 of 100.
            insert.bind(1, itemId(int(qint64(row) * 7919 % kItems)))
                .bind(2, qty > 0 ? QStringLiteral("In") : QStringLiteral("Out"))
                .bind(3, qty)
                .bind(4, 1'600'000'000 + row)
                .bind(5, branchOf(row))
                .bind(6, round % 50 == 7);
            insert.exec();
        }
        // The best seller's rows spread through the ledger; the tail has one to four each.
        for (int row = 0; row < kBestSellerRows; ++row) {
            // Same pattern by row instead of by round: 3,750 rows of 40 against 11,250 of -3 make
            // 116,250. The 300 deleted rows have odd numbers and so are all outgoing, which leaves
            // an active balance of 117,150.
            const qint64 qty = row % 4 == 0 ? 40 : -3;
            insert.reset();
            // The timestamps are stretched over the ledger's whole time span: row 7,500 of 15,000
            // gets the time of ledger row 1,000,000. The factor is widened to 64 bits first, as
            // row * kRows reaches about 30 billion.
            insert.bind(1, kBestSeller)
                .bind(2, qty > 0 ? QStringLiteral("In") : QStringLiteral("Out"))
                .bind(3, qty)
                .bind(4, 1'600'000'000 + qint64(row) * kRows / kBestSellerRows)
                .bind(5, branchOf(row))
                .bind(6, row % 50 == 7);
            insert.exec();
        }
        for (int tail = 0; tail < kTailItems; ++tail) {
            // Tail item 3 gets four rows of 5, in b1, b2, no branch and b1. Its balance is 20 over
            // all branches and 15 for b1 with the branchless rows counted in.
            for (int row = 0; row <= tail % 4; ++row) {
                insert.reset();
                insert.bind(1, QStringLiteral("tail-%1").arg(tail, 4, 10, QLatin1Char('0')))
                    .bind(2, QStringLiteral("In"))
                    .bind(3, 5)
                    .bind(4, 1'600'000'000 + tail)
                    .bind(5, branchOf(row))
                    .bind(6, false);
                insert.exec();
            }
        }
        Statement order = c.prepare(
            QStringLiteral("INSERT INTO orders (id, number, subtotal, total, status, created_at, "
                           "payment_method, branch) VALUES (?, ?, 50000, 50000, 'Completed', ?, "
                           "'cash', 'b1')"));
        Statement line = c.prepare(
            QStringLiteral("INSERT INTO order_items (id, orders, product, item, price, qty, "
                           "subtotal) VALUES (?, ?, 'product', ?, 10000, 1, 10000)"));
        for (int o = 0; o < kOrders; ++o) {
            const QString id = QStringLiteral("order-%1").arg(o);
            order.reset();
            // Orders are 60 apart from 1,600,000,000 on, so the last of 200,000 stays below
            // 1,612,000,000 and within the range of kAllCompleted. Their ids begin with "order-",
            // which keeps them clear of the "bench-" cleanup.
            order.bind(1, id)
                .bind(2, QStringLiteral("SO-F%1").arg(o, 7, 10, QLatin1Char('0')))
                .bind(3, 1'600'000'000 + qint64(o) * 60);
            order.exec();
            for (int l = 0; l < kOrderLines; ++l) {
                line.reset();
                // Lines walk through the items in order: order 0 takes items 0 to 4, order 1 items
                // 5 to 9, and order 4,000 begins at item 0 again.
                line.bind(1, id + QStringLiteral("-%1").arg(l))
                    .bind(2, id)
                    .bind(3, itemId((o * kOrderLines + l) % kItems));
                line.exec();
            }
        }
        c.execute(QStringLiteral("INSERT INTO setting_general (name, value) VALUES "
                                 "('bench_fixture', ?)"),
                  {kMarker});
    });
    // The result of findIndex is dereferenced, so each name in the list must be known to the
    // schema.
    for (const QString &index : stockIndexes)
        c.execute(Schema::createIndexSql(*Schema::findIndex(index)));
}

const QString &fixturePath()
{
    // Runs once per process, at the first benchmark that needs the ledger. The benchmarks call it
    // before their loops, some only for this effect, so building stays out of the timings.
    static const QString path = [] {
        if (!fixtureIsReady()) {
            std::fprintf(stderr, "Building the 2M-row ledger in %s ...\n",
                         qPrintable(fixtureFolder()));
            buildFixture();
        }
        return QDir(fixtureFolder()).filePath(QStringLiteral("brindo.db"));
    }();
    return path;
}

// Ten distinct items, different for every sale.
QList<AtomicStockMutation> saleOf(qint64 sale)
{
    QList<AtomicStockMutation> lines;
    for (int line = 0; line < kSaleLines; ++line) {
        // 104729 shares no factor with kItems, so consecutive numbers reach different items: sale
        // 0 starts with items 0, 4729 and 9458, and sale 1 with item 7290. After kItems /
        // kSaleLines sales, 2,000 at full size, the same items come round again.
        const int item = int((sale * kSaleLines + line) * 104729 % kItems);
        // Strict alternates, so each sale has five lines of either kind. Note and order are the
        // same on all lines, and BareLedger::sale relies on that by reading them from the first
        // line only.
        lines << AtomicStockMutation{.item = itemId(item),
                                     .qty = -1,
                                     .createdAt = 1'700'000'000,
                                     .note = QStringLiteral("Penjualan SO-240101001"),
                                     .orders = QStringLiteral("order-1"),
                                     .production = std::nullopt,
                                     .strict = line % 2 == 0};
    }
    return lines;
}

void setBranch(AppDatabase &db, bool scoped)
{
    // Without a resolver the database stays as it was opened, which is the unscoped case of the
    // benchmarks.
    if (scoped)
        db.setStockBranchResolver([] { return std::optional<QString>(QStringLiteral("b1")); });
}

// The app's connection uses the write-ahead log; the rollback journal is what files had before.
void setJournal(DatabaseConnection &c, bool wal)
{
    (void)c.scalar(wal ? QStringLiteral("PRAGMA journal_mode = WAL")
                       : QStringLiteral("PRAGMA journal_mode = DELETE"));
}

// Taken before a benchmark writes anything; stock rows above this id are its own and can be
// deleted afterwards.
qint64 maxStockId(DatabaseConnection &db)
{
    return db.scalar(QStringLiteral("SELECT MAX(id) FROM stocks")).toInt();
}

// One sale as the checkout hands it to OrderDao::saveOrder: the order, ten lines, their stock
// movements and the payment statement. Built outside the timed part, like the checkout does.
struct BenchSale
{
    OrdersCompanion order;
    QList<OrderItemsCompanion> lines;
    // Holds what saveOrder writes besides the order and its lines: the stock mutations and the
    // account statement.
    OrderDao::SaleRows rows;
};

// The "bench-" prefix is what the cleanups search for. The order, its lines and its statement all
// take their ids from this one.
QString saleId(qint64 sale)
{
    return QStringLiteral("bench-%1").arg(sale);
}

BenchSale benchSale(qint64 sale)
{
    const QString id = saleId(sale);
    const QString number = QStringLiteral("SO-B%1").arg(sale, 8, 10, QLatin1Char('0'));
    BenchSale out;
    // Only the values insert asks for are given here and the rest is set one by one. The total of
    // 10000 equals the ten lines of 1000 below.
    out.order =
        OrdersCompanion::insert({.id = id, .number = number, .subtotal = 10000, .total = 10000});
    out.order.status = QStringLiteral("Completed");
    out.order.createdAt = 1'700'000'000;
    out.order.paymentMethod = QStringLiteral("cash");
    out.order.branch = QStringLiteral("b1");
    // Takes items, quantities and strictness from saleOf, so the order benchmarks move the same
    // stock as the plain ones; the loop then replaces order and note on each line with this sale's
    // own.
    QList<AtomicStockMutation> stock = saleOf(sale);
    for (int l = 0; l < kSaleLines; ++l) {
        out.lines << OrderItemsCompanion{.id = id + QStringLiteral("-%1").arg(l),
                                         .orders = id,
                                         .product = QStringLiteral("product"),
                                         .item = stock[l].item,
                                         .price = 1000,
                                         .qty = 1,
                                         .subtotal = 1000};
        stock[l].orders = id;
        stock[l].note = QStringLiteral("Penjualan ") + number;
    }
    out.rows.stockMutations = stock;
    // The id, such as "bench-7-pay", keeps the prefix, so the cleanup finds the statement too.
    AccountStatementsCompanion statement = AccountStatementsCompanion::insert(
        {.id = id + QStringLiteral("-pay"), .number = QStringLiteral("TRX/B%1").arg(sale)});
    statement.type = QStringLiteral("Debit");
    statement.account = QStringLiteral("kas");
    statement.amount = 10000;
    statement.createdAt = 1'700'000'000;
    statement.entity = QStringLiteral("Orders");
    statement.entityId = id;
    statement.description = QStringLiteral("Penjualan ") + number;
    out.rows.statement = statement;
    return out;
}

// The sale counter starts at 0 in each benchmark call, so rows left behind would meet the same
// order ids again. Stock rows are recognised by id, the others by the "bench-" prefix.
void deleteBenchSales(DatabaseConnection &c, qint64 firstStockId)
{
    c.execute(QStringLiteral("DELETE FROM stocks WHERE id > ?"), {firstStockId});
    c.execute(QStringLiteral("DELETE FROM order_items WHERE orders LIKE 'bench-%'"));
    c.execute(QStringLiteral("DELETE FROM orders WHERE id LIKE 'bench-%'"));
    c.execute(QStringLiteral("DELETE FROM account_statements WHERE id LIKE 'bench-%'"));
}

void BM_AtomicSaleInTransaction(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    setBranch(db, state.range(0) != 0);
    DatabaseConnection &c = db.connection();
    // One transaction around the whole loop keeps commits out of the timing, and the rollback puts
    // the ledger back without any deletes. Rows of earlier iterations stay visible to later ones
    // until then.
    c.execute(QStringLiteral("BEGIN"));
    qint64 sale = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(applyAtomicStockMutations(db, saleOf(sale++)));
    c.execute(QStringLiteral("ROLLBACK"));
}
BENCHMARK(BM_AtomicSaleInTransaction)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("branch")
    ->Unit(benchmark::kMicrosecond);

void BM_AtomicSaleCommitted(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    setBranch(db, state.range(0) != 0);
    // Set before any transaction begins, as SQLite can't move into or out of write-ahead logging
    // inside one.
    setJournal(db.connection(), state.range(1) != 0);
    const qint64 firstId = maxStockId(db.connection());
    qint64 sale = 0;
    // Building the lines with saleOf is part of the measured time here, and equally in
    // BM_BareSaleCommitted, so the comparison holds.
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            db.transaction([&] { return applyAtomicStockMutations(db, saleOf(sale++)); }));
    }
    db.connection().execute(QStringLiteral("DELETE FROM stocks WHERE id > ?"), {firstId});
    // The write-ahead mode is recorded in the database file, so a benchmark that switched to
    // DELETE has to switch back for those that open the ledger after it.
    setJournal(db.connection(), true);
}
// All four combinations run; the first value is the branch scope, the second the journal.
BENCHMARK(BM_AtomicSaleCommitted)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"branch", "wal"})
    ->Unit(benchmark::kMicrosecond);

void BM_OrderSaleInTransaction(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    setBranch(db, true);
    // saveOrder joins this open transaction, which is rolled back at the end.
    struct RollBack
    {
    };
    // The exception is the way out of db.transaction without a commit. It is thrown only once the
    // loop has finished, and caught here because it marks no error.
    try {
        db.transaction([&] {
            qint64 sale = 0;
            for (auto _ : state) {
                // The timer is paused while the sale is built. Pausing costs a little itself, and
                // BM_BareOrderSaleInTransaction pauses in the same way, so both sides carry it.
                state.PauseTiming();
                const BenchSale input = benchSale(sale++);
                state.ResumeTiming();
                db.orderDao().saveOrder(input.order, input.lines, input.rows);
            }
            throw RollBack{};
        });
    } catch (const RollBack &) {
    }
}
BENCHMARK(BM_OrderSaleInTransaction)->Unit(benchmark::kMicrosecond);

void BM_OrderSaleCommitted(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    setBranch(db, true);
    DatabaseConnection &c = db.connection();
    setJournal(c, state.range(0) != 0);
    const qint64 firstId = maxStockId(c);
    qint64 sale = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const BenchSale input = benchSale(sale++);
        state.ResumeTiming();
        // No transaction is open around this call, so the time includes saveOrder's own commit.
        db.orderDao().saveOrder(input.order, input.lines, input.rows);
    }
    // The deletes run untimed and still in the journal mode under test; the file returns to the
    // write-ahead log only after them.
    deleteBenchSales(c, firstId);
    setJournal(c, true);
}
BENCHMARK(BM_OrderSaleCommitted)->Arg(0)->Arg(1)->ArgName("wal")->Unit(benchmark::kMicrosecond);

// The balance a sale line checks, for the best seller (15,000 movements) and a tail item.
void BM_BalanceCheck(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    setBranch(db, state.range(1) != 0);
    // The two ends of the range: 15,000 movements against four.
    const QString item = state.range(0) != 0 ? kBestSeller : QStringLiteral("tail-0003");
    DatabaseConnection &c = db.connection();
    for (auto _ : state) {
        // Building the SQL and preparing the statement are timed along with the read, while
        // BM_BareBalanceCheck reuses one prepared statement. The difference between the two
        // includes that work.
        Statement balance = c.prepare(StockBalance::itemQuery(db));
        balance.bind(1, item);
        benchmark::DoNotOptimize(balance.step() ? balance.int64(0) : 0);
    }
}
BENCHMARK(BM_BalanceCheck)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"best_seller", "branch"})
    ->Unit(benchmark::kMicrosecond);

// The order history's summary over every order with an empty search, beside the same query
// with no search condition at all and as it was written before ("LIKE '%%'" on every row and
// the customers join).
const QString kSummaryHead = QStringLiteral(
    "SELECT COUNT(orders.id) AS cnt, COALESCE(SUM(orders.total),0) AS total FROM orders ");
// Placeholders are one status, then the two ends of the time range. Arguments have to come in that
// order, and a second status would need another placeholder.
const QString kSummaryWhere = QStringLiteral("WHERE orders.is_deleted = 0 AND orders.status IN "
                                             "(?) AND orders.created_at BETWEEN ? AND ? ");
// A range from 0 to 2,000,000,000 takes in each order of the fixture, so the time condition
// filters nothing out.
const OrderListFilter kAllCompleted{
    .from = 0, .to = 2'000'000'000, .statuses = {QStringLiteral("Completed")}};

void BM_OrderSummaryEmptySearch(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    const OrderQueryDao dao(db);
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.orderSummary(kAllCompleted));
}
BENCHMARK(BM_OrderSummaryEmptySearch)->Unit(benchmark::kMillisecond);

void BM_OrderSummaryNoSearchCondition(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    // The same status and range as kAllCompleted, in the order kSummaryWhere binds them, so that
    // both summaries cover the same orders.
    const SqlArgs args = {QStringLiteral("Completed"), qint64(0), qint64(2'000'000'000)};
    for (auto _ : state)
        benchmark::DoNotOptimize(db.connection().selectOne(kSummaryHead + kSummaryWhere, args));
}
BENCHMARK(BM_OrderSummaryNoSearchCondition)->Unit(benchmark::kMillisecond);

void BM_OrderSummaryEmptySearchAsBefore(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    // The join has to stand between the two shared pieces, since it belongs before WHERE. IFNULL
    // turns a missing customer's name into an empty string, which the pattern can match where NULL
    // could not.
    const QString sql =
        kSummaryHead + QStringLiteral("LEFT JOIN customers ON customers.id = orders.customer ")
        + kSummaryWhere
        + QStringLiteral("AND (orders.number LIKE ? OR IFNULL(customers.name,'') LIKE ?) ");
    // "%%" is what an empty search text between two percent signs gives. It matches any string, so
    // the extra conditions cost time without changing which orders are counted.
    const SqlArgs args = {QStringLiteral("Completed"), qint64(0), qint64(2'000'000'000),
                          QStringLiteral("%%"), QStringLiteral("%%")};
    for (auto _ : state)
        benchmark::DoNotOptimize(db.connection().selectOne(sql, args));
}
BENCHMARK(BM_OrderSummaryEmptySearchAsBefore)->Unit(benchmark::kMillisecond);

// The same reads and rows with SQLite's C API alone: statements prepared once, no checks.
class BareLedger final
{
public:
    BareLedger(bool scoped, bool wal)
    {
        // fixturePath builds the ledger if needed, so this class can be used without a separate
        // call first.
        if (sqlite3_open(fixturePath().toUtf8().constData(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open the ledger");
        // Comes before any statement is prepared, because the journal can't be changed while one
        // is running.
        exec(wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
        // Syncs at each commit. Unlike the write-ahead mode this setting belongs to the connection
        // and is not kept in the file, so it needs no restoring.
        exec("PRAGMA synchronous = FULL");
        // The scoped sum counts rows of b1 and rows without a branch. For "tail-0003" it gives 15,
        // and the unscoped one 20.
        const char *balance =
            scoped ? "SELECT COALESCE(SUM(qty),0) AS bal FROM stocks WHERE item = ? AND "
                     "is_deleted != 1 AND (branch IS NULL OR branch = 'b1')"
                   : "SELECT COALESCE(SUM(qty),0) AS bal FROM stocks WHERE item = ? AND "
                     "is_deleted != 1";
        prepare(balance, &m_balance);
        // The card and the production are written as NULL in the SQL and take no parameter, so
        // parameter 7 is the order and 8 the branch.
        prepare("INSERT INTO stocks (item, type, qty, stock, note, created_at, stock_card, orders, "
                "production, branch) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, NULL, ?)",
                &m_insert);
        prepare("INSERT INTO orders (id, number, subtotal, total, status, created_at, "
                "payment_method, branch) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                &m_order);
        prepare("INSERT INTO order_items (id, orders, product, item, price, qty, subtotal) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                &m_line);
        prepare("INSERT INTO account_statements (id, number, type, account, amount, created_at, "
                "entity, entity_id, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                &m_statement);
        // Points at a string literal, which outlives the statements; null makes sale() write rows
        // without a branch.
        m_branch = scoped ? "b1" : nullptr;
    }
    ~BareLedger()
    {
        // Statements go first: one that last returned a row still holds a read open, which would
        // stand in the way of the journal switch, and sqlite3_close refuses a connection with
        // statements left. Finalizing a null statement does nothing.
        for (sqlite3_stmt *stmt : {m_balance, m_insert, m_order, m_line, m_statement})
            sqlite3_finalize(stmt);
        exec("PRAGMA journal_mode = WAL");
        sqlite3_close(m_db);
    }
    // A copy would finalize the same statements and close the same connection a second time.
    BareLedger(const BareLedger &) = delete;
    BareLedger &operator=(const BareLedger &) = delete;

    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // The stock part of a sale: ten balance reads and ten rows.
    void sale(const QList<AtomicStockMutation> &lines)
    {
        // All balances are read before the first row is written. This works because the ten items
        // of a sale differ, so no line changes the balance of another.
        qint64 balances[kSaleLines];
        QByteArray items[kSaleLines];
        for (int i = 0; i < kSaleLines; ++i) {
            // The converted id is kept for the second loop, so each item is converted only once.
            items[i] = lines[i].item.toUtf8();
            sqlite3_reset(m_balance);
            bindText(m_balance, 1, items[i]);
            balances[i] =
                sqlite3_step(m_balance) == SQLITE_ROW ? sqlite3_column_int64(m_balance, 0) : 0;
        }
        // Taken from the first line for all ten. Both must be set, as the optionals are
        // dereferenced unchecked.
        const QByteArray note = lines[0].note->toUtf8();
        const QByteArray order = lines[0].orders->toUtf8();
        for (int i = 0; i < kSaleLines; ++i) {
            const qint64 qty = lines[i].qty;
            sqlite3_reset(m_insert);
            bindText(m_insert, 1, items[i]);
            sqlite3_bind_text(m_insert, 2, qty > 0 ? "In" : "Out", -1, SQLITE_STATIC);
            sqlite3_bind_int64(m_insert, 3, qty);
            // The row stores the balance after the movement: an item at 781 sold once gets 780.
            sqlite3_bind_int64(m_insert, 4, balances[i] + qty);
            bindText(m_insert, 5, note);
            sqlite3_bind_int64(m_insert, 6, lines[i].createdAt);
            bindText(m_insert, 7, order);
            if (m_branch)
                sqlite3_bind_text(m_insert, 8, m_branch, -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(m_insert, 8);
            sqlite3_step(m_insert);
            benchmark::DoNotOptimize(sqlite3_last_insert_rowid(m_db));
        }
    }

    // The rows OrderDao::saveOrder writes for the same sale, in its order.
    void orderSale(const BenchSale &input)
    {
        // One order, ten lines, ten balance reads with ten stock rows and one statement: 22 rows
        // in all. It opens no transaction, so callers put BEGIN around it.
        const OrdersCompanion &o = input.order;
        const QByteArray id = utf8(o.id);
        sqlite3_reset(m_order);
        bindText(m_order, 1, id);
        bindText(m_order, 2, utf8(o.number));
        sqlite3_bind_int64(m_order, 3, number(o.subtotal));
        sqlite3_bind_int64(m_order, 4, number(o.total));
        bindText(m_order, 5, utf8(o.status));
        sqlite3_bind_int64(m_order, 6, number(o.createdAt));
        bindText(m_order, 7, utf8(o.paymentMethod));
        bindText(m_order, 8, utf8(o.branch));
        sqlite3_step(m_order);
        for (const OrderItemsCompanion &l : input.lines) {
            sqlite3_reset(m_line);
            bindText(m_line, 1, utf8(l.id));
            bindText(m_line, 2, id);
            bindText(m_line, 3, utf8(l.product));
            bindText(m_line, 4, utf8(l.item));
            sqlite3_bind_int64(m_line, 5, number(l.price));
            sqlite3_bind_int64(m_line, 6, number(l.qty));
            sqlite3_bind_int64(m_line, 7, number(l.subtotal));
            sqlite3_step(m_line);
        }
        sale(input.rows.stockMutations);
        // The statement is optional in SaleRows and dereferenced here, so the input must carry
        // one, as benchSale's does.
        const AccountStatementsCompanion &st = *input.rows.statement;
        sqlite3_reset(m_statement);
        bindText(m_statement, 1, utf8(st.id));
        bindText(m_statement, 2, utf8(st.number));
        bindText(m_statement, 3, utf8(st.type));
        bindText(m_statement, 4, utf8(st.account));
        sqlite3_bind_int64(m_statement, 5, number(st.amount));
        sqlite3_bind_int64(m_statement, 6, number(st.createdAt));
        bindText(m_statement, 7, utf8(st.entity));
        bindText(m_statement, 8, utf8(st.entityId));
        bindText(m_statement, 9, utf8(st.description));
        sqlite3_step(m_statement);
    }

    qint64 balance(const QByteArray &item)
    {
        // Reset at the start and not at the end, so the statement rests on its last row between
        // calls.
        sqlite3_reset(m_balance);
        bindText(m_balance, 1, item);
        return sqlite3_step(m_balance) == SQLITE_ROW ? sqlite3_column_int64(m_balance, 0) : 0;
    }

    qint64 maxId()
    {
        sqlite3_stmt *stmt = nullptr;
        // Prepared and finalized on the spot, as it runs once per benchmark, outside the timed
        // loop.
        sqlite3_prepare_v2(m_db, "SELECT MAX(id) FROM stocks", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const qint64 id = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return id;
    }

    // The counterpart of deleteBenchSales for this connection. After BM_BareSaleCommitted only the
    // first delete finds rows, since those sales write no orders, lines or statements.
    void deleteAfter(qint64 id)
    {
        exec(QByteArray("DELETE FROM stocks WHERE id > " + QByteArray::number(id)).constData());
        exec("DELETE FROM order_items WHERE orders LIKE 'bench-%'");
        exec("DELETE FROM orders WHERE id LIKE 'bench-%'");
        exec("DELETE FROM account_statements WHERE id LIKE 'bench-%'");
    }

private:
    // Both helpers expect a value that is set and not null; benchSale fills each field that
    // orderSale reads.
    static QByteArray utf8(const Value<QString> &value) { return value.value()->toUtf8(); }
    static qint64 number(const Value<qint64> &value) { return *value.value(); }
    void prepare(const char *sql, sqlite3_stmt **stmt)
    {
        // A table or column that no longer fits the SQL shows up here, while the ledger is being
        // set up, and SQLite's message names it.
        if (sqlite3_prepare_v2(m_db, sql, -1, stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // SQLITE_TRANSIENT: the bytes may be a temporary.
    static void bindText(sqlite3_stmt *stmt, int index, const QByteArray &text)
    {
        // The length is passed along, so SQLite doesn't search for a terminating zero.
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }

    sqlite3 *m_db = nullptr;
    // Prepared in the constructor and reused until the destructor, so no iteration pays for
    // parsing SQL.
    sqlite3_stmt *m_balance = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_order = nullptr;
    sqlite3_stmt *m_line = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    const char *m_branch = nullptr;
};

void BM_BareSaleInTransaction(benchmark::State &state)
{
    BareLedger ledger(state.range(0) != 0, true);
    // The counterpart of BM_AtomicSaleInTransaction: one transaction over all iterations and no
    // commit in the timing.
    ledger.exec("BEGIN");
    qint64 sale = 0;
    for (auto _ : state)
        ledger.sale(saleOf(sale++));
    // Has to end the transaction before the ledger is destroyed, since the destructor sets the
    // journal mode.
    ledger.exec("ROLLBACK");
}
BENCHMARK(BM_BareSaleInTransaction)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("branch")
    ->Unit(benchmark::kMicrosecond);

void BM_BareSaleCommitted(benchmark::State &state)
{
    BareLedger ledger(state.range(0) != 0, state.range(1) != 0);
    const qint64 firstId = ledger.maxId();
    qint64 sale = 0;
    for (auto _ : state) {
        // Takes the write lock before the balance reads. A plain BEGIN would start as a reader and
        // have to upgrade at the first insert.
        ledger.exec("BEGIN IMMEDIATE");
        ledger.sale(saleOf(sale++));
        ledger.exec("COMMIT");
    }
    // Untimed, and done before the destructor returns the file to the write-ahead log.
    ledger.deleteAfter(firstId);
}
BENCHMARK(BM_BareSaleCommitted)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"branch", "wal"})
    ->Unit(benchmark::kMicrosecond);

void BM_BareOrderSaleInTransaction(benchmark::State &state)
{
    // Scoped to b1 and on the write-ahead log, as in BM_OrderSaleInTransaction, so the two differ
    // only in who writes the rows.
    BareLedger ledger(true, true);
    ledger.exec("BEGIN");
    qint64 sale = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const BenchSale input = benchSale(sale++);
        state.ResumeTiming();
        ledger.orderSale(input);
    }
    ledger.exec("ROLLBACK");
}
BENCHMARK(BM_BareOrderSaleInTransaction)->Unit(benchmark::kMicrosecond);

void BM_BareOrderSaleCommitted(benchmark::State &state)
{
    BareLedger ledger(true, state.range(0) != 0);
    const qint64 firstId = ledger.maxId();
    qint64 sale = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const BenchSale input = benchSale(sale++);
        state.ResumeTiming();
        // The timer already runs here, so opening the transaction and committing it count, as they
        // do within saveOrder.
        ledger.exec("BEGIN IMMEDIATE");
        ledger.orderSale(input);
        ledger.exec("COMMIT");
    }
    ledger.deleteAfter(firstId);
}
BENCHMARK(BM_BareOrderSaleCommitted)->Arg(0)->Arg(1)->ArgName("wal")->Unit(benchmark::kMicrosecond);

void BM_BareBalanceCheck(benchmark::State &state)
{
    BareLedger ledger(state.range(1) != 0, true);
    // Converted once before the loop, which leaves the bind and the sum over the item's rows as
    // the timed work.
    const QByteArray item = state.range(0) != 0 ? kBestSeller.toUtf8() : QByteArray("tail-0003");
    for (auto _ : state)
        benchmark::DoNotOptimize(ledger.balance(item));
}
// The same argument pairs in the same order as BM_BalanceCheck, so the results line up one to one.
BENCHMARK(BM_BareBalanceCheck)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"best_seller", "branch"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
