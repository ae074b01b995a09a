// CheckoutRepository::completeSale of a 10-line cart (eight tracked lines and two items made on
// sale from two materials each) in a shop of 20,000 items and 2,000,000 stock rows, beside a bare
// SQLite loop that writes the same rows: the order, its ten lines, two runs with four materials,
// twelve stock rows after reading their balances, two item costs and the payment statement, with
// the same number look-ups, the same indexes and the same pragmas.
//
// The shop is built once into the temp folder and reused by later runs. "InTransaction" runs
// every sale inside an open transaction (rolled back every few sales, outside the timing): the
// cost of the routine itself. "Committed" commits each sale as the till does, so it includes the
// journal and the sync to disk.

#include "bare_sqlite.h"
#include "bench_fixture.h"
#include "bench_size.h"
#include "foundation/utils/date_x.h"
#include "data/local/app_database.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"

#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

// Full sizes give 100 ledger rows per item, smoke sizes ten.
const int kRows = BenchSize::of(2'000'000, 2'000);
const int kItems = BenchSize::of(20'000, 200);
constexpr int kPlainLines = 8;
// Raise the version when buildFixture writes different rows at the same sizes, otherwise a file
// from an earlier run is taken as current.
const QString kMarker = QStringLiteral("checkout: %1 rows, %2 items, v2").arg(kRows).arg(kItems);
// The two items made on sale and their materials.
const char *const kBaked[2] = {"bake-a", "bake-b"};
// Row i lists the materials of kBaked[i], so bake-a uses flour and butter. The fixture, the
// recipes and the bare loop all rely on this pairing.
const char *const kMaterials[2][2] = {{"flour", "butter"}, {"sugar", "egg"}};

QString fixtureFolder()
{
    return BenchFixture::folder("brindo_bench_checkout");
}

using BenchFixture::itemId;

// 19,994 plain tracked items, two made on sale, four raw materials; the ledger in time order with
// items interleaved and 2% of it deleted; a cash method booking into acc-cash.
void buildFixture()
{
    // Takes the folder, not the file, and brings the schema: the inserts below find their tables
    // without a create script here.
    AppDatabase db(fixtureFolder());
    DatabaseConnection &c = db.connection();
    // Names must be known to Schema::findIndex, whose result is dereferenced when the indexes are
    // built again.
    const QStringList stockIndexes = {
        QStringLiteral("idx_stocks_order_active"), QStringLiteral("idx_stocks_production_active"),
        QStringLiteral("idx_stocks_item_active"), QStringLiteral("idx_stocks_item_branch_active"),
        QStringLiteral("idx_stocks_note")};
    BenchFixture::fillWithoutIndexes(c, stockIndexes, [&] {
        c.transaction([&] {
            // Ends up as bake-a, flour, butter, bake-b, sugar, egg. These take indexes 0 to 5 of
            // the item list, ahead of the plain items.
            QStringList special;
            for (int i = 0; i < 2; ++i) {
                special << QString::fromLatin1(kBaked[i]) << QString::fromLatin1(kMaterials[i][0])
                        << QString::fromLatin1(kMaterials[i][1]);
            }
            Statement product =
                c.prepare(QStringLiteral("INSERT INTO products (id, name) VALUES (?, ?)"));
            Statement item = c.prepare(QStringLiteral(
                "INSERT INTO items (id, product, cost, price, stock_enabled, item_role)"
                " VALUES (?, ?, ?, ?, ?, ?)"));
            QStringList ledgerItems;
            for (int i = 0; i < kItems; ++i) {
                const bool isSpecial = i < special.size();
                const QString id = isSpecial ? special[i] : itemId(i);
                // Within those six, indexes 0 and 3 are the baked items and the other four are
                // materials.
                const bool baked = isSpecial && i % 3 == 0;
                const bool material = isSpecial && !baked;
                product.reset();
                product.bind(1, QStringLiteral("p-") + id).bind(2, QStringLiteral("Produk ") + id);
                product.exec();
                item.reset();
                // The cost carries a fraction, so it has to be rounded when a sale uses it: flour
                // at index 1 costs 1001.4 and counts as 1001. BareTill::sale repeats this formula,
                // so the two must change together. Baked items are not tracked themselves; their
                // materials are.
                item.bind(1, id)
                    .bind(2, QStringLiteral("p-") + id)
                    .bind(3, 1000.4 + i % 500)
                    .bind(4, qint64(5000 + i % 50 * 500))
                    .bind(5, !baked)
                    .bind(6,
                          material ? QStringLiteral("raw_material") : QStringLiteral("sellable"));
                item.exec();
                ledgerItems << id;
            }
            for (int i = 0; i < 2; ++i) {
                const QString recipe = QStringLiteral("r-") + QString::fromLatin1(kBaked[i]);
                // With auto_update_cost set, a sale also writes the item's new cost, which the
                // bare loop matches with its own update.
                c.execute(QStringLiteral("INSERT INTO production_recipes (id, item, mode,"
                                         " auto_update_cost) VALUES (?, ?, 'on_sale', 1)"),
                          {recipe, QString::fromLatin1(kBaked[i])});
                for (int m = 0; m < 2; ++m) {
                    // The quantity for one baked unit is 1 of the first material and 2 of the
                    // second.
                    c.execute(QStringLiteral("INSERT INTO production_recipe_items (id, recipe,"
                                             " material_item, qty) VALUES (?, ?, ?, ?)"),
                              {recipe + QString::number(m), recipe,
                               QString::fromLatin1(kMaterials[i][m]), qint64(m + 1)});
                }
            }
            Statement insert = c.prepare(QStringLiteral(
                "INSERT INTO stocks (item, type, qty, stock, note, created_at, is_deleted) "
                "VALUES (?, ?, ?, 0, 'seed', ?, ?)"));
            for (int row = 0; row < kRows; ++row) {
                // Each item's rows come once per round of kItems rows; balances stay well above 0.
                const int round = row / kItems;
                // Four rounds add 400 and take away 9. Over the 100 rounds of a full shop an item
                // gets 25 receipts of 400 and 75 issues of 3, and the two deleted rounds, 7 and
                // 57, are both issues. That leaves 10,000 - 219 = 9,781.
                const qint64 qty = round % 4 == 0 ? 400 : -3;
                insert.reset();
                // 7919 shares no factor with the item count, so a round visits each item once, in
                // scattered order. The product reaches about 15.8 billion, hence the 64-bit
                // arithmetic.
                insert.bind(1, ledgerItems[int(qint64(row) * 7919 % kItems)])
                    .bind(2, qty > 0 ? QStringLiteral("In") : QStringLiteral("Out"))
                    .bind(3, qty)
                    .bind(4, 1'600'000'000 + row)
                    .bind(5, round % 50 == 7);
                insert.exec();
            }
            // Enough flour and butter for every sale a run may make.
            for (int i = 0; i < 2; ++i) {
                for (const char *material : kMaterials[i]) {
                    c.execute(
                        QStringLiteral("INSERT INTO stocks (item, type, qty, stock, note,"
                                       " created_at) VALUES (?, 'In', 100000000, 0, 'seed', 1)"),
                        {QString::fromLatin1(material)});
                }
            }
            c.execute(QStringLiteral("INSERT INTO accounts (id, type, name) VALUES"
                                     " ('acc-cash', 'cash', 'Kas')"));
            // The receiving account is the one Shop::sell passes and the bare statement insert
            // names.
            c.execute(
                QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, status,"
                               " receipt_account) VALUES ('cash', 'Tunai', 'cash', 'Active',"
                               " 'acc-cash')"));
            // Written in the same transaction as the rows, so a fill that throws leaves no marker.
            BenchFixture::markReady(c, kMarker);
        });
    });
}

const QString &fixturePath()
{
    // The check and any build happen once per process, on first use. The application's runs and
    // the bare ones then open the same file.
    static const QString path = BenchFixture::ensure(fixtureFolder(), kMarker, buildFixture);
    return path;
}

// Eight plain items, different for every sale, then the two baked ones.
CartState cartOf(qint64 sale)
{
    CartState cart;
    for (int line = 0; line < kPlainLines; ++line) {
        // Starts at 6 to skip the baked items and materials. 104729 shares no factor with the
        // 19,994 plain items, so running line numbers hit different items until all have been
        // used, after about 2,499 sales. Sale 0 begins with item 6, then item 4765.
        const int item = 6 + int((sale * kPlainLines + line) * 104729 % (kItems - 6));
        cart.lines << CartLine{.itemId = itemId(item),
                               .productId = QStringLiteral("p-") + itemId(item),
                               .name = QStringLiteral("Produk"),
                               .price = 8000,
                               .cost = 4200.5,
                               .qty = 1 + line % 3,
                               .stockEnabled = true};
    }
    for (const char *baked : kBaked) {
        // Two units of each baked item use 2 of its first material and 4 of its second. The whole
        // cart comes to 15 x 8,000 + 4 x 15,000 = 180,000.
        cart.lines << CartLine{.itemId = QString::fromLatin1(baked),
                               .productId = QStringLiteral("p-") + QString::fromLatin1(baked),
                               .name = QStringLiteral("Roti"),
                               .price = 15000,
                               .cost = 3000,
                               .qty = 2,
                               .stockEnabled = false};
    }
    return cart;
}

// The application's side of the comparison. Members are initialised in the order declared: the
// database first, then the DAOs that refer to it, then the repository that refers to them.
// Reordering them would hand out references to objects not yet constructed.
struct Shop
{
    // fixturePath names the file and AppDatabase wants its folder. The call also builds the
    // fixture if it is needed.
    Shop()
        : db(QFileInfo(fixturePath()).absolutePath())
    {}

    AppDatabase db;
    OrderDao orders{db};
    StockDao stock{db};
    ProductionDao production{db};
    CheckoutRepository repository{{.orders = orders, .stock = stock, .production = production}};

    // The number selects the cart and nothing else. The amount paid, 1,000,000, is above the
    // cart's total of 180,000.
    QString sell(qint64 sale)
    {
        // As the payment page calls it: with the method's receiving account.
        return repository.completeSale(cartOf(sale), 1'000'000, QStringLiteral("cash"),
                                       QStringLiteral("acc-cash"));
    }
    // Takes the benchmark's sales out again, so every run starts from the same shop.
    void forget(qint64 lastStock)
    {
        DatabaseConnection &c = db.connection();
        c.transaction([&] {
            // The ledger holds fixture rows as well, so just the rows added after lastStock go.
            // The tables below are emptied entirely, which works because buildFixture puts nothing
            // in them.
            c.execute(QStringLiteral("DELETE FROM stocks WHERE id > ?"), {lastStock});
            for (const char *table : {"order_items", "orders", "production_materials",
                                      "productions", "account_statements"}) {
                c.execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
            }
        });
    }
    // To be read before the first sale, as the boundary that forget deletes above.
    qint64 lastStock()
    {
        return db.connection().scalar(QStringLiteral("SELECT MAX(id) FROM stocks")).toInt();
    }
};

// Thrown after the sales to leave the database's transaction by its failure path. A type of its
// own lets the handler catch this alone, while real errors still end the benchmark.
struct RollBack
{
};

// Sales per open transaction in the "InTransaction" runs. The transaction is rolled back after
// them, outside the timing, so that it never outgrows SQLite's page cache: a spill to the file
// would time the disk instead of the routine.
constexpr int kSalesPerTransaction = 20;

// Runs sell once per iteration of state, kSalesPerTransaction sales inside each call of
// transaction(body), which runs body in a transaction and rolls it back.
template<typename Transaction, typename Sell>
void inTransactions(benchmark::State &state, Transaction transaction, Sell sell)
{
    // Becomes false once the benchmark has had its iterations, which ends both loops. 45
    // iterations run as batches of 20, 20 and 5.
    bool more = true;
    while (more) {
        transaction([&] {
            for (int i = 0; i < kSalesPerTransaction && more; ++i) {
                // Called by hand because a range-for over state could not be split across several
                // transactions.
                more = state.KeepRunning();
                if (more)
                    sell();
            }
            // Pausing inside the body stops the clock before the caller rolls back. After the last
            // iteration KeepRunning has already stopped it, so pausing or resuming then would be
            // out of order.
            if (more)
                state.PauseTiming();
        });
        // The clock runs again before the next transaction opens, so the start of each later batch
        // is timed and spread over its 20 sales.
        if (more)
            state.ResumeTiming();
    }
}

void BM_CompleteSaleInTransaction(benchmark::State &state)
{
    Shop shop;
    // Keeps counting across rollbacks, so later batches sell other items, while the orders table
    // is back to empty at the start of each batch.
    qint64 sale = 0;
    // The repository's own transaction becomes a savepoint inside this one, as it does inside a
    // caller's.
    const auto transaction = [&](const auto &body) {
        try {
            shop.db.transaction([&] {
                body();
                throw RollBack();
            });
        } catch (const RollBack &) {
        }
    };
    inTransactions(state, transaction, [&] { benchmark::DoNotOptimize(shop.sell(sale++)); });
}
BENCHMARK(BM_CompleteSaleInTransaction)->Unit(benchmark::kMicrosecond);

void BM_CompleteSaleCommitted(benchmark::State &state)
{
    Shop shop;
    // Read before any sale and outside the timing, as is the clean-up after the loop.
    const qint64 lastStock = shop.lastStock();
    qint64 sale = 0;
    // Committed sales pile up until forget, so the look-ups for the next number meet more rows as
    // the run goes on. The bare counterpart grows in the same way.
    for (auto _ : state)
        benchmark::DoNotOptimize(shop.sell(sale++));
    shop.forget(lastStock);
}
BENCHMARK(BM_CompleteSaleCommitted)->Unit(benchmark::kMicrosecond);

// The same rows with SQLite's C API alone: statements prepared once, the recipes known ahead,
// no checks beyond what the rows need (their numbers and the running balances).
class BareTill final : public BareSqlite
{
public:
    BareTill()
        : BareSqlite(fixturePath())
    {
        // The pragmas the application's connection runs with.
        {
            // Opened just to read its settings and closed again at the end of the scope.
            // synchronous and foreign_keys belong to a connection, not to the file, so without
            // copying them the bare loop would run under SQLite's defaults and the comparison
            // would be uneven.
            AppDatabase app(fixtureFolder());
            DatabaseConnection &c = app.connection();
            for (const char *pragma : {"journal_mode", "synchronous", "foreign_keys"}) {
                const QString value =
                    c.scalar(QStringLiteral("PRAGMA %1").arg(QString::fromLatin1(pragma))).toText();
                exec(QByteArray("PRAGMA ") + pragma + " = " + value.toUtf8());
            }
        }
        // Prepared in the constructor, so the timed sales bind and step without parsing SQL. The
        // base class owns the statements and finalizes them.
        m_orderNumbers = prepare("SELECT number FROM orders WHERE number LIKE ?");
        m_statementNumbers = prepare("SELECT number FROM account_statements WHERE number LIKE ?");
        m_runsToday =
            prepare("SELECT COUNT(id) FROM productions WHERE created_at >= ? AND created_at <= ?");
        // Six values are bound: id, number, subtotal, total, amount paid and time. The rest is
        // constant, as the carts have no discount, tax or service charge.
        m_order = prepare(
            "INSERT INTO orders (id, number, customer, subtotal, discount_type,"
            " discount_percentage, discount_amount, additional_cost_type,"
            " additional_cost_percentage, additional_cost_amount, total, payment_method,"
            " payment_amount, payment_note, note, status, created_at, branch, order_type,"
            " tax_percentage, tax_amount, service_charge_percentage, service_charge_amount,"
            " dining_table) VALUES (?, ?, NULL, ?, NULL, 0, 0, NULL, 0, 0, ?, 'cash', ?, '-',"
            " '-', 'Completed', ?, NULL, 'Takeaway', 0, 0, 0, 0, NULL)");
        m_line = prepare("INSERT INTO order_items (id, orders, product, item, cost, price, qty,"
                         " total_cost, subtotal, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)");
        m_run = prepare("INSERT INTO productions (id, number, item, mode, qty, total_cost,"
                        " unit_cost, previous_cost, cost_auto_updated, orders, branch, note,"
                        " created_at) VALUES (?, ?, ?, 'on_sale', ?, ?, ?, ?, 1, ?, NULL, ?, ?)");
        m_material = prepare("INSERT INTO production_materials (id, production, material_item,"
                             " qty, unit_cost, total_cost) VALUES (?, ?, ?, ?, ?, ?)");
        // Adds up the item's whole ledger, about 98 undeleted rows in a full fixture before any
        // sale.
        m_balance = prepare("SELECT COALESCE(SUM(qty),0) FROM stocks WHERE item = ? AND"
                            " is_deleted != 1");
        m_stock = prepare("INSERT INTO stocks (item, type, qty, stock, note, created_at,"
                          " stock_card, orders, production, branch) VALUES (?, 'Out', ?, ?, ?, ?,"
                          " NULL, ?, ?, NULL)");
        m_cost = prepare("UPDATE items SET cost = ? WHERE id = ?");
        m_statement = prepare("INSERT INTO account_statements (id, number, type, account, amount,"
                              " created_at, entity, entity_id, description) VALUES (?, ?,"
                              " 'Debit', 'acc-cash', ?, ?, 'Orders', ?, ?)");
    }
    void sale(qint64 number)
    {
        // The same number gives the same cart as in Shop::sell, and both sides build it inside the
        // timing.
        const CartState cart = cartOf(number);
        const qint64 now = DateX::nowUnix();
        const QByteArray day = DateX::receiptDate().toUtf8();
        // Looked up before the order is inserted, as is the statement's number. With 041 the
        // highest of the day, the new order gets 042.
        const QByteArray orderNumber = "SO-" + day + pad(nextSuffix(m_orderNumbers, "SO-" + day));
        const QByteArray statementNumber =
            "TRX/" + day + "/" + pad(nextSuffix(m_statementNumbers, "TRX/" + day + "/"));
        // Both parameters are bound again below, so a plain reset is enough.
        sqlite3_reset(m_runsToday);
        sqlite3_bind_int64(m_runsToday, 1, DateX::todayStart());
        sqlite3_bind_int64(m_runsToday, 2, DateX::todayEnd());
        sqlite3_step(m_runsToday);
        // Counted before this sale adds its own runs, which then take the next two numbers.
        const qint64 runsToday = sqlite3_column_int64(m_runsToday, 0);
        const QByteArray orderId = uuid();
        const QByteArray note = "Penjualan " + orderNumber;
        const qint64 total = cart.subtotal();

        reset(m_order);
        text(m_order, 1, orderId);
        text(m_order, 2, orderNumber);
        sqlite3_bind_int64(m_order, 3, total);
        sqlite3_bind_int64(m_order, 4, total);
        sqlite3_bind_int64(m_order, 5, 1'000'000);
        sqlite3_bind_int64(m_order, 6, now);
        sqlite3_step(m_order);

        struct Out
        {
            QByteArray item;
            qint64 qty;
            QByteArray production;
        };
        // Collects the stock movements while the lines are written: eight for the plain lines and
        // two for each baked one, twelve in all. They become stock rows after the loop.
        QList<Out> outs;
        for (int i = 0; i < cart.lines.size(); ++i) {
            const CartLine &line = cart.lines[i];
            const QByteArray item = line.itemId.toUtf8();
            // Rounds half up, so 4200.5 becomes 4201. Baked lines replace this value with the cost
            // of their run.
            qint64 cost = qint64(line.cost + 0.5);
            // Relies on cartOf placing the plain lines first; the position beyond them selects the
            // recipe.
            if (i >= kPlainLines) {
                const int baked = i - kPlainLines;
                const QByteArray run = uuid();
                qint64 runTotal = 0;
                for (int m = 0; m < 2; ++m) {
                    const QByteArray material = kMaterials[baked][m];
                    const qint64 qty = (m + 1) * line.qty;
                    // Repeats the fixture's cost without reading it. The materials sit at index
                    // baked * 3 + m + 1, which gives 1001 and 1002 for flour and butter, 1004 and
                    // 1005 for sugar and egg.
                    const qint64 unitCost = 1000 + (baked * 3 + m + 1) % 500;
                    reset(m_material);
                    text(m_material, 1, uuid());
                    text(m_material, 2, run);
                    text(m_material, 3, material);
                    sqlite3_bind_int64(m_material, 4, qty);
                    sqlite3_bind_int64(m_material, 5, unitCost);
                    sqlite3_bind_int64(m_material, 6, qty * unitCost);
                    sqlite3_step(m_material);
                    runTotal += qty * unitCost;
                    outs << Out{material, qty, run};
                }
                // Adding half the divisor rounds the integer division to the nearest. For bake-a
                // the materials cost 2 x 1001 + 4 x 1002 = 6010, and (6010 + 1) / 2 gives 3005 per
                // unit. For bake-b it is 6028 and 3014.
                cost = (runTotal + line.qty / 2) / line.qty;
                reset(m_run);
                text(m_run, 1, run);
                text(m_run, 2, "PRD-" + day + pad(runsToday + baked + 1));
                text(m_run, 3, item);
                sqlite3_bind_int64(m_run, 4, line.qty);
                sqlite3_bind_int64(m_run, 5, runTotal);
                sqlite3_bind_int64(m_run, 6, cost);
                // The previous cost is the constant that cartOf gives the baked lines, not a value
                // read from the items table.
                sqlite3_bind_int64(m_run, 7, 3000);
                text(m_run, 8, orderId);
                text(m_run, 9, note);
                sqlite3_bind_int64(m_run, 10, now);
                sqlite3_step(m_run);
                reset(m_cost);
                sqlite3_bind_double(m_cost, 1, double(cost));
                text(m_cost, 2, item);
                sqlite3_step(m_cost);
            } else {
                // An empty production marks a plain line, which is sold from its own stock.
                outs << Out{item, line.qty, {}};
            }
            // Written after the run, because a baked line records the cost just worked out for it.
            reset(m_line);
            text(m_line, 1, uuid());
            text(m_line, 2, orderId);
            text(m_line, 3, line.productId.toUtf8());
            text(m_line, 4, item);
            sqlite3_bind_int64(m_line, 5, cost);
            sqlite3_bind_int64(m_line, 6, line.price);
            sqlite3_bind_int64(m_line, 7, line.qty);
            sqlite3_bind_int64(m_line, 8, cost * line.qty);
            sqlite3_bind_int64(m_line, 9, line.price * line.qty);
            sqlite3_step(m_line);
        }
        for (const Out &out : outs) {
            reset(m_balance);
            text(m_balance, 1, out.item);
            // Read right before the matching insert, so the stored balance includes the movements
            // already written. A balance of 9,781 and 3 units sold give a row with qty -3 and
            // stock 9,778.
            sqlite3_step(m_balance);
            const qint64 balance = sqlite3_column_int64(m_balance, 0);
            reset(m_stock);
            text(m_stock, 1, out.item);
            sqlite3_bind_int64(m_stock, 2, -out.qty);
            sqlite3_bind_int64(m_stock, 3, balance - out.qty);
            text(m_stock, 4, note);
            sqlite3_bind_int64(m_stock, 5, now);
            text(m_stock, 6, orderId);
            // Binding the empty value as text would store an empty string, where a row without a
            // run needs NULL.
            if (out.production.isEmpty())
                sqlite3_bind_null(m_stock, 7);
            else
                text(m_stock, 7, out.production);
            sqlite3_step(m_stock);
        }
        // One payment statement for the full total, tied to the order by its id.
        reset(m_statement);
        text(m_statement, 1, uuid());
        text(m_statement, 2, statementNumber);
        sqlite3_bind_int64(m_statement, 3, total);
        sqlite3_bind_int64(m_statement, 4, now);
        text(m_statement, 5, orderId);
        text(m_statement, 6, note);
        sqlite3_step(m_statement);
    }

    qint64 lastStock()
    {
        // Prepares a new statement on each call, which the base class keeps until the end. That is
        // fine for one call per benchmark but not for the timed loop.
        sqlite3_stmt *stmt = prepare("SELECT MAX(id) FROM stocks");
        sqlite3_step(stmt);
        return sqlite3_column_int64(stmt, 0);
    }

    // Clears the same tables as Shop::forget, by the same boundary, so the two have to be kept in
    // step.
    void forget(qint64 lastStock)
    {
        exec("BEGIN");
        exec("DELETE FROM stocks WHERE id > " + QByteArray::number(lastStock));
        for (const char *table : {"order_items", "orders", "production_materials", "productions",
                                  "account_statements"}) {
            exec(QByteArray("DELETE FROM ") + table);
        }
        exec("COMMIT");
    }

private:
    // A counter padded to 36 characters, the length of a UUID in text form, so keys are as wide as
    // real ones without the cost of making them random. It starts again with each BareTill, so
    // rows of an earlier one must be gone before the next sells.
    QByteArray uuid() { return QByteArray::number(++m_ids).rightJustified(36, '0'); }
    // Returns one more than the highest numeric suffix behind the prefix, or 1 if there is none.
    // Suffixes are compared as numbers, since as text 999 would sort above 1000. Those that are
    // not numbers are passed over.
    qint64 nextSuffix(sqlite3_stmt *stmt, const QByteArray &prefix)
    {
        reset(stmt);
        const QByteArray pattern = prefix + '%';
        text(stmt, 1, pattern);
        qint64 highest = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Copied at once, because SQLite's text is valid only until the next step or reset.
            const QByteArray number = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            bool ok = false;
            const qint64 suffix = number.mid(prefix.size()).toLongLong(&ok);
            if (ok && suffix > highest)
                highest = suffix;
        }
        return highest + 1;
    }

    sqlite3_stmt *m_orderNumbers, *m_statementNumbers, *m_runsToday, *m_order, *m_line, *m_run,
        *m_material, *m_balance, *m_stock, *m_cost, *m_statement;
    qint64 m_ids = 0;
};

void BM_BareSaleInTransaction(benchmark::State &state)
{
    BareTill till;
    qint64 sale = 0;
    // Matches the application's batches: 20 sales, then a rollback that inTransactions keeps out
    // of the timing.
    const auto transaction = [&](const auto &body) {
        till.exec("BEGIN");
        body();
        till.exec("ROLLBACK");
    };
    inTransactions(state, transaction, [&] { till.sale(sale++); });
}
BENCHMARK(BM_BareSaleInTransaction)->Unit(benchmark::kMicrosecond);

void BM_BareSaleCommitted(benchmark::State &state)
{
    BareTill till;
    const qint64 lastStock = till.lastStock();
    qint64 sale = 0;
    for (auto _ : state) {
        // Takes the write lock at the start, before the sale's look-ups. Opening and committing
        // are both timed, as the cost of the commit is what this run adds to the one above.
        till.exec("BEGIN IMMEDIATE");
        till.sale(sale++);
        till.exec("COMMIT");
    }
    till.forget(lastStock);
}
BENCHMARK(BM_BareSaleCommitted)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
