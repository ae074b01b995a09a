/*
 * Runs the checkout repository against a seeded café database and checks what a sale, a hold or a
 * resumed order leaves behind. The fixture builds repositories on demand; those made in one test
 * share its database, recorder, mirror answer and notices, so later steps see the effects of
 * earlier ones. Calls return an order id, and the tests then read the rows back as text, the
 * batches given to the recorder and the number of commits that touched orders. The clock stands at
 * a fixed time, which makes numbers such as SO-250115001 and stored times predictable.
 */
#include "application/checkout/data/checkout_repository.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/database_connection.h"
#include "domain/sale/cart_state.h"
#include "domain/checkout/dining_table_claim_conflict.h"
#include "domain/production/insufficient_production_materials_exception.h"
#include "domain/production/production_rule_exception.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTime>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Branch of the recorders used here. Rows written in pro carry it, while lite has no recorder and
// stores NULL.
const QString Branch = QStringLiteral("cabang-1");

// 15 January 2025, 10:00 local time.
qint64 saleTime()
{
    // Numbers take their 250115 from this day, and the stored created_at must equal this value
    // exactly.
    return QDateTime(QDate(2025, 1, 15), QTime(10, 0)).toSecsSinceEpoch();
}

// The tracked flag decides whether a sale moves the item's own stock. An untracked item with an
// on-sale recipe moves its materials instead. Variant and note stay unset.
CartLine line(const char *item, const char *product, const char *name, qint64 price, double cost,
              qint64 qty, bool tracked)
{
    return CartLine{.itemId = QString::fromLatin1(item),
                    .productId = QString::fromLatin1(product),
                    .name = QString::fromLatin1(name),
                    .price = price,
                    .cost = cost,
                    .qty = qty,
                    .stockEnabled = tracked};
}

// Gives texts such as "Orders create" in the order recorded, so that one comparison covers both
// what is sent and its sequence.
QStringList collectionsOf(const QList<SyncWriteOperation> &records)
{
    QStringList out;
    for (const SyncWriteOperation &record : records)
        out << record.collection + QLatin1Char(' ') + record.op;
    return out;
}

// A café: "Kopi Susu" tracked, "Croissant" made on sale from "Tepung" and "Mentega" with its
// cost following the recipe, a cash method booking to acc-cash and a QRIS method booking nowhere.
class CheckoutRepositoryTest : public ::testing::Test
{
protected:
    // Lite has no recorder. Pro has one and may see costs; ProKasir has one too, but costs are
    // withheld from what it sends.
    enum class Mode { Lite, Pro, ProKasir };

    void SetUp() override
    {
        exec("INSERT INTO products (id, name) VALUES ('p-kopi', 'Kopi Susu'), ('p-croissant', "
             "'Croissant'), ('p-roti', 'Roti Mentega'), ('p-tepung', 'Tepung'), ('p-mentega', "
             "'Mentega')");
        // Costs may be fractional here but are booked as whole amounts: 7250.6 becomes 7251 on an
        // order line.
        exec("INSERT INTO items (id, product, cost, price, stock_enabled) VALUES"
             " ('kopi', 'p-kopi', 7250.6, 18000, 1)");
        exec("INSERT INTO items (id, product, cost, price, stock_enabled) VALUES"
             " ('croissant', 'p-croissant', 3000, 15000, 0), ('roti', 'p-roti', 2000, 12000, 0)");
        exec("INSERT INTO items (id, product, name, cost, item_role) VALUES"
             " ('tepung', 'p-tepung', '1 kg', 1250.4, 'raw_material'),"
             " ('mentega', 'p-mentega', NULL, 999.5, 'raw_material')");
        // Both are made on sale, but auto_update_cost differs: a croissant sale writes the new
        // cost to the item, a roti sale leaves it.
        exec("INSERT INTO production_recipes (id, item, mode, auto_update_cost) VALUES"
             " ('r-croissant', 'croissant', 'on_sale', 1), ('r-roti', 'roti', 'on_sale', 0)");
        // One croissant takes 2 tepung at 1250.4, booked as 1250, and 1 mentega at 999.5, booked
        // as 1000, so it costs 2 × 1250 + 1000 = 3500 against the 3000 stored on the item.
        exec("INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES"
             " ('c1', 'r-croissant', 'tepung', 2), ('c2', 'r-croissant', 'mentega', 1),"
             " ('c3', 'r-roti', 'mentega', 1)");
        // Selling three croissants needs 6 tepung and 3 mentega, so 100 of each material lasts for
        // 16 such sales.
        addStock("kopi", 10);
        addStock("tepung", 100);
        addStock("mentega", 100);
        exec("INSERT INTO accounts (id, type, name) VALUES ('acc-cash', 'cash', 'Kas')");
        exec("INSERT INTO setting_payment_methods (name, label, type, status, receipt_account)"
             " VALUES ('cash', 'Tunai', 'cash', 'Active', 'acc-cash'),"
             " ('qris', 'QRIS', 'cashless', 'Active', NULL)");
        exec("INSERT INTO dining_tables (id, branch, name) VALUES ('meja-3', 'cabang-1', 'Meja 3'),"
             " ('meja-4', 'cabang-1', 'Meja 4')");
        exec("INSERT INTO customers (id, name, phone) VALUES ('c-budi', 'Budi', '0812')");
    }

    void exec(const char *sql, const SqlArgs &args = {})
    {
        db.connection().execute(QString::fromUtf8(sql), args);
    }
    // The stock column is the running balance after the movement. Writing qty into it restarts the
    // balance: a second call with 1000 after one with 10 leaves 1000, not 1010.
    void addStock(const char *item, qint64 qty)
    {
        exec("INSERT INTO stocks (item, type, qty, stock, created_at) VALUES (?, 'In', ?, ?, 1)",
             {QString::fromLatin1(item), qty, qty});
    }
    // One text per row with the columns separated by spaces and a null spelled NULL, which is the
    // form of the expected values below.
    [[nodiscard]] QStringList rows(const char *sql, const SqlArgs &args = {})
    {
        return rowTexts(db.connection(), QString::fromUtf8(sql), args);
    }
    [[nodiscard]] qint64 count(const char *table)
    {
        return db.connection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)))
            .toInt();
    }

    static constexpr const char *tooLarge =
        "Total transaksi terlalu besar untuk diproses. Kurangi jumlah atau harga item.";

    // The price is near 9 × 10^12, so the quantity alone decides whether the total still fits.
    [[nodiscard]] static CartState hugeCart(qint64 qty)
    {
        CartState cart;
        cart.lines = {line("roti", "p-roti", "Roti Mentega", 8'991'234'567'890, 2000, qty, false)};
        return cart;
    }

    // 2 × 18000 + 3 × 15000 = 81000, the total that the assertions on this cart refer to.
    [[nodiscard]] static CartState cafeCart()
    {
        CartState cart;
        cart.lines = {line("kopi", "p-kopi", "Kopi Susu", 18000, 7250.6, 2, true),
                      line("croissant", "p-croissant", "Croissant", 15000, 3000, 3, false)};
        return cart;
    }

    // Each call makes a new repository over the same tables and DAOs. The callbacks capture the
    // fixture, so a repository must not outlive it.
    [[nodiscard]] std::unique_ptr<CheckoutRepository> repository(Mode mode = Mode::Lite)
    {
        // Created once and then kept, so several pro repositories in a test record into the same
        // place and a recorder the test set beforehand is respected.
        if (mode != Mode::Lite && !recorder)
            recorder = std::make_shared<FakeSyncRecorder>(Branch);
        return std::make_unique<CheckoutRepository>(CheckoutRepository::Dependencies{
            .orders = orders,
            .stock = stock,
            .production = production,
            .recorder = mode == Mode::Lite ? nullptr : recorder,
            .isPro = mode != Mode::Lite,
            .canSeeCost = mode != Mode::ProKasir,
            .productionMirror =
                [this] {
                    // The effect runs before the answer goes back, so it can change the shop at
                    // the moment a real mirror would have done so.
                    ++mirrorCalls;
                    if (mirrorEffect)
                        mirrorEffect();
                    return mirrorAnswer;
                },
            .onSyncPending =
                [this](const QString &orderId, const QString &text) {
                    notices << orderId + QStringLiteral(": ") + text;
                },
            .customerById = [this](const QString &id) { return customers.getById(id); },
            .branchCost = [this](const QString &item) { return branchCosts.value(item); },
        });
    }

    // The café cart for table "Meja 3".
    [[nodiscard]] static CartState tableCart(const char *tableId = "meja-3",
                                             const char *tableName = "Meja 3")
    {
        CartState cart = cafeCart();
        cart.diningTableId = QString::fromLatin1(tableId);
        cart.diningTableName = QString::fromLatin1(tableName);
        cart.orderType = OrderType::DineIn;
        return cart;
    }

    // Every column of every order and order line, to compare the store before and after.
    [[nodiscard]] QStringList orderStore()
    {
        return rows("SELECT * FROM orders ORDER BY id")
               + rows("SELECT * FROM order_items ORDER BY id");
    }

    [[nodiscard]] QString sell(Mode mode = Mode::Lite, const CartState &cart = cafeCart())
    {
        return repository(mode)->completeSale(cart, 100000, QStringLiteral("cash"));
    }

    // Needs a recorder, hence a pro repository must have been built first. Gives the operations of
    // the latest call alone, or an empty list if nothing was recorded.
    [[nodiscard]] QList<SyncWriteOperation> batch() const
    {
        const QList<FakeSyncRecorder::Call> calls = recorder->calls();
        return calls.isEmpty() ? QList<SyncWriteOperation>() : calls.constLast().operations;
    }

    // Declaration order matters here: the time is fixed before the database is made, and the
    // database must exist before the DAOs that refer to it and outlive them.
    ScopedFixedClock clock{saleTime()};
    TestDatabase db;
    OrderDao orders{db};
    StockDao stock{db};
    ProductionDao production{db};
    CustomerDao customers{db};
    // Null until a test sets one or a pro repository is first built.
    std::shared_ptr<FakeSyncRecorder> recorder;
    // The operational branch's own costs by item.
    QHash<QString, std::optional<double>> branchCosts;
    // Times the mirror was asked, followed by the answer it gives and what it does first. The
    // production rules test sets them anew for each of its cases.
    int mirrorCalls = 0;
    bool mirrorAnswer = true;
    std::function<void()> mirrorEffect;
    // Commits that wrote orders, as the screens' reads of them hear; commits may run on several
    // threads.
    std::atomic<int> changes = 0;
    // Runs once per commit that touched orders, so a count of 1 after a sale proves that its order
    // rows went in together. It must come after changes, which the callback writes.
    const int ordersListener =
        db.connection().addChangeListener([this](const QSet<QString> &tables) {
            if (tables.contains(QStringLiteral("orders")))
                ++changes;
        });
    QStringList notices;
};

TEST_F(CheckoutRepositoryTest, ACafeSaleWritesEveryRowInOneGo)
{
    const QString orderId = sell();

    EXPECT_EQ(rows("SELECT id, number, status, subtotal, total, payment_method, payment_amount,"
                   " order_type, branch, created_at FROM orders"),
              QStringList{orderId
                          + QStringLiteral(" SO-250115001 Completed 81000 81000 cash 100000"
                                           " Takeaway NULL %1")
                                .arg(saleTime())});
    // The kopi line books its rounded cost: 2 × 7251 = 14502. The croissant line takes the
    // recipe's 3500 in place of the 3000 its cart line carried: 3 × 3500 = 10500.
    EXPECT_EQ(rows("SELECT item, price, qty, cost, total_cost, subtotal FROM order_items"
                   " WHERE orders = ? ORDER BY subtotal",
                   {orderId}),
              QStringList({"kopi 18000 2 7251 14502 36000", "croissant 15000 3 3500 10500 45000"}));
    // Kopi is tracked and has no run. The croissant's run keeps the item's former cost, 3000,
    // beside the new unit cost and the flag that the item was updated.
    EXPECT_EQ(rows("SELECT number, item, mode, qty, total_cost, unit_cost, previous_cost,"
                   " cost_auto_updated, status, branch, note FROM productions WHERE orders = ?",
                   {orderId}),
              QStringList{"PRD-250115001 croissant on_sale 3 10500 3500 3000 1 Completed NULL "
                          "Penjualan SO-250115001"});
    // Recipe quantities times three: 2 × 3 = 6 at 1250 and 1 × 3 = 3 at 1000. The sum, 10500, is
    // the run's total cost.
    EXPECT_EQ(rows("SELECT material_item, qty, unit_cost, total_cost FROM production_materials"
                   " ORDER BY material_item DESC"),
              QStringList({"tepung 6 1250 7500", "mentega 3 1000 3000"}));
    // Balances go 10 − 2 = 8, 100 − 6 = 94 and 100 − 3 = 97. The last column is 1 for the
    // materials, whose movements point at the run, and 0 for the plain tracked line.
    EXPECT_EQ(rows("SELECT item, type, qty, stock, note, production IS NOT NULL FROM stocks"
                   " WHERE orders = ? ORDER BY id",
                   {orderId}),
              QStringList({"kopi Out -2 8 Penjualan SO-250115001 0",
                           "tepung Out -6 94 Penjualan SO-250115001 1",
                           "mentega Out -3 97 Penjualan SO-250115001 1"}));
    EXPECT_EQ(rows("SELECT number, type, account, amount, entity, entity_id, description"
                   " FROM account_statements"),
              QStringList{"TRX/250115/001 Debit acc-cash 81000 Orders " + orderId
                          + " Penjualan SO-250115001"});
    EXPECT_EQ(rows("SELECT cost FROM items WHERE id = 'croissant'"), QStringList{"3500"});
    EXPECT_EQ(changes.load(), 1);
    EXPECT_TRUE(notices.isEmpty());
}

// The next number is the highest wholly numeric suffix of today's prefix plus one, not the count
// of orders: 002, 007 and 003 lead to 008. Three digits are a minimum width, so 1234 leads to
// 1235.
TEST_F(CheckoutRepositoryTest, SaleNumbersTakeTheHighestNumericSuffixOfTheDay)
{
    const struct
    {
        const char *name;
        QStringList stored;
        const char *expected;
    } cases[] = {
        {"first of the day", {"SO-250114009"}, "SO-250115001"},
        {"after the highest", {"SO-250115002", "SO-250115007", "SO-250115003"}, "SO-250115008"},
        {"text suffixes ignored", {"SO-250115004", "SO-250115099A", "SO-250115X"}, "SO-250115005"},
        {"beyond three digits", {"SO-2501151234"}, "SO-2501151235"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM orders");
        for (const QString &number : c.stored) {
            // Stored as deleted: a removed order still keeps its number in use.
            exec("INSERT INTO orders (id, number, subtotal, total, is_deleted)"
                 " VALUES (?, ?, 0, 0, 1)",
                 {number, number});
        }
        const QString orderId = sell();
        EXPECT_EQ(orders.getOrder(orderId)->number, QString::fromLatin1(c.expected));
    }
}

TEST_F(CheckoutRepositoryTest, RunsOfOneSaleContinueTheDaysCount)
{
    // Today's four earlier runs have no numeric suffix, yet the next number is 005, so runs are
    // numbered by counting the day's rows. Yesterday's run below stays out of the count.
    for (int i = 0; i < 4; ++i) {
        exec("INSERT INTO productions (id, number, item, mode, qty, created_at)"
             " VALUES (?, ?, 'croissant', 'stock', 1, ?)",
             {QStringLiteral("earlier-%1").arg(i), QStringLiteral("PRD-250115X%1").arg(i),
              saleTime() - 3600});
    }
    exec("INSERT INTO productions (id, number, item, mode, qty, created_at)"
         " VALUES ('yesterday', 'PRD-250114001', 'croissant', 'stock', 1, ?)",
         {saleTime() - 86400});
    CartState cart = cafeCart();
    cart.lines << line("roti", "p-roti", "Roti Mentega", 12000, 2000, 1, false);

    const QString orderId = sell(Mode::Lite, cart);

    // Two runs in one sale take consecutive numbers. The roti run uses 1 mentega and so costs
    // 1000; the item's own 2000 is kept as the previous cost, and the flag stays 0.
    EXPECT_EQ(rows("SELECT number, item, total_cost, unit_cost, previous_cost, cost_auto_updated"
                   " FROM productions WHERE orders = ? ORDER BY number",
                   {orderId}),
              QStringList({"PRD-250115005 croissant 10500 3500 3000 1",
                           "PRD-250115006 roti 1000 1000 2000 0"}));
    // A recipe without automatic cost leaves its item's cost alone.
    EXPECT_EQ(rows("SELECT cost FROM items WHERE id = 'roti'"), QStringList{"2000"});
}

TEST_F(CheckoutRepositoryTest, AStatementNeedsATotalAndAReceivingAccount)
{
    // A discount as large as the subtotal brings the total to 0, so there is no money to book.
    CartState free = cafeCart();
    free.discountType = AdjustType::Amount;
    free.discountValue = free.subtotal();
    const struct
    {
        const char *name;
        CartState cart;
        std::optional<QString> method;
        // With no account given, the payment method's receipt account is used; a given one takes
        // precedence, even for an unknown method.
        std::optional<QString> account;
        const char *booked; // account and amount, or "" for no statement
    } cases[] = {
        {"cash books into its account", cafeCart(), QStringLiteral("cash"), {}, "acc-cash 81000"},
        {"a total of 0", free, QStringLiteral("cash"), {}, ""},
        {"a method without an account", cafeCart(), QStringLiteral("qris"), {}, ""},
        {"an unknown method", cafeCart(), QStringLiteral("voucher"), {}, ""},
        {"the caller's account wins", cafeCart(), QStringLiteral("voucher"),
         QStringLiteral("acc-bank"), "acc-bank 81000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString orderId = repository()->completeSale(c.cart, 100000, c.method, c.account);
        const QStringList booked =
            rows("SELECT account, amount FROM account_statements WHERE entity_id = ?", {orderId});
        EXPECT_EQ(booked, QString::fromLatin1(c.booked).isEmpty()
                              ? QStringList()
                              : QStringList{QString::fromLatin1(c.booked)});
    }
    // Five sales, two statements: the sales that booked nothing used up no number.
    EXPECT_EQ(rows("SELECT number FROM account_statements ORDER BY number"),
              QStringList({"TRX/250115/001", "TRX/250115/002"}));
}

TEST_F(CheckoutRepositoryTest, OnlyRecipeMaterialsAreHeldToTheirBalance)
{
    // Three croissants need 2 × 3 = 6 tepung, one more than this leaves.
    exec("UPDATE stocks SET qty = 5, stock = 5 WHERE item = 'tepung'");
    exec("UPDATE stocks SET qty = 1, stock = 1 WHERE item = 'kopi'");
    // Tables a sale may write to, counted before and after, so a part of the refused sale left in
    // one of them would show.
    const char *tables[] = {"orders", "order_items",       "productions", "production_materials",
                            "stocks", "account_statements"};
    QList<qint64> before;
    for (const char *table : tables)
        before << count(table);

    // A material short: the whole sale is refused and nothing of it stays.
    try {
        (void)sell();
        FAIL() << "the sale went through";
    } catch (const InsufficientProductionMaterialsException &error) {
        // Available first, then needed. The name joins the product's and the item's.
        const QList<MaterialShortage> expected = {{QStringLiteral("Tepung · 1 kg"), 5, 6}};
        EXPECT_EQ(error.shortages(), expected);
        EXPECT_EQ(error.userText(), QStringLiteral("Stok bahan baku tidak mencukupi."));
    }
    QList<qint64> after;
    for (const char *table : tables)
        after << count(table);
    EXPECT_EQ(after, before);
    // The item's cost, which a finished sale sets to 3500, is untouched too.
    EXPECT_EQ(rows("SELECT cost FROM items WHERE id = 'croissant'"), QStringList{"3000"});
    EXPECT_EQ(changes.load(), 0);

    // A plain tracked line is not held: it may take its item below zero.
    exec("UPDATE stocks SET qty = 100, stock = 100 WHERE item = 'tepung'");
    (void)sell();
    // 1 − 2 = −1: the refused sale took nothing from it.
    EXPECT_EQ(stock.lastStockBalance(QStringLiteral("kopi")), -1);
}

// In pro the rules are read twice when a line is untracked: first on what the device holds, where
// raw material is refused at once, then again after the mirror has brought new data.
TEST_F(CheckoutRepositoryTest, ProductionRulesRefuseBeforeAnythingIsWritten)
{
    const QString rawMaterial = QStringLiteral("Bahan baku tidak dapat dijual melalui Kasir.");
    const QString notMirrored =
        QStringLiteral("Data resep produksi belum selesai disinkronkan. Periksa koneksi lalu coba "
                       "pembayaran kembali.");
    const QString noMaterials =
        QStringLiteral("Resep produksi saat terjual belum memiliki bahan baku.");
    CartState withMaterial = cafeCart();
    withMaterial.lines << line("tepung", "p-tepung", "Tepung", 5000, 1250.4, 1, true);
    CartState trackedOnly;
    trackedOnly.lines = {cafeCart().lines.first()};

    // In order: the last two change the shop for good.
    const struct
    {
        const char *name;
        Mode mode;
        CartState cart;
        bool mirrorAnswer;
        const char *change; // SQL run before the sale (lite) or by the mirror (pro)
        QString refusal;    // empty when the sale goes through
        // In pro, 0 beside a refusal means that the rule stopped the sale before the mirror was
        // asked.
        int mirrorCalls;
    } cases[] = {
        {"raw material, before the mirror", Mode::Pro, withMaterial, true, "", rawMaterial, 0},
        {"no mirror in lite", Mode::Lite, cafeCart(), false, "", {}, 0},
        {"no mirror when all is tracked", Mode::Pro, trackedOnly, false, "", {}, 0},
        {"mirror failed", Mode::Pro, cafeCart(), false, "", notMirrored, 1},
        {"mirror succeeded", Mode::Pro, cafeCart(), true, "", {}, 1},
        {"a recipe without materials", Mode::Lite, cafeCart(), true,
         "DELETE FROM production_recipe_items WHERE recipe = 'r-croissant'", noMaterials, 0},
        {"rules read again after the mirror", Mode::Pro, cafeCart(), true,
         "UPDATE items SET item_role = 'raw_material' WHERE id = 'croissant'", rawMaterial, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mirrorCalls = 0;
        mirrorAnswer = c.mirrorAnswer;
        const bool hasChange = QByteArray(c.change).size() > 0;
        // Cleared first, since the effect of an earlier round would still refer to that round's
        // case.
        mirrorEffect = {};
        // Lite does not ask the mirror, so the change is made directly. In pro it runs inside the
        // mirror call, between the two readings of the rules.
        if (hasChange && c.mode == Mode::Lite)
            exec(c.change);
        else if (hasChange)
            mirrorEffect = [&] { exec(c.change); };
        const qint64 ordersBefore = count("orders");
        const qint64 stocksBefore = count("stocks");

        QString refusal;
        try {
            (void)sell(c.mode, c.cart);
        } catch (const ProductionRuleException &error) {
            refusal = error.userText();
        }

        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(mirrorCalls, c.mirrorCalls);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(count("orders"), ordersBefore);
            EXPECT_EQ(count("stocks"), stocksBefore);
        }
    }
}

TEST_F(CheckoutRepositoryTest, ProSendsTheSaleAsOneBatchInRowOrder)
{
    const QString orderId = sell(Mode::Pro);

    ASSERT_EQ(recorder->calls().size(), 1);
    EXPECT_EQ(recorder->calls()[0].checkoutId, orderId);
    const QList<SyncWriteOperation> records = batch();
    // Parents go before the rows that refer to them: the order before its lines, the run before
    // its materials, and the stock movements last, as they name both the order and the run.
    EXPECT_EQ(collectionsOf(records),
              QStringList({"Orders create", "OrderItems create", "OrderItems create",
                           "Productions create", "ProductionMaterials create",
                           "ProductionMaterials create", "Items update", "AccountStatements create",
                           "Stocks create", "Stocks create", "Stocks create"}));
    // The branch is left off the records and, further down, off the order's payload, while the
    // local rows do carry it.
    for (const SyncWriteOperation &record : records)
        EXPECT_EQ(record.branch, std::nullopt) << record.collection.toStdString();
    EXPECT_EQ(rows("SELECT branch FROM orders UNION ALL SELECT branch FROM productions"),
              QStringList({Branch, Branch}));

    const Json &order = records[0].payload;
    EXPECT_EQ(records[0].localPk, orderId);
    EXPECT_EQ(order["number"], "SO-250115001");
    // Absent values are sent as explicit nulls, not left out.
    EXPECT_EQ(order["customer"], nullptr);
    EXPECT_EQ(order["discount_type"], nullptr);
    EXPECT_EQ(order["payment_amount"], 100000);
    // Times are sent in UTC. 10:00 local is 03:00 here, so the expected text holds in a zone seven
    // hours ahead of UTC.
    EXPECT_EQ(order["created_at"], "2025-01-15T03:00:00.000Z");
    EXPECT_EQ(order["is_deleted"], false);
    EXPECT_FALSE(order.contains("branch"));
    EXPECT_EQ(records[1].payload["cost"], 7251);
    EXPECT_EQ(records[1].payload["total_cost"], 14502);
    EXPECT_EQ(records[3].payload["number"], "PRD-250115001");
    EXPECT_EQ(records[3].payload["status"], "Completed");
    EXPECT_EQ(records[6].localPk, "croissant");
    // An update carries the changed field alone.
    EXPECT_EQ(records[6].payload, Json({{"cost", 3500}}));
    EXPECT_EQ(records[7].payload["entity_id"], Json(orderId));
    EXPECT_EQ(records[7].payload["amount"], 81000);

    // The stock records are the rows read back by the sale's note, keyed by their ids; the
    // batch sends them under the sale's keys.
    const QList<Stock> moved = stock.movementsByNote(QStringLiteral("Penjualan SO-250115001"));
    ASSERT_EQ(moved.size(), 3);
    // The eight records before these are the order, two lines, the run, two materials, the item
    // and the statement, so the stock records start at index 8.
    for (int i = 0; i < 3; ++i) {
        const SyncWriteOperation &record = records[8 + i];
        EXPECT_EQ(record.localPk, QString::number(moved[i].id));
        EXPECT_EQ(record.payload["item"], Json(moved[i].item));
        EXPECT_EQ(record.payload["qty"], moved[i].qty);
        EXPECT_EQ(record.payload["stock"], moved[i].stock);
        // Null for the kopi movement; the two materials name their run.
        EXPECT_EQ(record.payload["production"],
                  moved[i].production ? Json(*moved[i].production) : Json(nullptr));
        EXPECT_EQ(record.payload["note"], "Penjualan SO-250115001");
    }
    EXPECT_EQ(changes.load(), 1);
}

TEST_F(CheckoutRepositoryTest, AKasirSendsNoCosts)
{
    (void)sell(Mode::ProKasir);

    const QList<SyncWriteOperation> records = batch();
    // The update of the croissant's cost is dropped as a whole, since without its cost it would
    // say nothing.
    EXPECT_FALSE(collectionsOf(records).contains("Items update"));
    const char *costKeys[] = {"cost", "total_cost", "unit_cost", "previous_cost"};
    for (const SyncWriteOperation &record : records) {
        for (const char *key : costKeys)
            EXPECT_FALSE(record.payload.contains(key)) << record.collection.toStdString() << key;
    }
    // The local rows keep them.
    EXPECT_EQ(rows("SELECT cost FROM items WHERE id = 'croissant'"), QStringList{"3500"});
    // 14502 for the kopi plus 10500 for the croissant.
    EXPECT_EQ(rows("SELECT SUM(total_cost) FROM order_items"), QStringList{"25002"});
}

TEST_F(CheckoutRepositoryTest, TheCloudsNumberRenamesTheSaleAndItsSideRows)
{
    recorder = std::make_shared<FakeSyncRecorder>(Branch);
    // The sale is first written under its own local number, SO-250115001, then takes the one
    // answered here.
    recorder->answerOrderNumber(QStringLiteral("SO-250115004"));

    const QString orderId = sell(Mode::Pro);

    EXPECT_EQ(orders.getOrder(orderId)->number, QStringLiteral("SO-250115004"));
    // DISTINCT folds the sale's three movements into one note, so the three results are one each
    // from stock, run and statement; an unrenamed movement would add a fourth.
    EXPECT_EQ(rows("SELECT DISTINCT note FROM stocks WHERE orders = ?"
                   " UNION ALL SELECT note FROM productions"
                   " UNION ALL SELECT description FROM account_statements",
                   {orderId}),
              QStringList(
                  {"Penjualan SO-250115004", "Penjualan SO-250115004", "Penjualan SO-250115004"}));
}

TEST_F(CheckoutRepositoryTest, TheCloudsNumberHeldByAnUnsentSaleMovesThatSaleAside)
{
    // A sale made offline on this till holds the number the cloud gives the new one.
    exec("INSERT INTO orders (id, number, subtotal, total, status) VALUES ('offline',"
         " 'SO-250115004', 0, 0, 'Completed')");
    exec("INSERT INTO stocks (item, type, qty, stock, note, created_at, orders) VALUES ('kopi',"
         " 'Out', -1, 0, 'Penjualan SO-250115004', 1, 'offline')");
    recorder = std::make_shared<FakeSyncRecorder>(Branch);
    recorder->answerOrderNumber(QStringLiteral("SO-250115004"));

    const QString orderId = sell(Mode::Pro);

    EXPECT_EQ(orders.getOrder(orderId)->number, QStringLiteral("SO-250115004"));
    const QString moved = orders.getOrder(QStringLiteral("offline"))->number;
    // The new sale first took 005, the next after 004. When the cloud hands it 004, the offline
    // sale moves to the next free number above both, 006.
    EXPECT_EQ(moved, QStringLiteral("SO-250115006"));
    EXPECT_EQ(rows("SELECT note FROM stocks WHERE orders = 'offline'"),
              QStringList{QStringLiteral("Penjualan SO-250115006")});
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
}

TEST_F(CheckoutRepositoryTest, AResumedHeldOrderIsCompletedInPlace)
{
    // A held order with two lines, already known to the cloud.
    OrdersCompanion held = OrdersCompanion::insert({.id = QStringLiteral("held-1"),
                                                    .number = QStringLiteral("SO-250114007"),
                                                    .subtotal = 30000,
                                                    .total = 30000});
    held.status = QStringLiteral("Saved");
    held.diningTable = QStringLiteral("meja-1");
    orders.saveOrder(
        held,
        {OrderItemsCompanion{.id = QStringLiteral("old-1"), .orders = QStringLiteral("held-1")},
         OrderItemsCompanion{.id = QStringLiteral("old-2"), .orders = QStringLiteral("held-1")}});
    recorder = std::make_shared<FakeSyncRecorder>(Branch);
    recorder->putMapping(QStringLiteral("Orders"), QStringLiteral("held-1"),
                         QStringLiteral("cloud-held-1"));
    CartState cart = cafeCart();
    cart.resumedOrderId = QStringLiteral("held-1");
    cart.resumedOrderNumber = QStringLiteral("SO-250114007");

    EXPECT_EQ(sell(Mode::Pro, cart), QStringLiteral("held-1"));

    // The table is cleared on payment, which frees it for another order. Id and number stay those
    // of the hold.
    EXPECT_EQ(rows("SELECT id, number, status, total, dining_table FROM orders"),
              QStringList{"held-1 SO-250114007 Completed 81000 NULL"});
    // There is no filter on is_deleted, so the old lines are gone from the table and not just
    // flagged.
    EXPECT_EQ(rows("SELECT item FROM order_items ORDER BY subtotal"),
              QStringList({"kopi", "croissant"}));
    const QList<SyncWriteOperation> records = batch();
    // The order is sent as a create although it exists already, and the old lines are deleted
    // before the new ones are created.
    EXPECT_EQ(collectionsOf(records).mid(0, 5),
              QStringList({"Orders create", "OrderItems delete", "OrderItems delete",
                           "OrderItems create", "OrderItems create"}));
    EXPECT_EQ(records[1].localPk, "old-1");
    EXPECT_EQ(records[2].localPk, "old-2");
    EXPECT_EQ(records[1].payload, Json::object());
    EXPECT_EQ(records[9].collection, "AccountStatements");
    // Sent under the cloud's id for the order, as a mapping is known; without one the local id
    // goes out instead.
    EXPECT_EQ(records[9].payload["entity_id"], "cloud-held-1");

    // An order completed elsewhere meanwhile is left alone: the cart becomes a new sale.
    const QString second = sell(Mode::Pro, cart);
    // The cart still names held-1, but that order is Completed by now. Reusing it would overwrite
    // a paid sale, so a new id and today's first number are taken.
    EXPECT_NE(second, QStringLiteral("held-1"));
    EXPECT_EQ(orders.getOrder(second)->number, QStringLiteral("SO-250115001"));
    EXPECT_EQ(orders.getOrder(QStringLiteral("held-1"))->total, 81000);
}

TEST_F(CheckoutRepositoryTest, AFailureAfterTheCommitIsANoticeNotAFailedSale)
{
    // Both faults strike after the sale is committed. The sale is paid and stored by then, so the
    // order must stay Completed and the trouble be told through the notice.
    const struct
    {
        const char *name;
        std::function<void(FakeSyncRecorder &)> breakIt;
    } cases[] = {
        {"the outbox refuses the batch",
         [](FakeSyncRecorder &r) {
             r.failWith(std::make_exception_ptr(std::runtime_error("disk I/O error")));
         }},
        {"the cloud's number cannot be taken",
         [this](FakeSyncRecorder &r) {
             r.answerOrderNumber(QStringLiteral("SO-250115900"));
             // Blocks changes to number and nothing else: the sale's insert goes through and the
             // later renaming fails. The trigger outlasts this case, so a pro case added after it
             // could meet it too.
             exec("CREATE TEMP TRIGGER refused BEFORE UPDATE OF number ON orders "
                  "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<FakeSyncRecorder>(Branch);
        c.breakIt(*recorder);
        notices.clear();
        changes = 0;
        const qint64 ordersBefore = count("orders");

        QString orderId;
        EXPECT_NO_THROW(orderId = sell(Mode::Pro));

        EXPECT_EQ(count("orders"), ordersBefore + 1);
        const std::optional<OrderRow> order = orders.getOrder(orderId);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->status, QStringLiteral("Completed"));
        // The failed renaming leaves the number the sale was given locally.
        EXPECT_NE(order->number, QStringLiteral("SO-250115900"));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(orderId + QStringLiteral(": Penjualan tersimpan")))
            << notices[0].toStdString();
        // The sale's commit is counted, the undone renaming is not.
        EXPECT_EQ(changes.load(), 1);
    }
}

TEST_F(CheckoutRepositoryTest, CommitsRacingOnOneDeviceTakeDistinctNumbers)
{
    addStock("kopi", 1000);
    // 24 sales use 24 × 6 = 144 tepung, more than the seeded 100; without this the later ones
    // would be refused for lack of material.
    addStock("tepung", 1000);
    addStock("mentega", 1000);
    // The threads share one repository. Two sales that read the same highest number at once would
    // both try to store the next one.
    const std::unique_ptr<CheckoutRepository> shared = repository();
    constexpr int Threads = 4;
    constexpr int SalesEach = 6;
    // One list per thread, so no lock is needed. Failures are collected here and asserted after
    // the joins.
    std::vector<QStringList> failures(Threads);
    std::vector<std::thread> tills;
    for (int t = 0; t < Threads; ++t) {
        tills.emplace_back([&, t] {
            for (int i = 0; i < SalesEach; ++i) {
                try {
                    (void)shared->completeSale(cafeCart(), 100000, QStringLiteral("cash"));
                } catch (const std::exception &error) {
                    failures[t] << QString::fromUtf8(error.what());
                }
            }
        });
    }
    for (std::thread &till : tills)
        till.join();

    for (const QStringList &failed : failures)
        EXPECT_TRUE(failed.isEmpty()) << failed.join(QLatin1Char('\n')).toStdString();

    QStringList expectedSales;
    QStringList expectedStatements;
    QStringList expectedRuns;
    // Padded to three digits, so sorting by text gives 001 to 024 in numeric order. A gap or a
    // duplicate breaks the comparison.
    for (int n = 1; n <= Threads * SalesEach; ++n) {
        expectedSales << QStringLiteral("SO-250115%1").arg(n, 3, 10, QLatin1Char('0'));
        expectedStatements << QStringLiteral("TRX/250115/%1").arg(n, 3, 10, QLatin1Char('0'));
        expectedRuns << QStringLiteral("PRD-250115%1").arg(n, 3, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(rows("SELECT number FROM orders ORDER BY number"), expectedSales);
    EXPECT_EQ(rows("SELECT number FROM account_statements ORDER BY number"), expectedStatements);
    EXPECT_EQ(rows("SELECT number FROM productions ORDER BY number"), expectedRuns);
    EXPECT_EQ(changes.load(), Threads * SalesEach);
}

TEST_F(CheckoutRepositoryTest, ACartThatCannotBePaidIsRefused)
{
    // An account alone, with no redemption given, is enough to make it a loyalty cart.
    CartState loyal = cafeCart();
    loyal.loyalty = LoyaltySelection{.accountId = QStringLiteral("acc-loyal")};
    const struct
    {
        const char *name;
        CartState cart;
        // For the wrapping total 0 is enough: wrapped, it would be negative and even a payment of
        // 0 would cover it. The largest possible payment in the last case likewise rules out the
        // refusal for paying too little.
        qint64 paid;
        const char *refusal;
    } cases[] = {
        {"an empty cart", CartState(), 0, "Keranjang kosong"},
        {"paid below the total", cafeCart(), 80999, "Nominal pembayaran kurang"},
        // The same check holds before a loyalty sale goes to the cloud.
        {"a loyalty cart paid below the total", loyal, 80999, "Nominal pembayaran kurang"},
        // Points are settled with the cloud; a plain commit would drop them.
        {"a loyalty cart", loyal, 100000, "Loyalty memerlukan sesi Pro dan cabang aktif."},
        // 1,100,000 × 8,991,234,567,890 wraps in 64 bits; the largest line quantity at that
        // price does not, but no stored sale can carry it.
        {"a total past the 64-bit range", hugeCart(1'100'000), 0, tooLarge},
        {"a total past what can be stored", hugeCart(CartLine::maxQty),
         std::numeric_limits<qint64>::max(), tooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString refusal;
        try {
            (void)repository()->completeSale(c.cart, c.paid, QStringLiteral("cash"));
        } catch (const AppException &error) {
            refusal = error.userText();
        }
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(count("stocks"), 3);

    // Holding applies the same size limit, though no payment is involved.
    QString refusal;
    try {
        (void)repository()->holdOrder(hugeCart(1'100'000));
    } catch (const AppException &error) {
        refusal = error.userText();
    }
    EXPECT_EQ(refusal, QString::fromUtf8(tooLarge));
    EXPECT_EQ(count("orders"), 0);
}

TEST_F(CheckoutRepositoryTest, AHeldCartIsASavedOrderWithoutPointsStockOrMoney)
{
    CartState cart = tableCart();
    cart.loyalty = LoyaltySelection{
        .accountId = QStringLiteral("acc-loyal"), .redeemValue = 1000, .redeemPoints = 5};
    // 5 points worth 1000 each take 5000 off 81000. The order is held at 81000 all the same: the
    // redemption is left out of what is stored.
    ASSERT_EQ(cart.total(), 76000);
    const qint64 stocksBefore = count("stocks");

    const QString orderId = repository(Mode::Pro)->holdOrder(cart);

    EXPECT_EQ(rows("SELECT number, status, subtotal, total, payment_method, payment_amount,"
                   " dining_table, order_type, branch, created_at FROM orders WHERE id = ?",
                   {orderId}),
              QStringList{QStringLiteral("SO-250115001 Saved 81000 81000 NULL NULL meja-3 DineIn "
                                         "cabang-1 %1")
                              .arg(saleTime())});
    // A hold makes nothing, so the croissant keeps its cart cost of 3000 instead of the recipe's
    // 3500: 3 × 3000 = 9000.
    EXPECT_EQ(rows("SELECT item, qty, cost, total_cost FROM order_items ORDER BY subtotal"),
              QStringList({"kopi 2 7251 14502", "croissant 3 3000 9000"}));
    EXPECT_EQ(count("stocks"), stocksBefore);
    EXPECT_EQ(count("productions"), 0);
    EXPECT_EQ(count("account_statements"), 0);
    EXPECT_EQ(rows("SELECT cost FROM items WHERE id = 'croissant'"), QStringList{"3000"});
    // The hold's one commit tells the readers of orders.
    EXPECT_EQ(changes.load(), 1);

    // Handed over as single writes, not as a checkout batch.
    const QList<FakeSyncRecorder::Call> calls = recorder->calls();
    ASSERT_EQ(calls.size(), 1);
    for (const FakeSyncRecorder::Call &call : calls)
        EXPECT_EQ(call.checkoutId, std::nullopt);
    EXPECT_EQ(collectionsOf(recorder->writes()),
              QStringList({"Orders create", "OrderItems create", "OrderItems create"}));
    const Json &order = calls[0].operations[0].payload;
    EXPECT_EQ(order["status"], "Saved");
    EXPECT_EQ(order["total"], 81000);
    EXPECT_EQ(order["payment_method"], nullptr);
    EXPECT_EQ(order["payment_amount"], nullptr);
    EXPECT_EQ(order["dining_table"], "meja-3");

    // An empty cart is never held.
    EXPECT_THROW((void)repository()->holdOrder(CartState()), AppException);
    EXPECT_EQ(count("orders"), 1);
}

TEST_F(CheckoutRepositoryTest, ATableHeldByAnotherPendingOrderIsRefusedLocally)
{
    const QString first = repository()->holdOrder(tableCart());
    const QStringList before = orderStore();

    // Named by the cart; a cart without a name gets the plain message.
    const struct
    {
        const char *name;
        CartState cart;
        const char *message;
    } cases[] = {
        {"named", tableCart("meja-3", "Meja 3 "),
         "Meja 3 sudah digunakan pesanan lain. Pilih meja berbeda."},
        {"unnamed", tableCart("meja-3", ""),
         "Meja sudah digunakan pesanan lain. Pilih meja berbeda."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)repository(Mode::Pro)->holdOrder(c.cart);
            FAIL() << "the table was taken twice";
        } catch (const DiningTableClaimConflict &conflict) {
            // The exception keeps the name as the cart had it, trailing space included; the
            // message trims it.
            EXPECT_EQ(conflict.tableName(), c.cart.diningTableName);
            EXPECT_EQ(conflict.userText(), QString::fromUtf8(c.message));
        }
        // Compares whole rows, so an order or line left from the refused attempt would show.
        EXPECT_EQ(orderStore(), before);
    }
    // The clash is found in the local database, before the writes are handed over.
    EXPECT_TRUE(recorder->calls().isEmpty());

    // Another table, or the same one once the first order is paid, is free.
    EXPECT_NO_THROW((void)repository()->holdOrder(tableCart("meja-4", "Meja 4")));
    // Payment gives the table up, as the completed order no longer holds it.
    CartState resumed = repository()->cartFromOrder(first);
    (void)repository()->completeSale(resumed, 100000, QStringLiteral("cash"));
    EXPECT_NO_THROW((void)repository()->holdOrder(tableCart()));
}

TEST_F(CheckoutRepositoryTest, HoldingAResumedCartAgainReplacesItsOrderInPlace)
{
    const QString orderId = repository(Mode::Pro)->holdOrder(tableCart());
    // Read before the second hold, which replaces these lines.
    const QStringList earlierLines = rows("SELECT id FROM order_items ORDER BY subtotal");
    ASSERT_EQ(earlierLines.size(), 2);
    // Ten minutes on: the second hold stamps the order with its own time but keeps id and number.
    clock.advance(600);

    CartState resumed = repository()->cartFromOrder(orderId);
    // This copy changes the lines alone. The cart still names its order and table, so the hold
    // goes to the same order and does not clash with itself.
    resumed = resumed.copyWith(
        {.lines = QList<CartLine>{line("kopi", "p-kopi", "Kopi Susu", 18000, 7250.6, 1, true)}});
    EXPECT_EQ(repository(Mode::Pro)->holdOrder(resumed), orderId);

    EXPECT_EQ(rows("SELECT id, number, status, total, created_at FROM orders"),
              QStringList{orderId
                          + QStringLiteral(" SO-250115001 Saved 18000 %1").arg(saleTime() + 600)});
    EXPECT_EQ(rows("SELECT item, qty FROM order_items"), QStringList{"kopi 1"});
    // Skips the first hold's three writes, the order and its two lines; both holds share one
    // recorder.
    const QList<SyncWriteOperation> records = recorder->writes().mid(3);
    EXPECT_EQ(collectionsOf(records), QStringList({"Orders create", "OrderItems delete",
                                                   "OrderItems delete", "OrderItems create"}));
    QStringList deleted = {records[1].localPk, records[2].localPk};
    // Sorted on both sides, as the order of the deletes is not part of what is checked.
    deleted.sort();
    QStringList earlier = earlierLines;
    earlier.sort();
    EXPECT_EQ(deleted, earlier);
    EXPECT_EQ(records[1].payload, Json::object());
}

TEST_F(CheckoutRepositoryTest, ACloudConflictUndoesTheHold)
{
    // A held order on table 4, as the cloud conflict must leave it.
    const QString held = repository()->holdOrder(tableCart("meja-4", "Meja 4"));
    CartState moved = repository()->cartFromOrder(held);
    // Resumes the table 4 order and moves it to table 3, so undoing it must bring back an earlier
    // state instead of just removing rows.
    moved = moved.copyWith(
        {.diningTableId = QStringLiteral("meja-3"), .diningTableName = QStringLiteral("Meja 3")});
    const QStringList before = orderStore();

    const struct
    {
        const char *name;
        CartState cart;
        const char *collection;
        // A clash on Orders is put down to the table if the cart has one. Other clashes reach the
        // caller unchanged.
        bool tableConflict; // else the cloud's own conflict reaches the caller
    } cases[] = {
        {"a new order", tableCart(), "Orders", true},
        {"a resumed order moved to a taken table", moved, "Orders", true},
        {"another collection", tableCart(), "OrderItems", false},
        {"no table to blame", cafeCart(), "Orders", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<FakeSyncRecorder>(Branch);
        recorder->failWith(
            std::make_exception_ptr(DirectWriteConflict(QString::fromLatin1(c.collection))));
        try {
            (void)repository(Mode::Pro)->holdOrder(c.cart);
            FAIL() << "the conflict was not told";
        } catch (const DiningTableClaimConflict &conflict) {
            EXPECT_TRUE(c.tableConflict);
            EXPECT_EQ(conflict.tableName(), QStringLiteral("Meja 3"));
        } catch (const DirectWriteConflict &conflict) {
            EXPECT_FALSE(c.tableConflict);
            EXPECT_EQ(conflict.collection(), QString::fromLatin1(c.collection));
        }
        // The undo also frees table 3 again. Without it the next case that wants the table would
        // be refused by the local check and not by the cloud's conflict.
        EXPECT_EQ(orderStore(), before);
        // The exception tells the caller, so there is no pending-sync notice.
        EXPECT_TRUE(notices.isEmpty());
    }
}

TEST_F(CheckoutRepositoryTest, AHoldWhoseSyncFailsIsStillHeld)
{
    recorder = std::make_shared<FakeSyncRecorder>(Branch);
    // Unlike a conflict, an ordinary failure does not undo the hold. The caller gets the id and
    // the reason arrives as a notice.
    recorder->failWith(std::make_exception_ptr(std::runtime_error("disk I/O error")));

    QString orderId;
    EXPECT_NO_THROW(orderId = repository(Mode::Pro)->holdOrder(tableCart()));
    EXPECT_EQ(rows("SELECT id, status FROM orders"), QStringList{orderId + " Saved"});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], orderId
                              + QStringLiteral(": Pesanan tersimpan, tetapi sinkronisasi ke "
                                               "cloud tertunda (disk I/O error)."));

    // Holding it again is not refused by its own earlier hold, and makes no second order.
    EXPECT_EQ(repository(Mode::Pro)->holdOrder(repository()->cartFromOrder(orderId)), orderId);
    EXPECT_EQ(count("orders"), 1);
}

TEST_F(CheckoutRepositoryTest, OnlyTheTableIndexCountsAsALocalTableConflict)
{
    // SQLite's general constraint code and its extended code for a unique one: 19 + 8 × 256 =
    // 2067. The 1299 further down is the NOT NULL variant of the same code.
    constexpr int Constraint = 19;
    constexpr int Unique = 2067;
    const struct
    {
        const char *name;
        // A function per case, since the exceptions differ in type.
        std::function<bool()> check;
        bool expected;
    } cases[] = {
        {"the column, from SQLite",
         [] {
             return CheckoutRepository::isLocalDiningTableConflict(
                 DatabaseException(QStringLiteral("UNIQUE constraint failed: orders.dining_table"),
                                   Constraint, Unique));
         },
         true},
        {"the index, by its code",
         [] {
             return CheckoutRepository::isLocalDiningTableConflict(DatabaseException(
                 QStringLiteral("index 'idx_orders_active_dining_table'"), Constraint, Unique));
         },
         true},
        {"the text alone",
         [] {
             // There is no code to go by here, so the index name in the text decides, whether in
             // capitals or not.
             return CheckoutRepository::isLocalDiningTableConflict(std::runtime_error(
                 "Unique constraint failed: index 'IDX_ORDERS_ACTIVE_DINING_TABLE'"));
         },
         true},
        {"another unique column",
         [] {
             return CheckoutRepository::isLocalDiningTableConflict(DatabaseException(
                 QStringLiteral("UNIQUE constraint failed: orders.number"), Constraint, Unique));
         },
         false},
        {"another constraint on the column",
         [] {
             // Same column, but the extended code is not the one for uniqueness, so no other order
             // is involved.
             return CheckoutRepository::isLocalDiningTableConflict(DatabaseException(
                 QStringLiteral("NOT NULL constraint failed: orders.dining_table"), Constraint,
                 1299));
         },
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.check(), c.expected) << c.name;
}

TEST_F(CheckoutRepositoryTest, AStoredOrderRebuildsItsCart)
{
    // An item name equal to the product's gives no variant; one that differs, such as Besar,
    // becomes the line's variant.
    exec("UPDATE items SET name = 'Kopi Susu' WHERE id = 'kopi'");
    exec("UPDATE items SET name = 'Besar' WHERE id = 'croissant'");
    // Each type picks its column: the percentage discount is rebuilt from 10 and not from the
    // amount 6000, the additional cost from its amount 5000.
    exec("INSERT INTO orders (id, number, customer, subtotal, discount_type, discount_percentage,"
         " discount_amount, additional_cost_type, additional_cost_percentage,"
         " additional_cost_amount, total, status, order_type, tax_percentage,"
         " service_charge_percentage, dining_table)"
         " VALUES ('o-1', 'SO-250114003', 'c-budi', 60000, 'percentage', 10, 6000, 'amount', 0,"
         " 5000, 62000, 'Saved', 'Takeaway', 11, 5, NULL)");
    // A null qty counts as 1. The last line's product is not stored either, so its name becomes a
    // dash.
    exec("INSERT INTO order_items (id, orders, product, item, price, cost, qty, note) VALUES"
         " ('l1', 'o-1', 'p-kopi', 'kopi', 18000, 7251, 2, 'tanpa gula'),"
         " ('l2', 'o-1', 'p-croissant', 'croissant', 15000, 3000, NULL, NULL),"
         " ('l3', 'o-1', 'p-gone', 'gone', 9000, NULL, 1, NULL)");
    // Flagged as deleted, so it must not come back as a line.
    exec("INSERT INTO order_items (id, orders, item, price, qty, is_deleted) VALUES"
         " ('l4', 'o-1', 'kopi', 1, 1, 1)");

    CartState expected;
    expected.lines = {CartLine{.itemId = "kopi",
                               .productId = "p-kopi",
                               .name = "Kopi Susu",
                               .price = 18000,
                               .cost = 7251,
                               .qty = 2,
                               .stockEnabled = true,
                               .note = QStringLiteral("tanpa gula")},
                      CartLine{.itemId = "croissant",
                               .productId = "p-croissant",
                               .name = "Croissant",
                               .variant = QStringLiteral("Besar"),
                               .price = 15000,
                               .cost = 3000,
                               .qty = 1,
                               .stockEnabled = false},
                      // The item is gone: its stored price and qty, no variant, checked as tracked.
                      CartLine{.itemId = "gone",
                               .productId = "p-gone",
                               .name = "-",
                               .price = 9000,
                               .qty = 1,
                               .stockEnabled = true}};
    expected.customer = CartCustomer{"c-budi", "Budi", QStringLiteral("0812")};
    expected.discountType = AdjustType::Percentage;
    expected.discountValue = 10;
    expected.additionalType = AdjustType::Amount;
    expected.additionalValue = 5000;
    expected.resumedOrderId = QStringLiteral("o-1");
    expected.resumedOrderNumber = QStringLiteral("SO-250114003");
    expected.orderType = OrderType::Takeaway;
    expected.taxPercentage = 11;
    expected.serviceChargePercentage = 5;
    expected.restaurantDefaultsApplied = true;

    CartState rebuilt = repository()->cartFromOrder(QStringLiteral("o-1"));
    // Asserted, since the loop below indexes both lists.
    ASSERT_EQ(rebuilt.lines.size(), expected.lines.size());
    for (int i = 0; i < expected.lines.size(); ++i)
        EXPECT_EQ(rebuilt.lines[i], expected.lines[i]) << expected.lines[i].itemId.toStdString();
    // The lines were compared one by one above; levelled here, the last comparison covers the
    // remaining fields.
    rebuilt.lines = expected.lines;
    EXPECT_EQ(rebuilt, expected);
    // An unknown id gives an empty cart, not an exception.
    EXPECT_EQ(repository()->cartFromOrder(QStringLiteral("no-such-order")), CartState());
}

// A guest's lines come from the server without a cost, as do those a cashier held: resumed,
// each takes what its goods cost now (the branch's cost, else the item's), as a line added at
// the till would, and the sale books it. A stored cost stands; a cashier's till reads none.
TEST_F(CheckoutRepositoryTest, ALineStoredWithoutACostTakesWhatItsGoodsCostNowWhenResumed)
{
    exec("INSERT INTO products (id, name) VALUES ('p-teh', 'Teh')");
    exec("INSERT INTO items (id, product, cost, price, stock_enabled) VALUES"
         " ('teh', 'p-teh', 1500, 5000, 0)");
    // Differs from the item's own 1500, so a cost of 1700 shows that the branch's cost comes
    // first. Kopi has no branch cost and falls back to 7250.6.
    branchCosts.insert(QStringLiteral("teh"), 1700);
    exec("INSERT INTO orders (id, number, subtotal, total, status) VALUES"
         " ('o-1', 'SO-250114003', 64000, 64000, 'Saved')");
    // The line l4 has a stored cost of 0, which is a cost like another and is not filled in; l1
    // and l2 have none.
    exec("INSERT INTO order_items (id, orders, product, item, price, cost, qty) VALUES"
         " ('l1', 'o-1', 'p-kopi', 'kopi', 18000, NULL, 2),"
         " ('l2', 'o-1', 'p-teh', 'teh', 5000, NULL, 1),"
         " ('l3', 'o-1', 'p-kopi', 'kopi', 18000, 7000, 1),"
         " ('l4', 'o-1', 'p-teh', 'teh', 5000, 0, 1)");
    const struct
    {
        const char *name;
        Mode mode;
        QList<double> costs;
    } cases[] = {
        {"owner or admin", Mode::Pro, {7250.6, 1700, 7000, 0}},
        {"lite", Mode::Lite, {7250.6, 1700, 7000, 0}},
        {"cashier", Mode::ProKasir, {0, 0, 7000, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<double> costs;
        for (const CartLine &line : repository(c.mode)->cartFromOrder(QStringLiteral("o-1")).lines)
            costs << line.cost;
        EXPECT_EQ(costs, c.costs);
    }

    // Paid by the owner: the sale's lines carry those costs, here and in what is sent.
    const CartState resumed = repository(Mode::Pro)->cartFromOrder(QStringLiteral("o-1"));
    // The four lines make 36000 + 5000 + 18000 + 5000 = 64000, covered by the payment. The held
    // order is completed in place under its own id.
    EXPECT_EQ(repository(Mode::Pro)->completeSale(resumed, 100000, QStringLiteral("cash")),
              QStringLiteral("o-1"));
    // The fractional 7250.6 is rounded when booked: 2 × 7251 = 14502.
    EXPECT_EQ(rows("SELECT item, cost, total_cost FROM order_items WHERE is_deleted = 0"
                   " ORDER BY total_cost"),
              (QStringList{"teh 0 0", "teh 1700 1700", "kopi 7000 7000", "kopi 7251 14502"}));
    QStringList sent;
    for (const SyncWriteOperation &record : batch()) {
        // The default of -1 makes a line sent without its total show up as -1 in the comparison
        // instead of being skipped.
        if (record.collection == QLatin1StringView("OrderItems") && record.op == "create")
            sent << QString::number(record.payload.value("total_cost", qint64(-1)));
    }
    // Sorted as text, hence 14502 before 1700.
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"0", "14502", "1700", "7000"}));
}

TEST_F(CheckoutRepositoryTest, OnlyAHeldOrderRebuildsIntoACart)
{
    const struct
    {
        const char *status;
        bool refused;
    } cases[] = {{"Saved", false}, {"Completed", true}, {"Void", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // The ids repeat in each round, so both tables are emptied first, lines before the orders
        // they name.
        exec("DELETE FROM order_items");
        exec("DELETE FROM orders");
        exec("INSERT INTO orders (id, number, subtotal, total, status) VALUES"
             " ('o-1', 'SO-250114003', 18000, 18000, ?)",
             {QString::fromLatin1(c.status)});
        exec("INSERT INTO order_items (id, orders, product, item, price, qty) VALUES"
             " ('l1', 'o-1', 'p-kopi', 'kopi', 18000, 1)");
        QString refusal;
        CartState rebuilt;
        try {
            rebuilt = repository()->cartFromOrder(QStringLiteral("o-1"));
        } catch (const AppException &error) {
            refusal = error.userText();
        }
        // A paid order recalled into the till would be sold a second time.
        EXPECT_EQ(refusal,
                  c.refused ? QStringLiteral("Pesanan ini sudah tidak tertunda.") : QString());
        // On refusal the assignment does not happen and the cart keeps its empty default.
        EXPECT_EQ(rebuilt.lines.size(), c.refused ? 0 : 1);
    }
}

TEST_F(CheckoutRepositoryTest, ARebuiltCartTakesItsTypeTableAndCustomerAsStored)
{
    // The deleted table's id is kept on the cart, but its name is no longer found.
    exec("UPDATE dining_tables SET is_deleted = 1 WHERE id = 'meja-4'");
    const struct
    {
        const char *name;
        const char *type;  // NULL for none
        const char *table; // NULL for none
        const char *customer;
        const char *discountType;
        // A known type is taken as stored. Otherwise the table decides: with one the order is
        // dine-in, without one takeaway.
        OrderType orderType;
        std::optional<QString> tableName;
        // Needs an id that the customers' store knows; c-lost is not in it.
        bool hasCustomer;
    } cases[] = {
        {"dine-in without a table", "DineIn", nullptr, "c-budi", "voucher", OrderType::DineIn,
         std::nullopt, true},
        {"an unknown type at a table", "Antar", "meja-3", "c-lost", nullptr, OrderType::DineIn,
         QStringLiteral("Meja 3"), false},
        {"an unknown type, no table", "Antar", nullptr, "", nullptr, OrderType::Takeaway,
         std::nullopt, false},
        {"a deleted table keeps its id", nullptr, "meja-4", nullptr, nullptr, OrderType::DineIn,
         std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM orders");
        // An amount of 500 is stored each time, so a type wrongly read as a discount would show in
        // the value.
        exec("INSERT INTO orders (id, number, subtotal, total, status, order_type, dining_table,"
             " customer, discount_type, discount_amount) VALUES ('o', 'SO-1', 0, 0, 'Saved',"
             " ?, ?, ?, ?, 500)",
             {c.type ? SqlValue(QString::fromLatin1(c.type)) : SqlValue(),
              c.table ? SqlValue(QString::fromLatin1(c.table)) : SqlValue(),
              c.customer ? SqlValue(QString::fromLatin1(c.customer)) : SqlValue(),
              c.discountType ? SqlValue(QString::fromLatin1(c.discountType)) : SqlValue()});

        const CartState cart = repository()->cartFromOrder(QStringLiteral("o"));

        EXPECT_EQ(cart.orderType, c.orderType);
        EXPECT_EQ(cart.diningTableId,
                  c.table ? std::optional(QString::fromLatin1(c.table)) : std::nullopt);
        EXPECT_EQ(cart.diningTableName, c.tableName);
        EXPECT_EQ(cart.customer.has_value(), c.hasCustomer);
        // A type other than "amount" or "percentage" is no discount.
        EXPECT_EQ(cart.discountType, std::nullopt);
        EXPECT_EQ(cart.discountValue, 0);
        EXPECT_TRUE(cart.restaurantDefaultsApplied);
    }
}

} // namespace

TEST_F(CheckoutRepositoryTest, CloudIdsOfTheAccountAndCustomerAreStoredAsLocalIds)
{
    // The payment method and the customer were picked from cloud lists.
    (void)repository(Mode::Pro);
    // The repository built and dropped above has created the recorder, and later ones reuse it, so
    // the mappings stay in force for the whole test.
    recorder->putMapping(QStringLiteral("Accounts"), QStringLiteral("acc-cash"),
                         QStringLiteral("cloud-acc-9"));
    recorder->putMapping(QStringLiteral("Customers"), QStringLiteral("c-budi"),
                         QStringLiteral("cloud-cust-7"));
    CartState cart = cafeCart();
    cart.customer = CartCustomer{QStringLiteral("cloud-cust-7"), QStringLiteral("Budi"), {}};

    // The qris method has no receipt account, so the statement depends on the account given here,
    // which is a cloud id.
    const QString sold = repository(Mode::Pro)->completeSale(cart, 100000, QStringLiteral("qris"),
                                                             QStringLiteral("cloud-acc-9"));
    // Storing the cloud id would leave the order naming a customer that has no local row under
    // that id.
    EXPECT_EQ(rows("SELECT customer FROM orders WHERE id = ?", {sold}),
              QStringList{QStringLiteral("c-budi")});
    EXPECT_EQ(rows("SELECT account FROM account_statements WHERE entity_id = ?", {sold}),
              QStringList{QStringLiteral("acc-cash")});

    const QString held = repository(Mode::Pro)->holdOrder(cart);
    EXPECT_EQ(rows("SELECT customer FROM orders WHERE id = ?", {held}),
              QStringList{QStringLiteral("c-budi")});

    // An id with no mapping is taken as the local one it already is.
    cart.customer = CartCustomer{QStringLiteral("c-budi"), QStringLiteral("Budi"), {}};
    // Cash brings its own receipt account from the settings, already a local id.
    const QString local = repository(Mode::Pro)->completeSale(cart, 100000, QStringLiteral("cash"));
    EXPECT_EQ(rows("SELECT customer FROM orders WHERE id = ?", {local}),
              QStringList{QStringLiteral("c-budi")});
    EXPECT_EQ(rows("SELECT account FROM account_statements WHERE entity_id = ?", {local}),
              QStringList{QStringLiteral("acc-cash")});
}
