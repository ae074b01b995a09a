// Catalogue and stock reads on a generated shop: 20,000 items and 2,000,000 stock rows.
// The database file is written once per run into a temporary folder.

#include "bench_size.h"
#include "foundation/utils/id_gen.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/schema_registry.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "application/products/data/products_cloud_repository.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>

namespace {

const int kItems = BenchSize::of(20000, 200);
// A hundred movements per item on average in a measuring run, ten in a smoke run.
const int kStockRows = BenchSize::of(2000000, 2000);

// The branch can be changed between benchmarks, so one generated file and one connection serve
// both the runs with a branch and those without.
class BenchDatabase final : public DatabaseContext
{
public:
    explicit BenchDatabase(const QString &path)
        : m_connection(path)
    {}

    DatabaseConnection &connection() override { return m_connection; }
    std::optional<QString> resolveStockBranch() const override { return m_branch; }
    void setBranch(std::optional<QString> branch) { m_branch = std::move(branch); }

private:
    DatabaseConnection m_connection;
    std::optional<QString> m_branch;
};

// Two thirds single products, the rest with three variants; one item in twenty a raw material,
// one in ten untracked; movements spread unevenly, a few items taking thousands of rows.
void generateShop(DatabaseConnection &db)
{
    db.executeScript(Schema::createScript());
    // The fixed seed gives the same sequence of random numbers in each run, which keeps the shop's
    // shape comparable. The ids come from IdGen and do not depend on it.
    std::mt19937 random(20250617);
    const QStringList words = {"Kopi",  "Teh",     "Susu",   "Roti", "Gula",    "Beras", "Minyak",
                               "sabun", "Sampo",   "Mie",    "Air",  "Kecap",   "Saus",  "Tepung",
                               "Garam", "Biskuit", "Coklat", "Keju", "Mentega", "Telur"};
    // Yields 0 to n - 1, so pick(20) == 0 holds for about one draw in twenty. n must be above
    // zero.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };

    db.transaction([&] {
        QStringList categories;
        {
            Statement insert =
                db.prepare(QStringLiteral("INSERT INTO categories (id, name) VALUES (?, ?)"));
            for (int i = 0; i < 20; ++i) {
                categories << IdGen::v4();
                insert.reset();
                insert.bind(1, categories.last()).bind(2, QStringLiteral("Kategori %1").arg(i));
                insert.exec();
            }
        }
        QStringList items;
        {
            Statement product =
                db.prepare(QStringLiteral("INSERT INTO products (id, name, category, type, unit) "
                                          "VALUES (?, ?, ?, ?, 'unit-pcs')"));
            Statement item =
                db.prepare(QStringLiteral("INSERT INTO items (id, product, type, name, cost, "
                                          "price, sku, item_role, stock_enabled) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            // Both this loop and the one over variants check the count, so exactly kItems items
            // are made even when the last product is cut short of its three variants.
            while (items.size() < kItems) {
                const QString productId = IdGen::v4();
                const QString name =
                    QStringLiteral("%1 %2 %3")
                        .arg(words[pick(words.size())], words[pick(words.size())].toLower())
                        .arg(1 + pick(9999));
                const int variants = pick(3) == 0 ? 3 : 1;
                const QString type =
                    variants == 1 ? QStringLiteral("Single") : QStringLiteral("Variasi");
                product.reset();
                product.bind(1, productId)
                    .bind(2, name)
                    .bind(3, categories[pick(20)])
                    .bind(4, type);
                product.exec();
                for (int v = 0; v < variants && items.size() < kItems; ++v) {
                    const bool raw = pick(20) == 0;
                    items << IdGen::v4();
                    item.reset();
                    // The id is already in the list here, so its size serves as a running number
                    // from 1: the first SKU is 89900000001. Raw materials have a price of 0 and
                    // are tracked without exception; the one in ten untracked applies to the
                    // sellable items.
                    item.bind(1, items.last())
                        .bind(2, productId)
                        .bind(3, type)
                        .bind(4, QStringLiteral("%1 v%2").arg(name).arg(v))
                        .bind(5, double(1000 + pick(50000)))
                        .bind(6, raw ? 0 : 2000 + pick(90000))
                        .bind(7, QStringLiteral("899%1").arg(items.size(), 8, 10, QLatin1Char('0')))
                        .bind(8, raw ? QStringLiteral("raw_material") : QStringLiteral("sellable"))
                        .bind(9, raw || pick(10) != 0);
                    item.exec();
                }
            }
        }
        // The stock column is written as 0 in each row, so a balance has to come from summing qty.
        Statement stock = db.prepare(QStringLiteral(
            "INSERT INTO stocks (item, type, qty, stock, note, created_at, stock_card, branch) "
            "VALUES (?, ?, ?, 0, ?, ?, ?, ?)"));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const QString branches[] = {QStringLiteral("b1"), QStringLiteral("b2")};
        for (int k = 0; k < kStockRows; ++k) {
            // Squaring the draw crowds the rows onto low indexes: 0.1 lands on item 200 and 0.5 on
            // item 5,000 of 20,000. The first 200 items thus share about a tenth of the ledger,
            // some 1,000 rows each, and item 0 alone gets about 14,000. The minimum keeps a
            // product that reaches kItems inside the list.
            const int index = std::min(kItems - 1, int(kItems * std::pow(unit(random), 2.0)));
            // Every fifth item hovers around zero, so in-stock filters have work to do.
            const qint64 qty = index % 5 == 0 ? (pick(2) == 0 ? 1 : -1) : qint64(pick(18)) - 5;
            const bool onCard = pick(100) == 0;
            // Values 0 to 2 leave the branch NULL, 3 means b1 and 4 means b2: three fifths of the
            // rows without a branch and one fifth for each of the two.
            const int branch = pick(5);
            stock.reset();
            // Three neighbouring rows share an order number, as k / 3 is the same for them: rows
            // 370368 to 370370 all give 0123456, the number BM_MovementsByNote looks for. About
            // 20,000 rows of a full shop go to 500 cards instead, some 40 to a card. Times rise by
            // ten seconds per row, in step with the insertion order.
            stock.bind(1, items[index])
                .bind(2, qty > 0 ? QStringLiteral("In") : QStringLiteral("Out"))
                .bind(3, qty)
                .bind(4, onCard ? QStringLiteral("Penyesuaian")
                                : QStringLiteral("Penjualan SO-250617%1")
                                      .arg(k / 3, 7, 10, QLatin1Char('0')))
                .bind(5, qint64(1700000000) + k * 10)
                .bind(6, onCard ? SqlValue(QStringLiteral("card-%1").arg(k % 500)) : SqlValue())
                .bind(7, branch < 3 ? SqlValue() : SqlValue(branches[branch - 3]));
            stock.exec();
        }
    });
}

BenchDatabase &shop()
{
    // Declared before the database on purpose of lifetime: statics are destroyed in reverse, so
    // the connection closes before the folder and its file are deleted.
    static QTemporaryDir folder;
    static std::unique_ptr<BenchDatabase> database = [] {
        auto db = std::make_unique<BenchDatabase>(folder.filePath(QStringLiteral("shop.db")));
        generateShop(db->connection());
        return db;
    }();
    return *database;
}

// Argument 0: no stock branch; 1: branch "b1".
void useBranch(const benchmark::State &state)
{
    // Reads argument 0, so a benchmark calling this must be registered with one. The setting stays
    // on the shared shop until the next call. The first call also builds the shop, which happens
    // ahead of the timed loop.
    shop().setBranch(state.range(0) ? std::optional<QString>(QStringLiteral("b1")) : std::nullopt);
}

// The id map of a device that has pulled every item of the shop.
SyncStore &mirroredIds()
{
    // The store works on this database, so it is declared first and destroyed last.
    static SyncDatabase database(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    static std::unique_ptr<SyncStore> store = [] {
        auto made = std::make_unique<SyncStore>(database);
        QList<IdPair> pairs;
        // Pairs each local id with a made-up cloud id, the same text behind a cloud- prefix, cloud
        // id first.
        for (const ResultRow &row :
             shop().connection().select(QStringLiteral("SELECT id FROM items")))
            pairs.append({QStringLiteral("cloud-") + row.at(0).toText(), row.at(0).toText()});
        made->putMappings(QStringLiteral("Items"), pairs);
        return made;
    }();
    return *store;
}

// What a cloud product list pays once per build for its stock figures: every balance of the
// ledger, keyed by cloud id.
void BM_CloudStockIndex(benchmark::State &state)
{
    useBranch(state);
    const StockDao dao(shop());
    // Fetched before the loop, so that filling the map is not timed.
    SyncStore &store = mirroredIds();
    for (auto _ : state)
        benchmark::DoNotOptimize(cloudStockIndex(store, dao));
}

void BM_ProductListFirstPage(benchmark::State &state)
{
    useBranch(state);
    // The empty filter is the plain case to read the two filtered lists below against.
    const ProductDao dao(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.productListRows({}, 50, 0));
}

void BM_ProductListSellableInStock(benchmark::State &state)
{
    useBranch(state);
    // Needs both the role and the balance of an item. The items moving by single units in the
    // generated ledger are the ones likely to fall out for lack of stock.
    const ProductDao dao(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            dao.productListRows({.inStockOnly = true, .sellableOnly = true}, 50, 0));
}

void BM_ProductListSearch(benchmark::State &state)
{
    useBranch(state);
    // Names carry the word as Kopi in first place or kopi in second, so about one product in ten
    // (39 in 400) has it in one casing or the other.
    const ProductDao dao(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.productListRows({.search = QStringLiteral("kopi")}, 50, 0));
}

void BM_StockBalancePage(benchmark::State &state)
{
    useBranch(state);
    // No balance limits here, unlike the low-level benchmark that follows.
    const StockDao dao(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.itemBalancesPaged({}, 0));
}

// The stock page's low level: the balance decides which rows qualify, so items are walked in
// name order and their balances summed until the page is full. Second argument: the offset.
void BM_StockBalancePageLowLevel(benchmark::State &state)
{
    useBranch(state);
    const StockDao dao(shop());
    // An offset of 500 shows the cost of a deep page, where the qualifying items ahead of it have
    // to be found first.
    const int offset = int(state.range(1));
    for (auto _ : state) {
        // Designated initialisers must follow the order in which the filter declares its fields.
        benchmark::DoNotOptimize(
            dao.itemBalancesPaged({.maxBalance = 10, .minBalance = 1}, offset));
    }
}

// The floor of any query under the ledger rule: one sum over every counted row's index entry.
void BM_StockValueFloor(benchmark::State &state)
{
    useBranch(state);
    BenchDatabase &db = shop();
    // Built after useBranch, because the filter text depends on the branch set at that moment.
    const QString sql = QStringLiteral("SELECT SUM(qty) FROM stocks WHERE is_deleted != 1")
                        + db.stockBranchFilter();
    for (auto _ : state)
        benchmark::DoNotOptimize(db.connection().scalar(sql));
}

void BM_StockValue(benchmark::State &state)
{
    // Compare with BM_StockValueFloor under the same argument: the difference is what the real
    // figure costs beyond one sum over the ledger.
    useBranch(state);
    const StockDao dao(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.stockValue());
}

void BM_AllMovementsPage(benchmark::State &state)
{
    useBranch(state);
    const StockDao dao(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.allMovements(0));
}

void BM_MovementsByCardPage(benchmark::State &state)
{
    useBranch(state);
    // Rows with k % 500 equal to 7 that were drawn for a card make up card-7.
    const StockDao dao(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.movementsByCard(QStringLiteral("card-7"), 0));
}

void BM_MovementsByNote(benchmark::State &state)
{
    const StockDao dao(shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(dao.movementsByNote(QStringLiteral("Penjualan SO-2506170123456")));
}

} // namespace

BENCHMARK(BM_CloudStockIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductListFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductListSellableInStock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductListSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockBalancePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The product of both lists gives four runs: each branch setting with offset 0 and with offset
// 500.
BENCHMARK(BM_StockBalancePageLowLevel)
    ->ArgsProduct({{0, 1}, {0, 500}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockValueFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllMovementsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovementsByCardPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Registered without an argument, which is why the function does not call useBranch.
BENCHMARK(BM_MovementsByNote)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
