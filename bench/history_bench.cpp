// The routines that must not slow down as a shop's history grows, on shops of 10,000, 200,000
// and 1,000,000 sales (history_shop.h): the committed sale, an item's balance, the stock value,
// the month's best sellers and the year's sales report, and start-up up to the first screen's
// first read, after a clean close and after a crash. The sale runs interleaved with a bare SQLite
// floor that writes the same rows with index-friendly SQL on its own copy of the shop (two
// connections on one file would throw away each other's page cache at every commit, which no
// till does); each iteration times both, and the counters give their means and the ratio. The
// best sellers run interleaved with their floor too: the same ranking without a single name.
// Shops are built on first use (the largest takes some minutes and a few gigabytes in the temp
// folder). BRINDO_BENCH_HISTORY_SIZES=10000,200000 limits the sizes. ProSale is the same sale in
// pro on an offline till of a shop moved to the cloud, which queues its writes and keeps them
// beside the sale until the cloud has them: the second commit, to the outbox of the sync
// database, is timed with it, and its floor writes the same business rows and the same outbox
// rows to two files. KeptWrites sells BRINDO_BENCH_KEPT_SALES sales (10,000 unless given) in
// lite and in pro, pushes the pro ones to a cloud that takes every write at once, and counts the
// rows and bytes the kept writes hold (lite_kept_*, pro_kept_*; unsent_kept_* before the push),
// with the push's own milliseconds a sale on the device.

#include "bare_sqlite.h"
#include "bench_fixture.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/date_x.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_balance.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/outbox_pusher.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_store.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"
#include "application/reports/data/report_repository.h"
#include "domain/reports/report_period.h"
#include "bench_size.h"
#include "history_shop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString folderOf(int orders)
{
    return QFileInfo(HistoryShop::ensure(orders)).absolutePath();
}

CartState cartOf(qint64 sale)
{
    CartState cart;
    for (int line = 0; line < HistoryShop::kLinesPerOrder; ++line) {
        const QString item = HistoryShop::sellableItem((sale * 5 + line) * 104729);
        cart.lines << CartLine{.itemId = item,
                               .productId = QStringLiteral("p-") + item,
                               .name = QStringLiteral("Produk"),
                               .price = 8000,
                               .cost = 4200.5,
                               .qty = 1 + line % 3,
                               .stockEnabled = true};
    }
    return cart;
}

// The sale's rows with SQLite's C API alone, statements prepared once: the numbers and the
// balances through their indexes, the raw-material check by primary key.
class BareTill final : public BareSqlite
{
public:
    // Opens the file with the pragmas the application's connection `app` runs with.
    BareTill(const QString &path, DatabaseConnection &app)
        : BareSqlite(path)
    {
        for (const char *pragma :
             {"journal_mode", "synchronous", "foreign_keys", "recursive_triggers"}) {
            const QString value =
                app.scalar(QStringLiteral("PRAGMA %1").arg(QString::fromLatin1(pragma))).toText();
            exec(QByteArray("PRAGMA ") + pragma + " = " + value.toUtf8());
        }
        sqlite3_busy_timeout(handle(), 5000);
        m_numbers = prepare("SELECT number FROM orders WHERE number >= ? AND number < ?");
        m_statementNumbers =
            prepare("SELECT number FROM account_statements WHERE number >= ? AND number < ?");
        m_raw = prepare("SELECT count(*) FROM items WHERE id = ? AND +item_role = 'raw_material'");
        m_order = prepare("INSERT INTO orders (id, number, subtotal, total, payment_method,"
                          " payment_amount, status, created_at, order_type) VALUES (?, ?, ?, ?,"
                          " 'cash', 1000000, 'Completed', ?, 'Takeaway')");
        m_line = prepare("INSERT INTO order_items (id, orders, product, item, cost, price, qty,"
                         " total_cost, subtotal) VALUES (?, ?, ?, ?, 4201, ?, ?, ?, ?)");
        m_balance = prepare("SELECT COALESCE(SUM(qty),0) FROM stock_balances WHERE item = ?");
        m_stock = prepare("INSERT INTO stocks (item, type, qty, stock, note, created_at, orders)"
                          " VALUES (?, 'Out', ?, ?, ?, ?, ?)");
        m_statement = prepare("INSERT INTO account_statements (id, number, type, account, amount,"
                              " created_at, entity, entity_id, description) VALUES (?, ?,"
                              " 'Debit', 'acc-cash', ?, ?, 'Orders', ?, ?)");
    }
    void sale(qint64 n)
    {
        const CartState cart = cartOf(n);
        exec("BEGIN IMMEDIATE");
        const qint64 now = DateX::nowUnix();
        const QByteArray day = DateX::receiptDate().toUtf8();
        const QByteArray number = "SO-" + day + pad(next(m_numbers, "SO-" + day));
        const QByteArray statementNumber =
            "TRX/" + day + "/" + pad(next(m_statementNumbers, "TRX/" + day + "/"));
        const QByteArray id = "bare-" + QByteArray::number(n);
        const QByteArray note = "Penjualan " + number;
        for (const CartLine &line : cart.lines) {
            reset(m_raw);
            text(m_raw, 1, line.itemId.toUtf8());
            sqlite3_step(m_raw);
            // Done with, as a till's statements are: a statement left on a row keeps its read
            // open past the commit, which holds back the log's checkpoints.
            sqlite3_reset(m_raw);
        }
        reset(m_order);
        text(m_order, 1, id);
        text(m_order, 2, number);
        sqlite3_bind_int64(m_order, 3, cart.subtotal());
        sqlite3_bind_int64(m_order, 4, cart.subtotal());
        sqlite3_bind_int64(m_order, 5, now);
        sqlite3_step(m_order);
        for (int i = 0; i < cart.lines.size(); ++i) {
            const CartLine &line = cart.lines[i];
            const QByteArray item = line.itemId.toUtf8();
            reset(m_line);
            text(m_line, 1, id + "-" + QByteArray::number(i));
            text(m_line, 2, id);
            text(m_line, 3, line.productId.toUtf8());
            text(m_line, 4, item);
            sqlite3_bind_int64(m_line, 5, line.price);
            sqlite3_bind_int64(m_line, 6, line.qty);
            sqlite3_bind_int64(m_line, 7, 4201 * line.qty);
            sqlite3_bind_int64(m_line, 8, line.price * line.qty);
            sqlite3_step(m_line);
            reset(m_balance);
            text(m_balance, 1, item);
            sqlite3_step(m_balance);
            const qint64 balance = sqlite3_column_int64(m_balance, 0);
            sqlite3_reset(m_balance);
            reset(m_stock);
            text(m_stock, 1, item);
            sqlite3_bind_int64(m_stock, 2, -line.qty);
            sqlite3_bind_int64(m_stock, 3, balance - line.qty);
            text(m_stock, 4, note);
            sqlite3_bind_int64(m_stock, 5, now);
            text(m_stock, 6, id);
            sqlite3_step(m_stock);
        }
        reset(m_statement);
        text(m_statement, 1, "stmt-" + id);
        text(m_statement, 2, statementNumber);
        sqlite3_bind_int64(m_statement, 3, cart.subtotal());
        sqlite3_bind_int64(m_statement, 4, now);
        text(m_statement, 5, id);
        text(m_statement, 6, note);
        sqlite3_step(m_statement);
        exec("COMMIT");
    }

private:
    qint64 next(sqlite3_stmt *stmt, const QByteArray &prefix)
    {
        reset(stmt);
        QByteArray upper = prefix;
        upper.back() = char(upper.back() + 1);
        text(stmt, 1, prefix);
        text(stmt, 2, upper);
        qint64 highest = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QByteArray found = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            bool ok = false;
            const qint64 suffix = found.mid(prefix.size()).toLongLong(&ok);
            if (ok && suffix > highest)
                highest = suffix;
        }
        return highest + 1;
    }

    sqlite3_stmt *m_numbers, *m_statementNumbers, *m_raw, *m_order, *m_line, *m_balance, *m_stock,
        *m_statement;
};

// The outbox rows of one sale with SQLite's C API alone, in a transaction of their own, on a
// sync database file of the floor's.
class BareOutbox final : public BareSqlite
{
public:
    BareOutbox(const QString &path, DatabaseConnection &app)
        : BareSqlite(path)
    {
        for (const char *pragma : {"journal_mode", "synchronous"}) {
            const QString value =
                app.scalar(QStringLiteral("PRAGMA %1").arg(QString::fromLatin1(pragma))).toText();
            exec(QByteArray("PRAGMA ") + pragma + " = " + value.toUtf8());
        }
        sqlite3_busy_timeout(handle(), 5000);
        m_insert = prepare("INSERT INTO sync_outbox (id, collection, op, local_pk, payload, branch,"
                           " created_at, checkout_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    }
    // rows: (collection, op, local pk, payload) of the sale, as the application queued them.
    void queue(const QList<QList<QByteArray>> &rows, const QByteArray &sale)
    {
        exec("BEGIN IMMEDIATE");
        const qint64 now = DateX::nowUnix();
        int n = 0;
        for (const QList<QByteArray> &row : rows) {
            reset(m_insert);
            text(m_insert, 1, sale + "-" + QByteArray::number(n++));
            for (int column = 0; column < 4; ++column)
                text(m_insert, 2 + column, row[column]);
            text(m_insert, 6, "branch-bench");
            sqlite3_bind_int64(m_insert, 7, now);
            text(m_insert, 8, sale);
            sqlite3_step(m_insert);
        }
        exec("COMMIT");
    }

private:
    sqlite3_stmt *m_insert;
};

QString indexesOf(DatabaseConnection &c)
{
    return c
        .scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master"
                               " WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)"))
        .toText();
}

// A copy of the shop for the floor, made once beside it and again when the shop's indexes
// changed (an upgrade widens them when the application opens the shop), so that both write
// the same indexes.
QString floorCopyOf(const QString &folder)
{
    const QString copy = folder + QStringLiteral("/floor.db");
    DatabaseConnection shop(BenchFixture::databasePath(folder));
    if (QFileInfo::exists(copy)) {
        const bool same = [&] {
            DatabaseConnection floor(copy);
            return indexesOf(floor) == indexesOf(shop);
        }();
        if (same)
            return copy;
        QFile::remove(copy);
    }
    shop.execute(QStringLiteral("VACUUM INTO ?"), {copy});
    return copy;
}

// The rows a run added, by their row ids before it; taken out again so that every run starts
// from the same shop.

struct RowMarks
{
    explicit RowMarks(DatabaseConnection &c)
    {
        for (const char *table : kTables)
            marks << c.scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM %1")
                                  .arg(QString::fromLatin1(table)))
                         .toInt();
    }
    void forget(DatabaseConnection &c) const
    {
        c.transaction([&] {
            for (int i = 0; i < marks.size(); ++i) {
                c.execute(QStringLiteral("DELETE FROM %1 WHERE rowid > ?")
                              .arg(QString::fromLatin1(kTables[i])),
                          {marks[i]});
            }
        });
    }
    static constexpr const char *kTables[] = {"stocks", "order_items", "orders",
                                              "account_statements"};
    QList<qint64> marks;
};

// The mean milliseconds of the application and of its floor over n runs, and their ratio.
void countTimes(benchmark::State &state, double app, double floor, qint64 n)
{
    state.counters["app_ms"] = app / double(n);
    state.counters["floor_ms"] = floor / double(n);
    state.counters["ratio"] = floor > 0 ? app / floor : 0;
}

// The shop of one size with its data-access objects, and the floor's copy of it; forget()
// takes out again the rows a run added to both.
struct SaleShop
{
    explicit SaleShop(int orders)
        : folder(folderOf(orders))
        , db(folder)
        , orderDao(db)
        , stock(db)
        , production(db)
        , marks(db.connection())
        , floorFile(floorCopyOf(folder))
        , floorMarks(marksOf(floorFile))
        , till(floorFile, db.connection())
    {}

    static RowMarks marksOf(const QString &file)
    {
        DatabaseConnection floorDb(file);
        return RowMarks(floorDb);
    }

    void forget()
    {
        marks.forget(db.connection());
        DatabaseConnection floorDb(floorFile);
        floorMarks.forget(floorDb);
    }

    QString folder;
    AppDatabase db;
    OrderDao orderDao;
    StockDao stock;
    ProductionDao production;
    RowMarks marks;
    QString floorFile;
    RowMarks floorMarks;
    BareTill till;
};

void BM_Sale(benchmark::State &state)
{
    SaleShop shop(int(state.range(0)));
    CheckoutRepository repository(
        {.orders = shop.orderDao, .stock = shop.stock, .production = shop.production});
    double app = 0;
    double floor = 0;
    qint64 n = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(repository.completeSale(
            cartOf(n), 1'000'000, QStringLiteral("cash"), QStringLiteral("acc-cash")));
        app += millisecondsSince(start);
        const Clock::time_point bare = Clock::now();
        shop.till.sale(n + 1'000'000);
        floor += millisecondsSince(bare);
        ++n;
    }
    countTimes(state, app, floor, n);
    shop.forget();
}

// A sync database folder beside the shop, emptied of earlier runs' entries.
QString syncFolderOf(const QString &folder, const char *name)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    SyncDatabase db(path);
    db.connection().execute(QStringLiteral("DELETE FROM sync_outbox"));
    return path;
}

// The sync side of a pro till beside the shop: its outbox, and the writes kept beside their
// changes in the shop until the cloud has them, as the application keeps them.
struct ProTill
{
    ProTill(SaleShop &shop, const char *folder)
        : syncDb(syncFolderOf(shop.folder, folder))
        , pending(shop.db, store)
    {
        (void)pending.repair();
    }

    SyncDatabase syncDb;
    SyncStore store{syncDb};
    PendingSyncWrites pending;
    // Offline, in a shop moved to the cloud: every write is queued, and kept until sent.
    std::shared_ptr<SyncRecorder> recorder =
        std::make_shared<SyncRecorder>(store, QStringLiteral("branch-bench"),
                                       SyncRecorder::Signals{}, nullptr, true, false, &pending);
};

void BM_ProSale(benchmark::State &state)
{
    SaleShop shop(int(state.range(0)));
    ProTill till(shop, "pro-sync");
    SyncDatabase &syncDb = till.syncDb;
    CheckoutRepository repository({.orders = shop.orderDao,
                                   .stock = shop.stock,
                                   .production = shop.production,
                                   .recorder = till.recorder,
                                   .isPro = true});
    const QString floorSync = syncFolderOf(shop.folder, "pro-sync-floor");
    BareOutbox outbox(QDir(floorSync).filePath(QString::fromLatin1(SyncDatabaseFile::fileName)),
                      syncDb.connection());
    double app = 0;
    double floor = 0;
    qint64 n = 0;
    qint64 queued = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(repository.completeSale(
            cartOf(n), 1'000'000, QStringLiteral("cash"), QStringLiteral("acc-cash")));
        app += millisecondsSince(start);
        // The floor queues what the sale queued.
        QList<QList<QByteArray>> rows;
        for (const ResultRow &row : syncDb.connection().select(
                 QStringLiteral("SELECT collection, op, local_pk, payload FROM sync_outbox"
                                " WHERE rowid > ? ORDER BY rowid"),
                 {queued})) {
            rows << QList<QByteArray>{row.at(0).toText().toUtf8(), row.at(1).toText().toUtf8(),
                                      row.at(2).toText().toUtf8(), row.at(3).toText().toUtf8()};
        }
        queued = syncDb.connection()
                     .scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM sync_outbox"))
                     .toInt();
        const Clock::time_point bare = Clock::now();
        shop.till.sale(n + 1'000'000);
        outbox.queue(rows, "bare-" + QByteArray::number(n));
        floor += millisecondsSince(bare);
        ++n;
    }
    countTimes(state, app, floor, n);
    shop.forget();
    shop.db.connection().execute(QStringLiteral("DELETE FROM pending_sync_writes WHERE 1"));
    // The keys the forgotten stock rows went out with.
    shop.db.connection().execute(QStringLiteral("DELETE FROM stock_sync_keys WHERE 1"));
}

// Rows and bytes (pages of the table and its index) of the writes kept in the shop.
void countKept(benchmark::State &state, DatabaseConnection &db, const char *prefix)
{
    const QString name = QString::fromLatin1(prefix);
    state.counters[(name + QStringLiteral("_kept_rows")).toStdString()] =
        double(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pending_sync_writes")).toInt());
    state.counters[(name + QStringLiteral("_kept_bytes")).toStdString()] =
        double(db.scalar(QStringLiteral(
                             "SELECT COALESCE(SUM(pgsize), 0) FROM dbstat WHERE name IN"
                             " ('pending_sync_writes', 'sqlite_autoindex_pending_sync_writes_1')"))
                   .toInt());
}

int keptSales()
{
    const int given = qEnvironmentVariableIntValue("BRINDO_BENCH_KEPT_SALES");
    return given > 0 ? given : BenchSize::of(10'000, 20);
}

void BM_KeptWrites(benchmark::State &state)
{
    SaleShop shop(int(state.range(0)));
    ProTill till(shop, "kept-sync");
    const int sales = keptSales();
    CheckoutRepository lite(
        {.orders = shop.orderDao, .stock = shop.stock, .production = shop.production});
    CheckoutRepository pro({.orders = shop.orderDao,
                            .stock = shop.stock,
                            .production = shop.production,
                            .recorder = till.recorder,
                            .isPro = true});
    // A cloud that takes every write at once, pushed as the application pushes: the repair
    // before the drain, the sales whole, the copies let go of after each pass.
    OutboxPusher pusher(till.store, [](const QString &, const QString &, const QString &,
                                       const Json &) { return true; });
    pusher.setCheckoutWriter([](const QString &, const QList<SyncWriteOperation> &operations) {
        QSet<QPair<QString, QString>> mapped;
        for (const SyncWriteOperation &operation : operations)
            mapped.insert({operation.collection, operation.localPk});
        return std::optional(mapped);
    });
    pusher.setBeforeDrain([&] { (void)till.pending.repair(); });
    pusher.setAfterSent([&](const QStringList &ids) { till.pending.confirmed(ids); });
    DatabaseConnection &db = shop.db.connection();
    double pushed = 0;
    for (auto _ : state) {
        for (int n = 0; n < sales; ++n) {
            benchmark::DoNotOptimize(lite.completeSale(cartOf(n), 1'000'000, QStringLiteral("cash"),
                                                       QStringLiteral("acc-cash")));
        }
        countKept(state, db, "lite");
        for (int n = 0; n < sales; ++n) {
            benchmark::DoNotOptimize(pro.completeSale(cartOf(n), 1'000'000, QStringLiteral("cash"),
                                                      QStringLiteral("acc-cash")));
        }
        countKept(state, db, "unsent");
        const Clock::time_point start = Clock::now();
        const Drained drained = pusher.push();
        pushed += millisecondsSince(start);
        if (drained.sent == 0 || till.store.pendingCount() != 0)
            throw std::runtime_error("the push left writes behind");
        countKept(state, db, "pro");
    }
    state.counters["push_ms_per_sale"] = pushed / double(sales) / double(state.iterations());
    shop.forget();
    db.execute(QStringLiteral("DELETE FROM pending_sync_writes WHERE 1"));
    db.execute(QStringLiteral("DELETE FROM stock_sync_keys WHERE 1"));
    till.syncDb.connection().execute(QStringLiteral("DELETE FROM sync_outbox"));
}

void BM_BestSellerBalance(benchmark::State &state)
{
    AppDatabase db(folderOf(int(state.range(0))));
    const QString item =
        BenchFixture::itemId(HistoryShop::kRawMaterials + HistoryShop::kBestSeller);
    for (auto _ : state)
        benchmark::DoNotOptimize(StockBalance::ofItem(db, item));
    state.counters["ledger_rows"] =
        double(db.connection()
                   .scalar(QStringLiteral("SELECT count(*) FROM stocks WHERE item = ?"), {item})
                   .toInt());
}

void BM_StockValue(benchmark::State &state)
{
    AppDatabase db(folderOf(int(state.range(0))));
    const StockDao stock(db);
    for (auto _ : state)
        benchmark::DoNotOptimize(stock.stockValue());
}

// The file is opened (and its schema upkeep run) at the first query; a report on a running
// till finds it open, and a run of one iteration must not time the opening.
void openBeforeTiming(AppDatabase &db)
{
    (void)db.connection().scalar(QStringLiteral("SELECT 1"));
}

// The two numbers a sale takes, over the numbers stored today.
void BM_NextNumbers(benchmark::State &state)
{
    AppDatabase db(folderOf(int(state.range(0))));
    const OrderDao orders(db);
    const QString day = DateX::receiptDate();
    openBeforeTiming(db);
    for (auto _ : state) {
        benchmark::DoNotOptimize(orders.nextOrderNumber(day));
        benchmark::DoNotOptimize(orders.nextStatementNumber(day));
    }
}

void BM_TopProductsThisMonth(benchmark::State &state)
{
    AppDatabase db(folderOf(int(state.range(0))));
    const SalesReportDao dao(db);
    const qint64 from = DateX::todayStart() - 29 * 86400;
    openBeforeTiming(db);
    // The month's lines summed per product and ranked, on the same connection: what any ranking
    // must read, before a name is looked up.
    const QString floorSql = QStringLiteral(
        "SELECT oi.product, SUM(oi.qty) AS qty, SUM(oi.subtotal) FROM order_items oi"
        " JOIN orders o ON o.id = oi.orders WHERE o.status = 'Completed' AND o.is_deleted = 0"
        " AND oi.is_deleted = 0 AND o.created_at BETWEEN ? AND ? GROUP BY oi.product"
        " HAVING qty > 0 ORDER BY qty DESC, oi.product LIMIT 8");
    double app = 0;
    double floor = 0;
    qint64 n = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(dao.topProducts(from, DateX::todayEnd(), 8));
        app += millisecondsSince(start);
        const Clock::time_point bare = Clock::now();
        benchmark::DoNotOptimize(db.connection().select(floorSql, {from, DateX::todayEnd()}));
        floor += millisecondsSince(bare);
        ++n;
    }
    state.counters["app_ms"] = app / double(n);
    state.counters["floor_ms"] = floor / double(n);
    state.counters["ratio"] = floor > 0 ? app / floor : 0;
}

void BM_SalesReportThisYear(benchmark::State &state)
{
    AppDatabase db(folderOf(int(state.range(0))));
    const ReportRepository reports(
        std::make_shared<SalesReportDao>(db), std::make_shared<StatementDao>(db),
        std::make_shared<StockDao>(db), std::make_shared<PurchaseDao>(db));
    const ReportPeriod period = ReportPeriod::of(ReportPreset::ThisYear);
    openBeforeTiming(db);
    for (auto _ : state)
        benchmark::DoNotOptimize(reports.salesReport(period));
}

// Start-up up to the first screen's first read, as the application does it: the look before the
// first screen (damagedMainDatabase), then the connection opening the file with its schema
// upkeep at the first statement, each in milliseconds. Closing the file afterwards is not timed.
struct StartupTimes
{
    double look = 0;
    double open = 0;
};

StartupTimes startUp(const QString &folder)
{
    const Clock::time_point start = Clock::now();
    if (damagedMainDatabase(folder))
        throw std::runtime_error("the bench shop failed its check");
    const Clock::time_point opening = Clock::now();
    AppDatabase db(folder);
    openBeforeTiming(db);
    return {std::chrono::duration<double, std::milli>(opening - start).count(),
            millisecondsSince(opening)};
}

// Start-up on a file closed cleanly.
void BM_Startup(benchmark::State &state)
{
    const QString folder = folderOf(int(state.range(0)));
    double check = 0;
    double open = 0;
    qint64 n = 0;
    for (auto _ : state) {
        const StartupTimes times = startUp(folder);
        check += times.look;
        open += times.open;
        state.SetIterationTime((times.look + times.open) / 1000);
        ++n;
    }
    state.counters["check_ms"] = check / double(n);
    state.counters["open_ms"] = open / double(n);
}

// Leaves the shop as a session that died with commits in its log does: the log keeps a frame
// that no checkpoint moved into the file.
void leaveUnclean(const QString &path)
{
    BareSqlite shop(path);
    sqlite3_db_config(shop.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_stmt *version = shop.prepare("PRAGMA user_version");
    if (sqlite3_step(version) != SQLITE_ROW)
        throw std::runtime_error("cannot read the shop");
    shop.exec("PRAGMA user_version = " + QByteArray::number(sqlite3_column_int64(version, 0)));
}

// Start-up after a session that died with the file open. The whole-file check the start owes
// runs behind the first screen, once the application's connection has closed here, and is
// counted apart (behind_ms).
void BM_StartupAfterCrash(benchmark::State &state)
{
    const QString folder = folderOf(int(state.range(0)));
    double look = 0;
    double open = 0;
    double behind = 0;
    qint64 n = 0;
    for (auto _ : state) {
        leaveUnclean(BenchFixture::databasePath(folder));
        const StartupTimes times = startUp(folder);
        const Clock::time_point checking = Clock::now();
        if (checkOwedMainDatabase(folder))
            throw std::runtime_error("the bench shop failed its check");
        look += times.look;
        open += times.open;
        behind += millisecondsSince(checking);
        state.SetIterationTime((times.look + times.open) / 1000);
        ++n;
    }
    state.counters["look_ms"] = look / double(n);
    state.counters["open_ms"] = open / double(n);
    state.counters["behind_ms"] = behind / double(n);
}

QList<int> sizes()
{
    QList<int> out;
    const QByteArray given = qgetenv("BRINDO_BENCH_HISTORY_SIZES");
    for (const QByteArray &size : (!given.isEmpty()     ? given
                                   : BenchSize::smoke() ? QByteArray("300")
                                                        : QByteArray("10000,200000,1000000"))
                                      .split(',')) {
        out << size.toInt();
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    for (const int size : sizes()) {
        benchmark::RegisterBenchmark("Sale", BM_Sale)->Arg(size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ProSale", BM_ProSale)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        // Tens of thousands of sales: one run.
        benchmark::RegisterBenchmark("KeptWrites", BM_KeptWrites)
            ->Arg(size)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark("NextNumbers", BM_NextNumbers)
            ->Arg(size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BestSellerBalance", BM_BestSellerBalance)
            ->Arg(size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("StockValue", BM_StockValue)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TopProductsThisMonth", BM_TopProductsThisMonth)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("SalesReportThisYear", BM_SalesReportThisYear)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Startup", BM_Startup)
            ->Arg(size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        // Each run also reads the whole file behind its first screen: a few runs only.
        benchmark::RegisterBenchmark("StartupAfterCrash", BM_StartupAfterCrash)
            ->Arg(size)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
