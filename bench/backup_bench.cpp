// Export and restore of a shop with 50,000 orders, 250,000 order items and 500,000 stock rows.
// Reports the archive's size, the JSON it holds and the peak resident memory of each run
// (VmHWM, reset before the run through /proc/self/clear_refs).
//
// The shop is built once into the temp folder and reused by later runs.
//
// BM_RestoreInflating restores a small archive whose customers entry inflates to 256 MiB of
// valid rows into an empty database file: the memory it reaches should not follow the entry.

#include "bench_size.h"
#include "data/backup/backup_archive.h"
#include "data/backup/backup_service.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/schema_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Dynamically initialised in the order written, so the sizes are set before the marker below reads
// them. The second number of each pair applies in a smoke run.
const int kOrders = BenchSize::of(50'000, 200);
constexpr int kItemsPerOrder = 5;
const int kStockRows = BenchSize::of(500'000, 1'000);
const int kCatalogue = BenchSize::of(2'000, 50);
// Names the sizes because measuring and smoke runs share one file path: a shop of 200 orders
// carries another marker than one of 50,000, so switching modes rebuilds it. Raise the version
// when the generated rows change but their counts do not, or an old file will be reused.
const QString kMarker = QStringLiteral("%1 orders, %2 lines, %3 stocks, v1")
                            .arg(kOrders)
                            .arg(kOrders * kItemsPerOrder)
                            .arg(kStockRows);

// Returns no stock branch, so the context is not narrowed to one. The connection lives as long as
// this object, which must therefore outlive any service built on it.
class FileDatabase final : public DatabaseContext
{
public:
    explicit FileDatabase(const QString &path)
        : m_connection(std::make_unique<DatabaseConnection>(path))
    {}
    DatabaseConnection &connection() override { return *m_connection; }
    std::optional<QString> resolveStockBranch() const override { return std::nullopt; }

private:
    std::unique_ptr<DatabaseConnection> m_connection;
};

QString shopPath()
{
    // The folder has to exist before a connection opens the file, because SQLite creates a missing
    // database file but not its directory.
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("brindo_bench_backup"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("brindo.db"));
}

bool shopIsReady(const QString &path)
{
    // Checked before connecting, since opening a missing path would create an empty database
    // there.
    if (!QFileInfo::exists(path))
        return false;
    // A file without the settings table, for example one whose build was rolled back, makes the
    // query throw. That counts as not ready and leads to a rebuild. The connection is closed on
    // return, before buildShop removes the file.
    try {
        DatabaseConnection db(path);
        return db.scalar("SELECT value FROM setting_general WHERE name = 'bench_fixture'").toText()
               == kMarker;
    } catch (const std::exception &) {
        return false;
    }
}

void buildShop(const QString &path)
{
    QFile::remove(path);
    DatabaseConnection db(path);
    // One transaction holds the schema, the rows and the marker, so an interrupted build leaves no
    // marker behind. It also spares a commit for each inserted row.
    db.transaction([&] {
        db.executeScript(Schema::createScript());
        {
            Statement item =
                db.prepare("INSERT INTO items (id, product, type, name, cost, price, sku) VALUES "
                           "(?, ?, 'single', ?, ?, ?, ?)");
            for (int i = 0; i < kCatalogue; ++i) {
                item.reset();
                item.bindAll({QStringLiteral("item-%1").arg(i), QStringLiteral("prod-%1").arg(i),
                              QStringLiteral("Barang nomor %1 ukuran sedang").arg(i),
                              1000.0 + i * 0.5, 1500 + i, QStringLiteral("SKU%1").arg(i)});
                item.exec();
            }
        }
        Statement order = db.prepare(
            "INSERT INTO orders (id, number, subtotal, total, payment_method, payment_amount, "
            "status, created_at, branch, order_type) VALUES (?, ?, ?, ?, 'cash', ?, 'Completed', "
            "?, 'br-1', 'dine_in')");
        Statement line = db.prepare(
            "INSERT INTO order_items (id, orders, product, item, cost, price, qty, total_cost, "
            "subtotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int o = 0; o < kOrders; ++o) {
            const QString orderId = QStringLiteral("order-%1").arg(o);
            order.reset();
            // Orders lie 60 seconds apart, and the total of 90,000 is that of the five lines at
            // 18,000 written below.
            order.bindAll({orderId, QStringLiteral("SO-240610-%1").arg(o), 90000, 90000, 100000,
                           1718000000 + o * 60});
            order.exec();
            for (int l = 0; l < kItemsPerOrder; ++l) {
                // Walks the catalogue in a circle: order 0 takes items 0 to 4, order 1 takes 5 to
                // 9, and with 2,000 items order 400 starts at item 0 again.
                const int item = (o * kItemsPerOrder + l) % kCatalogue;
                line.reset();
                line.bindAll({QStringLiteral("line-%1-%2").arg(o).arg(l), orderId,
                              QStringLiteral("prod-%1").arg(item),
                              QStringLiteral("item-%1").arg(item), 1000, 18000, 1, 1000, 18000});
                line.exec();
            }
        }
        Statement stock = db.prepare(
            "INSERT INTO stocks (id, item, type, qty, stock, note, created_at, orders, branch) "
            "VALUES (?, ?, 'out', -1, ?, 'Penjualan', ?, ?, ?)");
        for (int s = 0; s < kStockRows; ++s) {
            stock.reset();
            // The balance column cycles from 1000 down to 1. With full sizes each order gets ten
            // stock rows (500,000 over 50,000), and odd rows carry a branch while even rows have
            // NULL, so both kinds pass through the archive.
            stock.bindAll({s + 1, QStringLiteral("item-%1").arg(s % kCatalogue), 1000 - s % 1000,
                           1718000000 + s, QStringLiteral("order-%1").arg(s % kOrders),
                           s % 2 ? SqlValue(QStringLiteral("br-1")) : SqlValue()});
            stock.exec();
        }
        db.execute("INSERT INTO setting_general (name, value) VALUES ('bench_fixture', ?)",
                   {kMarker});
    });
}

FileDatabase &shop()
{
    // Built on first use and kept until the process ends. BM_RestoreInflating never calls this, so
    // running it alone does not build the large shop.
    static FileDatabase *db = [] {
        const QString path = shopPath();
        if (!shopIsReady(path))
            buildShop(path);
        return new FileDatabase(path);
    }();
    return *db;
}

// Lowers the recorded peak to the memory resident now. Where the file cannot be opened nothing is
// reset, and the peak read later covers the whole life of the process.
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double peakMemoryBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line holds a label, padding, a number and the unit kB. Cutting six characters
        // removes the label, and a value of 2048 becomes 2,097,152 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

double jsonBytes(const QByteArray &archive)
{
    // Unpacks each table's entry in full just to measure it, which can itself raise the peak.
    // Callers therefore run this outside the span whose memory they report.
    BackupArchiveReader reader(archive, BackupLimits{});
    double total = 0;
    for (const QString &table : BackupService::tables())
        total += double(reader.read(table + QStringLiteral(".json")).size());
    return total;
}

void BM_Export(benchmark::State &state)
{
    BackupService service(shop());
    QByteArray archive;
    // Reset after shop() has returned, so that building or opening the shop is not counted in the
    // peak.
    resetPeakMemory();
    for (auto _ : state) {
        // From the second iteration on, the previous archive is still held while the next one is
        // made, so the peak includes both.
        archive = service.exportArchive(QStringLiteral("t-bench"));
        benchmark::DoNotOptimize(archive.data());
    }
    // Has to be read before jsonBytes below inflates the entries.
    state.counters["peak_rss_MB"] = peakMemoryBytes() / 1e6;
    state.counters["archive_MB"] = double(archive.size()) / 1e6;
    state.counters["json_MB"] = jsonBytes(archive) / 1e6;
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore(benchmark::State &state)
{
    BackupService service(shop());
    const QByteArray archive = service.exportArchive(QStringLiteral("t-bench"));
    // Measured ahead of the reset, for the same reason.
    const double json = jsonBytes(archive);
    resetPeakMemory();
    // Right after the reset the peak equals the current size, archive included. Subtracting it
    // leaves what the restore added on top.
    const double before = peakMemoryBytes();
    for (auto _ : state)
        service.restore(archive, QStringLiteral("t-bench"));
    state.counters["peak_rss_MB"] = peakMemoryBytes() / 1e6;
    state.counters["peak_over_start_MB"] = (peakMemoryBytes() - before) / 1e6;
    state.counters["json_MB"] = json / 1e6;
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);

// A small archive with one large entry: rows whose long names deflate to almost nothing. Written
// chunk by chunk, so that making it does not itself hold the inflated entry.
QByteArray inflatingArchive(qint64 rows, int nameBytes, qint64 &jsonBytes)
{
    jsonBytes = 0;
    BackupArchiveWriter writer;
    writer.beginEntry(QStringLiteral("customers.json"));
    const QByteArray name(nameBytes, 'n');
    QByteArray chunk = "[";
    for (qint64 i = 0; i < rows; ++i) {
        // Rows after the first bring their own leading comma, so the pieces join into one valid
        // array wherever a chunk happens to end.
        chunk += (i ? ",{\"id\":\"c-" : "{\"id\":\"c-") + QByteArray::number(i) + "\",\"name\":\""
                 + name + "\",\"phone\":null,\"is_deleted\":0}";
        // A row is a little over 2,000 bytes with the names used here, so a chunk is handed over
        // about every 510 rows.
        if (chunk.size() > (1 << 20)) {
            jsonBytes += chunk.size();
            writer.write(chunk);
            chunk.clear();
        }
    }
    // Written even when the last chunk was just flushed, as the array still needs its closing
    // bracket. With no rows the entry is an empty array.
    chunk += "]";
    jsonBytes += chunk.size();
    writer.write(chunk);
    // States the number of customer rows and the same subscription that the caller passes to
    // restore. Its own bytes are left out of jsonBytes.
    writer.beginEntry(QStringLiteral("manifest.json"));
    writer.write(QStringLiteral(R"({"schemaVersion":15,"subscription":"t-bench","tables":)"
                                R"({"customers":%1}})")
                     .arg(rows)
                     .toUtf8());
    return writer.finish();
}

void BM_RestoreInflating(benchmark::State &state)
{
    // 131,072 names of 2,000 bytes are 250 MiB, and the field names and ids around them bring the
    // entry to about 256 MiB.
    const qint64 kRows = BenchSize::of(131'072, 256);
    constexpr int kNameBytes = 2'000;
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("brindo_bench_inflate"));
    // Clears what an earlier run restored, so the target starts without rows.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("brindo.db"));
    {
        // The scope closes this connection before the target opens the same file.
        DatabaseConnection db(path);
        db.executeScript(Schema::createScript());
    }
    FileDatabase target(path);
    qint64 json = 0;
    const QByteArray archive = inflatingArchive(kRows, kNameBytes, json);
    resetPeakMemory();
    const double before = peakMemoryBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(BackupService(target).restore(archive, QStringLiteral("t-bench")));
    state.counters["peak_rss_MB"] = peakMemoryBytes() / 1e6;
    state.counters["peak_over_start_MB"] = (peakMemoryBytes() - before) / 1e6;
    state.counters["archive_MB"] = double(archive.size()) / 1e6;
    state.counters["json_MB"] = double(json) / 1e6;
}
// A single iteration, because a second one would restore over the rows of the first instead of
// into an empty database.
BENCHMARK(BM_RestoreInflating)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
