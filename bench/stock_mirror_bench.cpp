// A stock ledger mirror of 50,000 pulled rows into a ledger of 500,000 or 2,000,000 rows, every
// ledger row paired with a cloud row, from a recorded answer (no network). The rate in rows per
// second should not fall with the ledger's size: the merge reads the pairs of the pulled rows
// and the largest ids, never the whole ledger or id map.
//
// "NewRows" pulls rows the device has never seen (inserted under fresh ids, paired, removed
// again outside the timing); "MirroredRows" pulls the newest 50,000 ledger rows again (updated
// in place). Fixtures are built once into the temp folder and reused by later runs.

#include "bench_size.h"
#include "foundation/storage/memory_secure_storage.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/local/app_database.h"
#include "data/remote/directus_client.h"
#include "data/remote/http_transport.h"
#include "data/sync/remote/stocks_remote_data_source.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

// Must not exceed the smallest ledger in ledgers(): the MirroredRows benchmark counts back this
// many ids from the ledger's end.
const int kPulled = BenchSize::of(50'000, 500);
// Used by both the fixture and the recorded answer, so each "ci-" id in the answer has a pair in
// id_map.
const int kItems = BenchSize::of(500, 10);

// One folder per ledger size lets the 500,000 and 2,000,000 row fixtures lie side by side without
// replacing each other.
QString fixtureFolder(int ledgerRows)
{
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("brindo_bench_stock_mirror_%1").arg(ledgerRows));
}

// Names only the ledger's size. fixtureIsReady compares nothing else, so a change to kItems or to
// the rows buildFixture writes needs a new version here, or an old fixture would be used again.
QString marker(int ledgerRows)
{
    return QStringLiteral("%1 rows paired, v2").arg(ledgerRows);
}

// A missing file, another marker and an exception while reading (a table that isn't there, for
// example) all count as not ready and lead to a rebuild.
bool fixtureIsReady(int ledgerRows)
{
    const QString path = QDir(fixtureFolder(ledgerRows)).filePath(QStringLiteral("brindo.db"));
    if (!QFileInfo::exists(path))
        return false;
    try {
        DatabaseConnection db(path);
        return db.scalar(QStringLiteral("SELECT value FROM setting_general WHERE name = "
                                        "'bench_fixture'"))
                   .toText()
               == marker(ledgerRows);
    } catch (const std::exception &) {
        return false;
    }
}

// The ledger with ids 1..n, each paired with cloud row "cs-<id>"; the items paired as well.
void buildFixture(int ledgerRows)
{
    const QString folder = fixtureFolder(ledgerRows);
    // The app and sync databases share this folder and have to match row for row, so both are
    // thrown away together. The fixed ids 1..n below also need an empty ledger.
    QDir(folder).removeRecursively();
    AppDatabase db(folder);
    SyncDatabase sync(folder);
    DatabaseConnection &c = db.connection();
    // A single transaction for the whole ledger, since a commit per row would dominate the build.
    c.transaction([&] {
        Statement insert = c.prepare(QStringLiteral(
            "INSERT INTO stocks (id, item, type, qty, stock, note, created_at, branch) "
            "VALUES (?, ?, 'Out', -1, 0, 'seed', ?, 'b1')"));
        for (int row = 1; row <= ledgerRows; ++row) {
            insert.reset();
            // Items go round by id: with 500 items, row 1 belongs to item-1, row 499 to item-499
            // and row 500 to item-0.
            insert.bind(1, row)
                .bind(2, QStringLiteral("item-%1").arg(row % kItems))
                .bind(3, 1'600'000'000 + row);
            insert.exec();
        }
    });
    DatabaseConnection &s = sync.connection();
    s.transaction([&] {
        Statement pair = s.prepare(
            QStringLiteral("INSERT INTO id_map (collection, local_id, cloud_id) VALUES (?, ?, ?)"));
        // Reuses one prepared statement for all pairs. It is reset first because SQLite refuses
        // new bindings on a statement that has been stepped and not reset.
        const auto add = [&](const QString &collection, const QString &local,
                             const QString &cloud) {
            pair.reset();
            pair.bindAll({collection, local, cloud});
            pair.exec();
        };
        for (int row = 1; row <= ledgerRows; ++row)
            add(QStringLiteral("Stocks"), QString::number(row), QStringLiteral("cs-%1").arg(row));
        // Items count from 0, which covers each value of row % kItems above and of i % kItems in
        // answerOf.
        for (int item = 0; item < kItems; ++item)
            add(QStringLiteral("Items"), QStringLiteral("item-%1").arg(item),
                QStringLiteral("ci-%1").arg(item));
    });
    // Written last, after both databases are filled: a build that stops halfway leaves no marker,
    // and the next run starts over.
    c.execute(QStringLiteral("INSERT INTO setting_general (name, value) VALUES "
                             "('bench_fixture', ?)"),
              {marker(ledgerRows)});
}

void ensureFixture(int ledgerRows)
{
    if (fixtureIsReady(ledgerRows))
        return;
    // Goes to stderr to keep the benchmark's own report on stdout free of it.
    std::fprintf(stderr, "Building the %d-row ledger in %s ...\n", ledgerRows,
                 qPrintable(fixtureFolder(ledgerRows)));
    buildFixture(ledgerRows);
}

// The recorded answer of one full read of "Stocks".
QByteArray answerOf(const QString &cloudPrefix, int firstNumber)
{
    // The body is put together once, before the timed loop, and holds kPulled rows numbered from
    // firstNumber without gaps.
    std::string body = "{\"data\":[";
    for (int i = 0; i < kPulled; ++i) {
        if (i > 0)
            body += ',';
        // The prefix decides the case: "new-0" has no pair in the fixture, "cs-450001" is paired
        // with ledger row 450001. The quantity of -2 differs from the seeded -1, so the first pull
        // over mirrored rows brings changed values.
        body += "{\"id\":\"" + cloudPrefix.toStdString() + std::to_string(firstNumber + i)
                + "\",\"local_id\":\"stock:bench-" + cloudPrefix.toStdString()
                + std::to_string(firstNumber + i) + "\",\"item\":\"ci-" + std::to_string(i % kItems)
                + "\",\"stock_card\":null,\"type\":\"Out\",\"qty\":-2,\"stock\":0,"
                  "\"unit\":null,\"source_qty\":null,\"conversion_factor\":null,\"orders\":null,"
                  "\"production\":null,\"note\":\"Penjualan SO-250102001\","
                  "\"created_at\":\"2025-01-02T03:04:05.000Z\",\"is_deleted\":false,"
                  "\"branch\":\"b1\",\"date_created\":\"2025-01-02T03:04:05.000Z\","
                  "\"date_updated\":null}";
    }
    body += "]}";
    return QByteArray::fromStdString(body);
}

// Answers whatever is asked with status 200 and the same body. The request is not looked at, so a
// second request within one pull would receive the same rows again.
class RecordedTransport final : public HttpTransport
{
public:
    explicit RecordedTransport(QByteArray body)
        : m_body(std::move(body))
    {}
    HttpResponse perform(const HttpRequest &) override
    {
        return {200, m_body, {{"Content-Type", "application/json"}}};
    }

private:
    QByteArray m_body;
};

// A device with its two databases and the remote stack on top. Members are built in the order they
// are declared, and that order matters: tokens refers to storage and queue, client to transport
// and tokens, and stocks to client, so each must follow what it refers to.
struct Mirror
{
    explicit Mirror(int ledgerRows, QByteArray answer)
        : db(fixtureFolder(ledgerRows))
        , sync(fixtureFolder(ledgerRows))
        , store(sync)
        , transport(std::move(answer))
    {
        // The client sends nothing without a session.
        tokens.save(QStringLiteral("bench-token"), std::numeric_limits<qint64>::max(),
                    QStringLiteral("bench-refresh"));
    }

    // The arguments are the same on every call, so pulls differ only in what the two databases
    // already hold.
    void pull() { stocks.pull(db, store, QStringLiteral("t1"), std::nullopt); }

    AppDatabase db;
    SyncDatabase sync;
    SyncStore store;
    MemorySecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    RecordedTransport transport;
    DirectusClient client{transport, tokens};
    StocksRemoteDataSource stocks{client};
};

void BM_StockMirrorNewRows(benchmark::State &state)
{
    const int ledgerRows = int(state.range(0));
    ensureFixture(ledgerRows);
    // No cloud id with the prefix "new-" exists in the fixture, so the numbers can start at 0.
    Mirror mirror(ledgerRows, answerOf(QStringLiteral("new-"), 0));
    for (auto _ : state) {
        mirror.pull();
        // The untimed part takes out all three traces of the pull: the rows, their sync keys and
        // their pairs. A pair left behind would make the next pull meet rows the device already
        // knows. The fixture's ids end at ledgerRows and its cloud ids start with "cs-", so
        // neither condition touches it.
        state.PauseTiming();
        mirror.db.connection().execute(QStringLiteral("DELETE FROM stocks WHERE id > ?"),
                                       {ledgerRows});
        mirror.db.connection().execute(
            QStringLiteral("DELETE FROM stock_sync_keys WHERE stock_id > ?"), {ledgerRows});
        mirror.sync.connection().execute(
            QStringLiteral("DELETE FROM id_map WHERE collection = 'Stocks' AND cloud_id LIKE "
                           "'new-%'"));
        state.ResumeTiming();
    }
    // The library multiplies this counter by the iterations and divides by the measured time: 3
    // pulls of 50,000 rows in 1.5 seconds show as 100,000 rows per second.
    state.counters["rows/s"] =
        benchmark::Counter(kPulled, benchmark::Counter::kIsIterationInvariantRate);
}
// The ledger's sizes.
void ledgers(benchmark::internal::Benchmark *bench)
{
    // Still above the 500 rows a smoke run pulls.
    if (BenchSize::smoke())
        bench->Arg(2'000);
    else
        bench->Arg(500'000)->Arg(2'000'000);
}

// The iteration count is fixed because one pull is long and its untimed cleanup is long as well;
// the library would otherwise choose the count from the timed part alone.
BENCHMARK(BM_StockMirrorNewRows)
    ->Apply(ledgers)
    ->ArgName("ledger")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_StockMirrorMirroredRows(benchmark::State &state)
{
    const int ledgerRows = int(state.range(0));
    ensureFixture(ledgerRows);
    // Starts kPulled rows before the end: for 500,000 rows that is 500,000 - 50,000 + 1 = 450,001,
    // so the answer runs from cs-450001 to cs-500000. No cleanup follows, since rows updated in
    // place leave the ledger's size and ids as they were.
    Mirror mirror(ledgerRows, answerOf(QStringLiteral("cs-"), ledgerRows - kPulled + 1));
    for (auto _ : state)
        mirror.pull();
    state.counters["rows/s"] =
        benchmark::Counter(kPulled, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StockMirrorMirroredRows)
    ->Apply(ledgers)
    ->ArgName("ledger")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
