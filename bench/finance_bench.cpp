// The finance page's local reads on a generated ledger: 200,000 statements over two years on
// five accounts, 1,000 of them today. Argument 0 runs without the index on
// (account, is_deleted, amount), argument 1 with it. The database file is written once per run
// into a temporary folder.

#include "bench_fixture.h"
#include "bench_size.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "data/local/daos/account_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/schema_registry.h"
#include "application/finance/data/finance_repository.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// The second number is the size of a smoke run. kToday must stay below kStatements, because the
// gap between history rows is a division by their difference.
const int kStatements = BenchSize::of(200000, 500);
const int kToday = BenchSize::of(1000, 10);
constexpr int kAccounts = 5;
constexpr qint64 kDay = 86400;
constexpr qint64 kDays = 730;
// 2025-03-10 10:00 in Jakarta.
constexpr qint64 kNow = 1741575600;
// Midnight in Jakarta, ten hours (36,000 s) before kNow. The prefix in BM_NextNumber spells out
// the same day, so these three values have to change together.
constexpr qint64 kTodayStart = 1741539600;
const QString kBalanceIndex = QStringLiteral("idx_account_statements_account");

using BenchDatabase = BenchFixture::FileDatabase;

// Fills an empty database. The fixed seed and the fixed order of draws give the same ledger on
// every run; an added or moved pick() changes all rows after it.
void generateLedger(DatabaseConnection &db)
{
    db.executeScript(Schema::createScript());
    std::mt19937 random(20250310);
    // Gives 0 to n - 1. A plain remainder is used because the standard fixes mt19937's output but
    // not that of its distributions.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // One transaction for all rows, so the inserts do not each pay for a commit.
    db.transaction([&] {
        Statement account = db.prepare(
            QStringLiteral("INSERT INTO accounts (id, type, subtype, name, description, is_deleted)"
                           " VALUES (?, 'Asset', ?, ?, ?, 0)"));
        for (int a = 0; a < kAccounts; ++a) {
            const QString name = QStringLiteral("Akun %1").arg(a);
            account.reset();
            // acc-0 is the cash account and acc-1 to acc-4 are banks.
            account.bind(1, QStringLiteral("acc-%1").arg(a))
                .bind(2, a == 0 ? QStringLiteral("Cash") : QStringLiteral("Bank"))
                .bind(3, name)
                .bind(4, name);
            account.exec();
        }
        Statement row = db.prepare(QStringLiteral(
            "INSERT INTO account_statements (id, number, type, account, amount, created_at,"
            " entity, description, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const qint64 historyStart = kTodayStart - kDays * kDay;
        // Rounded down, so history ends before today starts: 63,072,000 s / 199,000 rows gives 316
        // s, and the last row falls about two days short of midnight.
        const qint64 spacing = (kDays * kDay) / (kStatements - kToday);
        for (int i = 0; i < kStatements; ++i) {
            const bool today = i >= kStatements - kToday;
            // Today's rows are 30 s apart from midnight. The last of 1,000 is at 29,970 s, about
            // 08:19, still before kNow.
            const qint64 at = today ? kTodayStart + (i - (kStatements - kToday)) * 30
                                    : historyStart + qint64(i) * spacing;
            // About a third of the rows are negative, from -1,000 to -500,999; the others run from
            // 1,000 to 900,999. The sign also picks Credit or Debit below.
            const qint64 amount = pick(3) == 0 ? -(1000 + pick(500000)) : 1000 + pick(900000);
            row.reset();
            // The number ends in the row's index over the whole ledger, not a count per day, so
            // today's suffixes in a full run are 199000 to 199999.
            row.bind(1, QStringLiteral("st-%1").arg(i))
                .bind(2, QStringLiteral("TRX/%1/%2")
                             .arg(DateX::receiptDate(DateX::fromUnix(at)))
                             .arg(DateX::pad3(i)))
                .bind(3, amount < 0 ? QStringLiteral("Credit") : QStringLiteral("Debit"))
                .bind(4, QStringLiteral("acc-%1").arg(pick(kAccounts)))
                .bind(5, amount)
                .bind(6, at)
                .bind(7, pick(4) == 0 ? QStringLiteral("Orders") : QStringLiteral("Manual"))
                .bind(8, QStringLiteral("Mutasi %1").arg(i))
                .bind(9, pick(50) == 0);
            row.exec();
        }
    });
    // Runs after the inserts so that SQLite's planner statistics describe the full tables.
    db.execute(QStringLiteral("ANALYZE"));
}

// Built on the first call, which comes from a Finance constructor and so before any timed loop;
// later benchmarks share the same file.
BenchDatabase &ledger()
{
    // Declared before the database so that it is destroyed after it: the file is closed before its
    // folder is removed.
    static QTemporaryDir folder;
    static std::unique_ptr<BenchDatabase> database = [] {
        auto db = std::make_unique<BenchDatabase>(folder.filePath(QStringLiteral("ledger.db")));
        generateLedger(db->connection());
        return db;
    }();
    return *database;
}

struct Finance
{
    explicit Finance(const benchmark::State &state)
    {
        DatabaseConnection &db = ledger().connection();
        // The file is shared, so an earlier run with argument 1 leaves the index behind. Dropping
        // it first makes each run independent of the order.
        db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(kBalanceIndex));
        if (state.range(0))
            db.execute(Schema::createIndexSql(*Schema::findIndex(kBalanceIndex)));
    }

    ScopedFixedClock clock{kNow};
    AccountDao accounts{ledger()};
    StatementDao statements{ledger()};
    SettingDao settings{ledger()};
    // Must stay below the three DAOs, since members are built in declaration order and this one is
    // handed them.
    FinanceRepository repository{accounts, statements, settings, nullptr};
};

void BM_AccountsWithBalance(benchmark::State &state)
{
    Finance f(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.repository.accountsWithBalance());
}

void BM_TotalCashBank(benchmark::State &state)
{
    Finance f(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.repository.totalCashBank());
}

void BM_FirstStatementPage(benchmark::State &state)
{
    Finance f(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.repository.pagedStatements({}, 0));
}

void BM_DeepStatementPage(benchmark::State &state)
{
    Finance f(state);
    // One of five accounts is drawn per row, so acc-1 has about 40,000 rows in a full run, deleted
    // ones included.
    for (auto _ : state)
        benchmark::DoNotOptimize(f.repository.pagedStatements({.account = "acc-1"}, 20000));
}

void BM_NextNumber(benchmark::State &state)
{
    Finance f(state);
    for (auto _ : state) {
        // Asks the DAO directly, without the repository. The range ends at 23:59:59, the day's
        // last second.
        benchmark::DoNotOptimize(f.statements.lastSequence(kTodayStart, kTodayStart + kDay - 1,
                                                           QStringLiteral("TRX/250310/")));
    }
}

// What the finance page waits for before it shows: balances, total and the first page.
void BM_FinancePageLoad(benchmark::State &state)
{
    Finance f(state);
    // One iteration is the sum of the three reads, run one after another on one connection.
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.repository.accountsWithBalance());
        benchmark::DoNotOptimize(f.repository.totalCashBank());
        benchmark::DoNotOptimize(f.repository.pagedStatements({}, 0));
    }
}

} // namespace

BENCHMARK(BM_AccountsWithBalance)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalCashBank)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStatementPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepStatementPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextNumber)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinancePageLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
