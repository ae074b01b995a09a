// ProductionRepository: a batch of 5 units of a stock recipe of 10 materials, its components read
// with componentsOfRecipe and the batch committed with createBatch (lite: no sync records), in a
// shop of 20,000 items and 2,000,000 stock rows. Each batch commits, as the production page does.
//
// The shop is built once into the temp folder and reused by later runs; the benchmark's batches
// are taken out again after each run.

#include "bench_fixture.h"
#include "bench_size.h"
#include "data/local/app_database.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "application/production/data/production_repository.h"

#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// The first pair gives 2,000,000 / 20,000 = 100 rounds, the second 2,000 / 200 = 10. In a round
// every item gets one ledger row, so kRows should stay a multiple of kItems.
const int kRows = BenchSize::of(2'000'000, 2'000);
const int kItems = BenchSize::of(20'000, 200);
constexpr int kMaterials = 10;
// Stored in the fixture by markReady and handed to ensure. It names both sizes, for example
// "production: 2000000 rows, 20000 items, v1", but not the quantities or costs, so a change to
// those in buildFixture calls for a new version at the end.
const QString kMarker = QStringLiteral("production: %1 rows, %2 items, v1").arg(kRows).arg(kItems);
const QString kRecipe = QStringLiteral("r-bread");
const QString kBread = QStringLiteral("bread");

QString fixtureFolder()
{
    return BenchFixture::folder("brindo_bench_production");
}

using BenchFixture::itemId;

// Items 0..9 are the bread's raw materials, the rest plain tracked items; the ledger in time
// order with items interleaved and 2% of it deleted.
void buildFixture()
{
    AppDatabase db(fixtureFolder());
    DatabaseConnection &c = db.connection();
    // These indexes go to fillWithoutIndexes by name together with the fill, so a name here must
    // match the schema's.
    const QStringList stockIndexes = {
        QStringLiteral("idx_stocks_order_active"), QStringLiteral("idx_stocks_production_active"),
        QStringLiteral("idx_stocks_item_active"), QStringLiteral("idx_stocks_item_branch_active"),
        QStringLiteral("idx_stocks_note")};
    BenchFixture::fillWithoutIndexes(c, stockIndexes, [&] {
        // One transaction holds the catalogue, the recipe, the ledger and the marker, so the
        // marker can't be committed without the rows it vouches for.
        c.transaction([&] {
            Statement product =
                c.prepare(QStringLiteral("INSERT INTO products (id, name) VALUES (?, ?)"));
            Statement item = c.prepare(
                QStringLiteral("INSERT INTO items (id, product, name, cost, price, item_role)"
                               " VALUES (?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < kItems; ++i) {
                const QString id = itemId(i);
                product.reset();
                product.bind(1, QStringLiteral("p-") + id).bind(2, QStringLiteral("Produk ") + id);
                product.exec();
                item.reset();
                // Costs repeat every 500 items and carry a fraction: item 0 costs 1000.4, item 499
                // costs 1499.4 and item 500 costs 1000.4 again. Materials therefore never have
                // whole costs.
                item.bind(1, id)
                    .bind(2, QStringLiteral("p-") + id)
                    .bind(3, id)
                    .bind(4, 1000.4 + i % 500)
                    .bind(5, qint64(5000))
                    .bind(6, i < kMaterials ? QStringLiteral("raw_material")
                                            : QStringLiteral("sellable"));
                item.exec();
            }
            c.execute(QStringLiteral("INSERT INTO products (id, name) VALUES ('p-bread', 'Roti')"));
            // The bread gets no item_role, so the column's default applies, and no ledger rows of
            // its own. Its cost of 3000 is the value the benchmark puts back after each run.
            c.execute(QStringLiteral("INSERT INTO items (id, product, name, cost, price)"
                                     " VALUES (?, 'p-bread', 'Roti', 3000, 15000)"),
                      {kBread});
            c.execute(QStringLiteral("INSERT INTO production_recipes (id, item, mode,"
                                     " auto_update_cost) VALUES (?, ?, 'stock', 1)"),
                      {kRecipe, kBread});
            for (int m = 0; m < kMaterials; ++m) {
                // Quantities cycle 1, 2, 3 over the materials, which makes 19 for the whole recipe
                // of ten. The ids run from "r-bread0" to "r-bread9".
                c.execute(QStringLiteral("INSERT INTO production_recipe_items (id, recipe,"
                                         " material_item, qty) VALUES (?, ?, ?, ?)"),
                          {kRecipe + QString::number(m), kRecipe, itemId(m), qint64(m % 3 + 1)});
            }
            Statement insert = c.prepare(QStringLiteral(
                "INSERT INTO stocks (item, type, qty, stock, note, created_at, is_deleted) "
                "VALUES (?, ?, ?, 0, 'seed', ?, ?)"));
            for (int row = 0; row < kRows; ++row) {
                const int round = row / kItems;
                // One round in four brings stock in. Over 100 rounds that is 25 * 400 - 75 * 3 =
                // 9,775 for an item, and the deleted rounds 7 and 57 are both outgoing.
                const qint64 qty = round % 4 == 0 ? 400 : -3;
                insert.reset();
                // 7919 shares no factor with kItems, so any kItems rows in a row meet each item
                // once, in scattered order: rows 1, 2 and 3 go to items 7919, 15838 and 3757. The
                // product passes 32 bits (about 15.8 billion at the last row), hence qint64.
                insert.bind(1, itemId(int(qint64(row) * 7919 % kItems)))
                    .bind(2, qty > 0 ? QStringLiteral("In") : QStringLiteral("Out"))
                    .bind(3, qty)
                    .bind(4, 1'600'000'000 + row)
                    .bind(5, round % 50 == 7);
                insert.exec();
            }
            // Enough of every material for every batch a run may make.
            for (int m = 0; m < kMaterials; ++m) {
                c.execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, note,"
                                         " created_at) VALUES (?, 'In', 100000000, 0, 'seed', 1)"),
                          {itemId(m)});
            }
            BenchFixture::markReady(c, kMarker);
        });
    });
}

const QString &fixturePath()
{
    // The static makes the check, and a build if one is needed, happen at the first call in the
    // process; later calls return the stored path.
    static const QString path = BenchFixture::ensure(fixtureFolder(), kMarker, buildFixture);
    return path;
}

void BM_CreateBatchCommitted(benchmark::State &state)
{
    // AppDatabase takes the folder while fixturePath names a file in it, hence absolutePath. The
    // call comes before the loop, so a build is never timed.
    AppDatabase db(QFileInfo(fixturePath()).absolutePath());
    ProductionDao production(db);
    StockDao stock(db);
    ProductionRepository repository(production, stock, nullptr);
    // The largest seeded id divides the fixture from this run: stock rows above it were written by
    // the batches below.
    const qint64 lastStock =
        db.connection().scalar(QStringLiteral("SELECT MAX(id) FROM stocks")).toInt();
    // These values repeat what buildFixture stored for the recipe and the bread. With
    // autoUpdateCost on, a batch may change the item's cost, which is why the cleanup resets it.
    const ProductionCandidate bread{.recipeId = kRecipe,
                                    .itemId = kBread,
                                    .productName = QStringLiteral("Roti"),
                                    .itemName = QStringLiteral("Roti"),
                                    .cost = 3000,
                                    .autoUpdateCost = true};
    // Batches pile up in the ledger until the loop ends, so later iterations work on a slightly
    // larger shop.
    for (auto _ : state) {
        benchmark::DoNotOptimize(repository.componentsOfRecipe(kRecipe));
        benchmark::DoNotOptimize(repository.createBatch(bread, 5));
    }
    // Every run starts from the same shop.
    DatabaseConnection &c = db.connection();
    // buildFixture writes no productions and no production materials, so those tables are emptied
    // whole, while stocks holds the seeded ledger and is cut by id. Google Benchmark may call this
    // function several times while it settles on an iteration count, so each call has to clean up
    // after itself.
    c.transaction([&] {
        c.execute(QStringLiteral("DELETE FROM stocks WHERE id > ?"), {lastStock});
        c.execute(QStringLiteral("DELETE FROM production_materials"));
        c.execute(QStringLiteral("DELETE FROM productions"));
        c.execute(QStringLiteral("UPDATE items SET cost = 3000 WHERE id = ?"), {kBread});
    });
}
BENCHMARK(BM_CreateBatchCommitted)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
