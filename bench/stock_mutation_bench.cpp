// A 10-line sale through applyAtomicStockMutations on a ledger of 2,000,000 stock rows over 20,000
// items, beside the same balance reads and rows written by a bare SQLite loop.
//
// The ledger is built once into the temp folder and reused by later runs. "InTransaction" runs
// every iteration inside one open transaction (rolled back at the end): the cost of the routine
// itself. "Committed" commits each sale as the app does, so it includes the journal and sync.

#include "bench_fixture.h"
#include "data/local/app_database.h"
#include "data/local/stock_mutation.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kRows = 2'000'000;
constexpr int kItems = 20'000;
constexpr int kSaleLines = 10;
const QString kMarker = QStringLiteral("2000000 rows, 20000 items, v2");

QString fixtureFolder()
{
    return BenchFixture::folder("brindo_bench_stock_ledger");
}

using BenchFixture::itemId;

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

// The ledger in time order: items interleaved, thirds in branch b1, b2 and none, 2% deleted.
void buildFixture()
{
    AppDatabase db(fixtureFolder());
    DatabaseConnection &c = db.connection();
    const QStringList stockIndexes = {
        QStringLiteral("idx_stocks_order_active"), QStringLiteral("idx_stocks_production_active"),
        QStringLiteral("idx_stocks_item_active"), QStringLiteral("idx_stocks_item_branch_active")};
    BenchFixture::fillWithoutIndexes(c, stockIndexes, [&] {
        c.transaction([&] {
            Statement insert = c.prepare(QStringLiteral(
                "INSERT INTO stocks (item, type, qty, stock, note, created_at, branch, is_deleted) "
                "VALUES (?, ?, ?, 0, 'seed', ?, ?, ?)"));
            for (int row = 0; row < kRows; ++row) {
                // Each item's rows come once per round of kItems rows.
                const int round = row / kItems;
                const qint64 qty = round % 4 == 0 ? 40 : -3;
                insert.reset();
                insert.bind(1, itemId(int(qint64(row) * 7919 % kItems)))
                    .bind(2, qty > 0 ? QStringLiteral("In") : QStringLiteral("Out"))
                    .bind(3, qty)
                    .bind(4, 1'600'000'000 + row)
                    .bind(5, branchOf(row))
                    .bind(6, round % 50 == 7);
                insert.exec();
            }
            BenchFixture::markReady(c, kMarker);
        });
    });
}

const QString &fixturePath()
{
    static const QString path = BenchFixture::ensure(fixtureFolder(), kMarker, buildFixture);
    return path;
}

// Ten distinct items, different for every sale.
QList<AtomicStockMutation> saleOf(qint64 sale)
{
    QList<AtomicStockMutation> lines;
    for (int line = 0; line < kSaleLines; ++line) {
        const int item = int((sale * kSaleLines + line) * 104729 % kItems);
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
    if (scoped)
        db.setStockBranchResolver([] { return std::optional<QString>(QStringLiteral("b1")); });
}

qint64 maxStockId(DatabaseConnection &db)
{
    return db.scalar(QStringLiteral("SELECT MAX(id) FROM stocks")).toInt();
}

void BM_AtomicSaleInTransaction(benchmark::State &state)
{
    (void)fixturePath();
    AppDatabase db(fixtureFolder());
    setBranch(db, state.range(0) != 0);
    DatabaseConnection &c = db.connection();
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
    const qint64 firstId = maxStockId(db.connection());
    qint64 sale = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            db.transaction([&] { return applyAtomicStockMutations(db, saleOf(sale++)); }));
    }
    db.connection().execute(QStringLiteral("DELETE FROM stocks WHERE id > ?"), {firstId});
}
BENCHMARK(BM_AtomicSaleCommitted)->Arg(0)->Arg(1)->ArgName("branch")->Unit(benchmark::kMicrosecond);

// The same reads and rows with SQLite's C API alone: statements prepared once, no checks.
class BareLedger final
{
public:
    explicit BareLedger(bool scoped)
    {
        if (sqlite3_open(fixturePath().toUtf8().constData(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open the ledger");
        const char *balance =
            scoped ? "SELECT COALESCE(SUM(qty),0) AS bal FROM stocks WHERE item = ? AND "
                     "is_deleted != 1 AND (branch IS NULL OR branch = 'b1')"
                   : "SELECT COALESCE(SUM(qty),0) AS bal FROM stocks WHERE item = ? AND "
                     "is_deleted != 1";
        sqlite3_prepare_v2(m_db, balance, -1, &m_balance, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO stocks (item, type, qty, stock, note, created_at, "
                           "stock_card, orders, production, branch) VALUES (?, ?, ?, ?, ?, ?, "
                           "NULL, ?, NULL, ?)",
                           -1, &m_insert, nullptr);
        m_branch = scoped ? "b1" : nullptr;
    }
    ~BareLedger()
    {
        sqlite3_finalize(m_balance);
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    BareLedger(const BareLedger &) = delete;
    BareLedger &operator=(const BareLedger &) = delete;

    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    void sale(qint64 number)
    {
        const QList<AtomicStockMutation> lines = saleOf(number);
        qint64 balances[kSaleLines];
        QByteArray items[kSaleLines];
        for (int i = 0; i < kSaleLines; ++i) {
            items[i] = lines[i].item.toUtf8();
            sqlite3_reset(m_balance);
            sqlite3_bind_text(m_balance, 1, items[i].constData(), int(items[i].size()),
                              SQLITE_STATIC);
            balances[i] =
                sqlite3_step(m_balance) == SQLITE_ROW ? sqlite3_column_int64(m_balance, 0) : 0;
        }
        const QByteArray note = lines[0].note->toUtf8();
        const QByteArray order = lines[0].orders->toUtf8();
        for (int i = 0; i < kSaleLines; ++i) {
            const qint64 qty = lines[i].qty;
            sqlite3_reset(m_insert);
            sqlite3_bind_text(m_insert, 1, items[i].constData(), int(items[i].size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(m_insert, 2, qty > 0 ? "In" : "Out", -1, SQLITE_STATIC);
            sqlite3_bind_int64(m_insert, 3, qty);
            sqlite3_bind_int64(m_insert, 4, balances[i] + qty);
            sqlite3_bind_text(m_insert, 5, note.constData(), int(note.size()), SQLITE_STATIC);
            sqlite3_bind_int64(m_insert, 6, lines[i].createdAt);
            sqlite3_bind_text(m_insert, 7, order.constData(), int(order.size()), SQLITE_STATIC);
            if (m_branch)
                sqlite3_bind_text(m_insert, 8, m_branch, -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(m_insert, 8);
            sqlite3_step(m_insert);
            benchmark::DoNotOptimize(sqlite3_last_insert_rowid(m_db));
        }
    }

    qint64 maxId()
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT MAX(id) FROM stocks", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const qint64 id = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return id;
    }

    void deleteAfter(qint64 id)
    {
        exec(QByteArray("DELETE FROM stocks WHERE id > " + QByteArray::number(id)).constData());
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_balance = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    const char *m_branch = nullptr;
};

void BM_BareSaleInTransaction(benchmark::State &state)
{
    BareLedger ledger(state.range(0) != 0);
    ledger.exec("BEGIN");
    qint64 sale = 0;
    for (auto _ : state)
        ledger.sale(sale++);
    ledger.exec("ROLLBACK");
}
BENCHMARK(BM_BareSaleInTransaction)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("branch")
    ->Unit(benchmark::kMicrosecond);

void BM_BareSaleCommitted(benchmark::State &state)
{
    BareLedger ledger(state.range(0) != 0);
    const qint64 firstId = ledger.maxId();
    qint64 sale = 0;
    for (auto _ : state) {
        ledger.exec("BEGIN IMMEDIATE");
        ledger.sale(sale++);
        ledger.exec("COMMIT");
    }
    ledger.deleteAfter(firstId);
}
BENCHMARK(BM_BareSaleCommitted)->Arg(0)->Arg(1)->ArgName("branch")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
