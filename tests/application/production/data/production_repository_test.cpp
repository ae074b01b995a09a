/*
 * Runs the production repository against a real database, a fixed clock and a fake sync recorder,
 * to check recipes, batches, voids and the mirror pulls that go before them. Most tests set up
 * rows with SQL, call the repository, then compare both the tables and the records handed to the
 * recorder, since a write has to appear in both or in neither. Bakery holds the shared recipe
 * data, Voids adds stock and a moving clock, and FakeMirror answers pulls at once or when
 * released. The fixed clock decides the batch numbers and timestamps that the assertions spell
 * out.
 */
#include "application/production/data/production_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/stock_mutation.h"
#include "data/sync/sync_mappers.h"
#include "support/catalogue_fixture.h"
#include "support/wait.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

constexpr qint64 MadeAt = 1750140000; // 2025-06-17 13:00 in Jakarta

// A bakery: "Roti" (sellable, tracked, cost 2000) is made from "Tepung" (cost 1000.4, unit
// symbol " g ") and "Gula · Halus" (cost 333, a unit without a symbol); "Telur" is a third
// material and "Kopi" a second sellable item.
struct Bakery : CatalogueFixture
{
    ScopedFixedClock clock{MadeAt};
    ProductionDao production{db};
    StockDao stockDao{db};
    std::unique_ptr<ProductionRepository> repository;

    explicit Bakery(std::optional<QString> branch = QStringLiteral("b1"))
    {
        // The recorder must exist before build(), which hands it to the repository.
        recorder = std::make_shared<FakeSyncRecorder>(branch);
        // The rows carry the odd cases the read tests need: a symbol with blanks around it, a
        // symbol of blanks alone, an item without a name, and Kopi without a cost. Roti and Kopi
        // share the product p-roti, so a query by product has to return both.
        db.connection().executeScript(QStringLiteral(
            "INSERT INTO measurement_units (id, name, symbol) VALUES ('u-g', 'Gram', ' g '),"
            " ('u-pcs', 'Pcs', '  ');"
            "INSERT INTO products (id, name, unit) VALUES ('p-tepung', 'Tepung', 'u-g'),"
            " ('p-gula', 'Gula', 'u-pcs'), ('p-telur', 'Telur', 'u-pcs'),"
            " ('p-roti', 'Roti', 'u-pcs');"
            "INSERT INTO items (id, product, name, cost, price, item_role, stock_enabled) VALUES"
            " ('a', 'p-tepung', 'Tepung', 1000.4, 0, 'raw_material', 1),"
            " ('b', 'p-gula', 'Halus', 333, 0, 'raw_material', 1),"
            " ('c', 'p-telur', '', 10, 0, 'raw_material', 1),"
            " ('roti', 'p-roti', 'Roti', 2000, 15000, 'sellable', 1),"
            " ('kopi', 'p-roti', 'Kopi', NULL, 9000, 'sellable', 1);"));
        build();
    }

    // Replaces the repository while database, recorder and the written count stay. What the old
    // object remembered of finished mirror pulls goes with it, which the mirror tests use to start
    // over.
    void build(ProductionRepository::MirrorFunctions mirrors = {})
    {
        repository = std::make_unique<ProductionRepository>(
            production, stockDao, recorder, std::move(mirrors), [this] { ++written; });
    }

    int written = 0; // writes the repository told of

    // Roti from 2 Tepung and 1 Gula, as rows "r-a" and "r-b".
    void rotiRecipe(bool autoUpdateCost = true, const char *mode = "stock")
    {
        sql("INSERT INTO production_recipes (id, item, mode, auto_update_cost) VALUES"
            " ('r-roti', 'roti', ?, ?)",
            {QString::fromLatin1(mode), autoUpdateCost ? 1 : 0});
        sql("INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES"
            " ('r-a', 'r-roti', 'a', 2), ('r-b', 'r-roti', 'b', 1)");
    }

    // Adds one movement, dated long before MadeAt. The quantity may be negative, which is how
    // tests take stock away without going through a sale; the type stays 'In' even then. Without a
    // branch argument the row's branch is NULL.
    void balance(const QString &item, qint64 qty, const SqlValue &branch = SqlValue())
    {
        sql("INSERT INTO stocks (item, type, qty, stock, created_at, branch) "
            "VALUES (?, 'In', ?, ?, 1700000000, ?)",
            {item, qty, qty, branch});
    }

    // Reads the candidate anew on each call, so it reflects SQL changes made just before. If Roti
    // is not offered, the failure is recorded and an empty candidate is returned, and the test
    // goes on from there.
    ProductionCandidate roti()
    {
        for (const ProductionCandidate &candidate : repository->stockCandidates()) {
            if (candidate.itemId == "roti")
                return candidate;
        }
        ADD_FAILURE() << "no candidate for roti";
        return {};
    }

    // A null becomes the word NULL, which keeps it apart from an empty text. In SQLite one null
    // column turns a whole || chain null, so a column left unset in the long queries below shows
    // up as "NULL" instead of passing unseen.
    QString scalar(const QString &query, const SqlArgs &args = {})
    {
        const SqlValue value = db.connection().scalar(query, args);
        return value.isNull() ? QStringLiteral("NULL") : value.toText();
    }

    // A snapshot of the six tables a repository call can touch here. Equal snapshots before and
    // after a refused call show that nothing stayed half written. The recorder is not part of it
    // and is checked on its own.
    QStringList everything()
    {
        QStringList all;
        for (const char *table : {"productions", "production_materials", "stocks", "items",
                                  "production_recipes", "production_recipe_items"})
            all << rows(QString::fromLatin1(table));
        return all;
    }

    // "collection op key", one per record handed to the recorder.
    QStringList queued() const
    {
        QStringList out;
        for (const SyncWriteOperation &write : recorder->writes())
            out << write.collection + ' ' + write.op + ' ' + write.localPk;
        return out;
    }
};

// The date part of a batch number, taken from the same instant as the fixed clock so that the
// tests do not depend on the day they run.
QString today()
{
    return DateX::receiptDate(DateX::fromUnix(MadeAt));
}

// Returns an empty text when the write went through, so callers can test for acceptance as well as
// for a message. An exception that is not a ProductionRuleException passes on and fails the test.
QString messageOf(const std::function<void()> &write)
{
    try {
        write();
    } catch (const ProductionRuleException &error) {
        return error.userText();
    }
    return {};
}

// Three Roti take 3 Gula at 333 = 999 and 6 Tepung at 1000 = 6000, in all 6999, or 2333 apiece.
// The cost of 1000.4 is rounded per unit before it is multiplied; rounding at the end would have
// given 6002 for the Tepung.
TEST(ProductionRepositoryTest, ABatchCostsItsMaterialsMovesStockAndQueuesItsRecords)
{
    const struct
    {
        const char *name;
        bool autoUpdateCost;
        const char *costAfter;
    } cases[] = {{"auto-cost", true, "2333.0"}, {"cost kept", false, "2000.0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that both batches are the first of their day and get the
        // number ending in 001.
        Bakery f;
        f.rotiRecipe(c.autoUpdateCost);
        f.balance("a", 100);
        f.balance("b", 100);
        // Another device's batch under the same number, already mirrored: not this batch's.
        f.sql("INSERT INTO stocks (item, type, qty, stock, note, created_at, production,"
              " is_deleted) VALUES ('roti', 'In', 1, 1, ?, 1700000000, 'elsewhere', 1)",
              {"Produksi PRD-" + today() + "001"});

        const QString id = f.repository->createBatch(f.roti(), 3, QStringLiteral("pagi"));

        const QString number = "PRD-" + today() + "001";
        // The batch keeps the earlier cost of 2000 in both cases, also when the item's cost is
        // left alone. A later void has that value to go back to.
        EXPECT_EQ(f.scalar("SELECT number || ' ' || mode || ' ' || qty || ' ' || total_cost || ' '"
                           " || unit_cost || ' ' || previous_cost || ' ' || cost_auto_updated"
                           " || ' ' || status || ' ' || note || ' ' || branch || ' ' || created_at"
                           " FROM productions WHERE id = ?",
                           {id}),
                  QStringLiteral("%1 stock 3 6999 2333 2000 %2 Completed pagi b1 %3")
                      .arg(number)
                      .arg(c.autoUpdateCost ? 1 : 0)
                      .arg(MadeAt));
        // Materials in the recipe's order (by product name), the finished item last.
        EXPECT_EQ(f.scalar("SELECT group_concat(material_item || ':' || qty || 'x' || unit_cost"
                           " || '=' || total_cost, ' ') FROM"
                           " (SELECT * FROM production_materials ORDER BY rowid)"),
                  "b:3x333=999 a:6x1000=6000");
        // Materials leave before the finished item comes in. Selecting by the production id leaves
        // out the mirrored row, although its note is the same.
        EXPECT_EQ(
            f.scalar("SELECT group_concat(item || ' ' || qty || ' ' || note, ', ') FROM"
                     " (SELECT * FROM stocks WHERE production = ? ORDER BY id)",
                     {id}),
            QStringLiteral("b -3 Produksi %1, a -6 Produksi %1, roti 3 Produksi %1").arg(number));
        // The cost column can hold fractions, so printf fixes the text to one decimal before it is
        // compared.
        EXPECT_EQ(f.scalar("SELECT printf('%.1f', cost) FROM items WHERE id = 'roti'"),
                  c.costAfter);

        const QList<SyncWriteOperation> writes = f.recorder->writes();
        // The expected queue is built from the stored ids, because the repository makes them up
        // itself. The order is part of the check: the batch goes before the materials and stock
        // rows that refer to it, and the item's new cost stands between those two groups. Without
        // auto-cost no item record is queued.
        QStringList expected{"Productions create " + id};
        for (const QString &line : f.scalar("SELECT group_concat(id, ' ') FROM"
                                            " (SELECT id FROM production_materials ORDER BY rowid)")
                                       .split(' '))
            expected << "ProductionMaterials create " + line;
        if (c.autoUpdateCost)
            expected << "Items update roti";
        for (const QString &row :
             f.scalar("SELECT group_concat(id, ' ') FROM (SELECT id FROM stocks"
                      " WHERE production = ? ORDER BY id)",
                      {id})
                 .split(' '))
            expected << "Stocks create " + row;
        EXPECT_EQ(f.queued(), expected);

        const Json batch = writes.at(0).payload;
        // Comparing the whole text catches a missing or an extra key, not just a wrong value. The
        // row's branch b1 is not among the keys, so it does not travel in the payload.
        EXPECT_EQ(batch.dump(), Json({{"local_id", id},
                                      {"number", number},
                                      {"item", "roti"},
                                      {"mode", "stock"},
                                      {"qty", 3},
                                      {"total_cost", 6999},
                                      {"unit_cost", 2333},
                                      {"previous_cost", 2000},
                                      {"cost_auto_updated", c.autoUpdateCost},
                                      {"status", "Completed"},
                                      {"orders", nullptr},
                                      {"note", "pagi"},
                                      {"created_at", SyncMappers::unixToIso(MadeAt)},
                                      {"is_deleted", false}})
                                    .dump());
        EXPECT_EQ(writes.at(1).payload.dump(), Json({{"local_id", writes.at(1).localPk},
                                                     {"production", id},
                                                     {"material_item", "b"},
                                                     {"qty", 3},
                                                     {"unit_cost", 333},
                                                     {"total_cost", 999},
                                                     {"is_deleted", false}})
                                                   .dump());
        if (c.autoUpdateCost) {
            // Index 3 follows the batch and its two materials. The payload names the cost alone,
            // so the item's other fields are not sent along.
            EXPECT_EQ(writes.at(3).payload.dump(), Json({{"cost", 2333}}).dump());
        }
        // The stock row goes under the till's count; the recorder gives it the key it goes out
        // with.
        const SyncWriteOperation finished = writes.last();
        // The count after the move is 3 and not 4: the mirrored row of 1 is marked deleted and
        // adds nothing to the balance.
        EXPECT_EQ(finished.payload.dump(), Json({{"local_id", finished.localPk},
                                                 {"item", "roti"},
                                                 {"stock_card", nullptr},
                                                 {"type", "In"},
                                                 {"qty", 3},
                                                 {"stock", 3},
                                                 {"orders", nullptr},
                                                 {"production", id},
                                                 {"note", "Produksi " + number},
                                                 {"created_at", SyncMappers::unixToIso(MadeAt)},
                                                 {"is_deleted", false}})
                                               .dump());
    }
}

// Each refusal is checked against one snapshot taken at the start, so a write by any of the
// refused calls would show at the end.
TEST(ProductionRepositoryTest, AShortOrOversizedBatchWritesNothing)
{
    Bakery f;
    f.rotiRecipe();
    f.balance("a", 5);
    f.balance("b", 100);
    const QStringList before = f.everything();

    try {
        (void)f.repository->createBatch(f.roti(), 3);
        ADD_FAILURE() << "the batch went through";
    } catch (const InsufficientProductionMaterialsException &error) {
        EXPECT_EQ(error.userText(), "Stok bahan baku tidak mencukupi.");
        // Three Roti need 6 Tepung and there are 5, so Tepung is listed with what is there and
        // what is needed. Gula is not listed, as 100 covers the 3 it needs.
        EXPECT_EQ(error.shortages(), QList<MaterialShortage>({{"Tepung", 5, 6}}));
    }
    // Amounts beyond 64 bits are refused as an unusable quantity, before any write.
    EXPECT_EQ(messageOf([&] {
                  (void)f.repository->createBatch(f.roti(), std::numeric_limits<qint64>::max() / 2);
              }),
              "Jumlah produk jadi harus lebih dari nol.");
    // Zero gets the same message as the overflowing amount above. In that case the Tepung
    // quantity, twice half the maximum, still fits in 64 bits, but multiplied by the cost of 1000
    // it does not. Such a batch would be far short of stock too, so the range is checked ahead of
    // the stock.
    EXPECT_EQ(messageOf([&] { (void)f.repository->createBatch(f.roti(), 0); }),
              "Jumlah produk jadi harus lebih dari nol.");
    // Takes away the recipe's lines but leaves the recipe, so Roti is still offered as a candidate
    // and the refusal comes from createBatch.
    f.sql("UPDATE production_recipe_items SET is_deleted = 1");
    EXPECT_EQ(messageOf([&] { (void)f.repository->createBatch(f.roti(), 1); }),
              "Resep belum memiliki bahan baku.");

    // Undone before the comparison, since the snapshot was taken with the lines in place.
    f.sql("UPDATE production_recipe_items SET is_deleted = 0");
    EXPECT_EQ(f.everything(), before);
    EXPECT_TRUE(f.recorder->writes().isEmpty());
}

// The rows sit on the edges of the day: one a second before it starts, one exactly at its start,
// and one that is both void and deleted. The last two count, as does the on-sale mode, so the next
// number ends in 003. Skipping deleted rows would hand out a number already used.
TEST(ProductionRepositoryTest, TheDayCountTakesEveryRunOfTodayAndNoneOfYesterday)
{
    Bakery f;
    f.rotiRecipe();
    f.balance("a", 100);
    f.balance("b", 100);
    const qint64 start = DateX::startOfDay(DateX::fromUnix(MadeAt));
    f.sql("INSERT INTO productions (id, number, item, mode, qty, status, created_at, is_deleted)"
          " VALUES ('y', 'PRD-old', 'roti', 'stock', 1, 'Completed', ?, 0),"
          " ('s', 'PRD-s', 'roti', 'on_sale', 1, 'Completed', ?, 0),"
          " ('d', 'PRD-d', 'roti', 'stock', 1, 'Void', ?, 1)",
          {start - 1, start, MadeAt - 60});

    const QString id = f.repository->createBatch(f.roti(), 1);

    EXPECT_EQ(f.scalar("SELECT number FROM productions WHERE id = ?", {id}),
              "PRD-" + today() + "003");
}

// A Bakery ready for batches that are voided later. Its stock lies in b1, the branch the database
// is set to, so that a reversal can be told from work done in another branch.
struct Voids : Bakery
{
    Voids()
    {
        rotiRecipe();
        balance("a", 100, QStringLiteral("b1"));
        balance("b", 100, QStringLiteral("b1"));
        db.setBranch(QStringLiteral("b1"));
    }

    QString batch(qint64 qty = 3)
    {
        const QString id = repository->createBatch(roti(), qty);
        // Moves the clock on after each batch, so two batches of one test have different times and
        // the newer one can be recognised.
        clock.advance(60);
        return id;
    }

    QString cost() { return scalar("SELECT printf('%.1f', cost) FROM items WHERE id = 'roti'"); }
};

TEST(ProductionRepositoryTest, AVoidTakesTheStockBackAndQueuesItInTheBatchsBranch)
{
    Voids f;
    const QString id = f.batch();
    // The batch itself has queued records already; later checks look only at what comes after this
    // count.
    const qsizetype before = f.recorder->writes().size();
    // Another device works in b2 now; the reversal still belongs to b1.
    f.db.setBranch(QStringLiteral("b2"));

    ASSERT_TRUE(f.repository->voidBatch(id));

    EXPECT_EQ(f.scalar("SELECT status FROM productions WHERE id = ?", {id}), "Void");
    // Both the original rows and the reversal belong to the same batch, so the note's beginning
    // picks out the reversal. Each quantity is the original with its sign turned: the 3 Gula and 6
    // Tepung come back, the 3 Roti go out.
    EXPECT_EQ(f.scalar("SELECT group_concat(item || ' ' || qty || ' ' || branch, ', ')"
                       " FROM (SELECT * FROM stocks WHERE note LIKE 'Pembatalan %' ORDER BY id)"),
              "b 3 b1, a 6 b1, roti -3 b1");
    const QList<SyncWriteOperation> writes = f.recorder->writes().mid(before);
    // One record for the batch, three for stock and one for the item. Asserted before the list is
    // indexed.
    ASSERT_EQ(writes.size(), 5);
    EXPECT_EQ(writes[0].collection + ' ' + writes[0].op + ' ' + writes[0].localPk,
              "Productions update " + id);
    EXPECT_EQ(writes[0].payload.dump(), Json({{"status", "Void"}}).dump());
    const QStringList reversal = f.scalar("SELECT group_concat(id, ' ') FROM (SELECT id FROM stocks"
                                          " WHERE note LIKE 'Pembatalan %' ORDER BY id)")
                                     .split(' ');
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[1 + i].collection, "Stocks");
        EXPECT_EQ(writes[1 + i].localPk, reversal[i]);
        // The write names its branch itself. The database now works in b2, so taking the current
        // branch would put the returned stock in the wrong place.
        EXPECT_EQ(writes[1 + i].branch, std::optional<QString>("b1"));
        EXPECT_EQ(writes[1 + i].payload["production"], id.toStdString());
    }
    EXPECT_EQ(writes[4].collection + ' ' + writes[4].op + ' ' + writes[4].localPk,
              "Items update roti");
    // The void undoes the batch's change from 2000 to 2333. The cost is written as a double here,
    // where the batch's own update compared against a whole number.
    EXPECT_EQ(writes[4].payload.dump(), Json({{"cost", 2000.0}}).dump());
    EXPECT_EQ(f.cost(), "2000.0");

    // Only once.
    EXPECT_FALSE(f.repository->voidBatch(id));
    // An unknown id is answered with false, like a batch already voided, and neither adds to the
    // queue. Returning the stock twice would create material out of nothing.
    EXPECT_FALSE(f.repository->voidBatch(QStringLiteral("missing")));
    EXPECT_EQ(f.recorder->writes().size(), before + 5);
}

TEST(ProductionRepositoryTest, AVoidOfSoldOutputIsRefusedAndTheBatchStaysCompleted)
{
    Voids f;
    const QString id = f.batch();
    // Stands for one Roti sold: 2 of the 3 made are left, and the reversal needs to take out 3.
    f.balance("roti", -1, QStringLiteral("b1"));
    const QStringList before = f.everything();

    // An exception and not false, which is kept for a batch with nothing left to void. The
    // snapshot below also shows that materials returned ahead of the failing row, and the status,
    // are rolled back with it.
    EXPECT_THROW((void)f.repository->voidBatch(id), AtomicInsufficientStockException);

    EXPECT_EQ(f.everything(), before);
    EXPECT_EQ(f.scalar("SELECT status FROM productions WHERE id = ?", {id}), "Completed");
}

// A batch may give back the old cost only if no newer batch followed and the item still has the
// cost this batch set. The three cases meet both conditions, fail the first, and fail the second.
TEST(ProductionRepositoryTest, AVoidRestoresTheCostOnlyOfTheNewestUntouchedBatch)
{
    const struct
    {
        const char *name;
        bool voidNewer;
        bool editByHand;
        const char *cost;
    } cases[] = {
        {"newer batch", true, false, "2333.0"},
        {"older batch", false, false, "2333.0"},
        {"hand-edited cost", true, true, "2500.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Voids f;
        const QString older = f.batch(); // 2000 -> 2333
        // With Gula at 1000 the next batch costs 3 × 1000 + 6 × 1000 = 9000, so 3000 apiece. Its
        // own cost differs from the older batch's 2333, which lets the cases tell the two apart.
        f.sql("UPDATE items SET cost = 1000 WHERE id = 'b'");
        const QString newer = f.batch(); // 2333 -> 3000
        if (c.editByHand)
            f.sql("UPDATE items SET cost = 2500 WHERE id = 'roti'");
        // Puts the cost back to what the older batch had set, so the cost alone would allow the
        // return to 2000. That it stays 2333 is then due to the newer batch.
        if (!c.voidNewer)
            f.sql("UPDATE items SET cost = 2333 WHERE id = 'roti'");

        ASSERT_TRUE(f.repository->voidBatch(c.voidNewer ? newer : older));
        EXPECT_EQ(f.cost(), c.cost);
        // The item record is queued in every case, also when the cost is kept, and carries the
        // cost then in force.
        EXPECT_EQ(f.recorder->writes().last().payload.dump(),
                  Json({{"cost", QString(c.cost).toDouble()}}).dump());
    }
}

// Several rows break two rules at once, and the message shows which is checked first. The order
// matters to the user, who sees one message at a time.
TEST(ProductionRepositoryTest, ARecipeIsRefusedWithTheFirstRuleItBreaks)
{
    Bakery f;
    f.sql("INSERT INTO items (id, product, name, item_role, is_deleted) VALUES"
          " ('gone', 'p-roti', 'Lama', 'sellable', 1), ('dead', 'p-gula', 'X', 'raw_material', 1)");
    // Kopi is made from Telur; Roti's recipe uses Tepung.
    f.sql("INSERT INTO production_recipes (id, item, mode) VALUES ('r-kopi', 'kopi', 'stock'),"
          " ('r-roti', 'roti', 'stock')");
    f.sql("INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES"
          " ('k-c', 'r-kopi', 'c', 1), ('r-a', 'r-roti', 'a', 1)");
    f.sql("INSERT INTO items (id, product, name, item_role) VALUES"
          " ('donat', 'p-roti', 'Donat', 'sellable')");
    // Gives two local items a second, cloud-side id. A component may arrive under either one, so
    // the repository has to resolve it before comparing ids; otherwise "b" and "cloud-b" would
    // pass as two materials.
    f.recorder->putMapping("Items", "b", "cloud-b");
    f.recorder->putMapping("Items", "donat", "cloud-donat");
    // A component without a row id, which is how a line new to the recipe is passed.
    const auto in = [](const char *material, qint64 qty = 1) {
        return RecipeComponentInput{std::nullopt, QString::fromLatin1(material), qty};
    };
    // The first row has neither components nor an existing item, and the empty list is reported
    // first. In the quantity row the second "a" is both zero and a repeat, and zero wins. Kopi is
    // both produced and sellable; the message about levels comes before the one about its kind.
    const struct
    {
        const char *name;
        const char *item;
        QList<RecipeComponentInput> components;
        const char *message;
    } cases[] = {
        {"no components, no item", "nothing", {}, "Tambahkan minimal satu bahan baku."},
        {"missing item", "nothing", {in("a")}, "Item hasil tidak ditemukan."},
        {"deleted item", "gone", {in("a")}, "Item hasil tidak ditemukan."},
        {"raw material made",
         "a",
         {in("b")},
         "Bahan baku tidak dapat menjadi produk hasil produksi."},
        {"quantity 0 before the duplicate",
         "donat",
         {in("a"), in("a", 0)},
         "Qty bahan harus lebih dari nol."},
        {"itself through the id map",
         "donat",
         {in("b"), in("cloud-donat")},
         "Produk tidak dapat menjadi bahan untuk dirinya sendiri."},
        {"duplicate through the id map",
         "donat",
         {in("b"), in("cloud-b")},
         "Bahan baku yang sama tidak boleh ditambahkan dua kali."},
        {"a produced material",
         "donat",
         {in("kopi")},
         "Versi pertama hanya mendukung BOM satu tingkat. Pilih bahan baku yang bukan produk "
         "produksi."},
        {"a sellable material",
         "donat",
         {in("donat-2")},
         "Semua komponen BOM harus berjenis Bahan Baku."},
        {"a deleted material",
         "donat",
         {in("dead")},
         "Semua komponen BOM harus berjenis Bahan Baku."},
    };
    // Added ahead of the snapshot so that it belongs to the starting state. Unlike Kopi this item
    // has no recipe, so the refusal can only come from its being sellable.
    f.sql("INSERT INTO items (id, product, name, item_role) VALUES"
          " ('donat-2', 'p-roti', 'Donat 2', 'sellable')");
    const QStringList before = f.everything();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf([&] {
                      f.repository->saveRecipe(QString::fromLatin1(c.item), ProductionMode::Stock,
                                               true, c.components);
                  }),
                  QString::fromUtf8(c.message));
    }
    // A sellable item that some active recipe uses as a material cannot be produced.
    f.sql("UPDATE items SET item_role = 'raw_material' WHERE id = 'donat-2'");
    // Makes Donat a material of Kopi. Giving Donat a recipe as well would build a second level,
    // seen this time from the side of the product and not of the material.
    f.sql("INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES"
          " ('k-d', 'r-kopi', 'donat', 1)");
    EXPECT_EQ(messageOf([&] {
                  f.repository->saveRecipe("donat", ProductionMode::Stock, true, {in("b")});
              }),
              "Versi pertama hanya mendukung BOM satu tingkat. Item yang sudah menjadi bahan baku "
              "tidak dapat sekaligus menjadi produk produksi.");
    // This and the next statement take back the setup for the last case, so that the tables can be
    // compared with the snapshot.
    f.sql("DELETE FROM production_recipe_items WHERE id = 'k-d'");
    f.sql("UPDATE items SET item_role = 'sellable' WHERE id = 'donat-2'");
    EXPECT_EQ(f.everything(), before);
    EXPECT_TRUE(f.recorder->writes().isEmpty());
}

// An item made when it is sold has no stock of its own, so a remaining balance would be lost from
// view once tracking stops. A balance of -2 is refused just like 4: the rule is exactly zero, not
// "nothing left".
TEST(ProductionRepositoryTest, OnSaleNeedsAnEmptyStockAndLeavesTheItemUntracked)
{
    const struct
    {
        const char *name;
        qint64 balance;
        bool accepted;
    } cases[] = {{"negative", -2, false}, {"positive", 4, false}, {"exactly zero", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bakery f;
        if (c.balance != 0)
            f.balance("roti", c.balance);
        const QString message = messageOf([&] {
            // The empty braces are the missing row id, so the component is saved as a new line.
            f.repository->saveRecipe("roti", ProductionMode::OnSale, false, {{{}, "a", 2}});
        });
        EXPECT_EQ(message, c.accepted ? QString()
                                      : QStringLiteral("Kosongkan stok produk jadi sebelum "
                                                       "mengubahnya menjadi produksi saat "
                                                       "terjual."));
        // A refused save leaves tracking on. The flag and the recipe change together or not at
        // all.
        EXPECT_EQ(f.scalar("SELECT stock_enabled FROM items WHERE id = 'roti'"),
                  c.accepted ? "0" : "1");
        if (!c.accepted)
            continue;
        EXPECT_EQ(f.recorder->writes().last().payload.dump(),
                  Json({{"stock_enabled", false}}).dump());

        const qsizetype queued = f.recorder->writes().size();
        // Removing the recipe does not turn tracking back on, and the queue below holds no item
        // record. The lines are deleted before the recipe they belong to, the reverse of the order
        // in which they are created.
        f.repository->removeRecipe("roti");
        EXPECT_EQ(f.scalar("SELECT stock_enabled FROM items WHERE id = 'roti'"), "0");
        // The row stays, inactive and marked deleted: "01" is is_active 0 followed by is_deleted
        // 1.
        EXPECT_EQ(f.scalar("SELECT is_active || is_deleted FROM production_recipes"), "01");
        const QString recipe = f.scalar("SELECT id FROM production_recipes");
        const QString line = f.scalar("SELECT id FROM production_recipe_items");
        EXPECT_EQ(f.queued().mid(queued), QStringList({"ProductionRecipeItems delete " + line,
                                                       "ProductionRecipes delete " + recipe}));

        // Nothing left to remove: no write, no record, no signal.
        const QStringList before = f.everything();
        f.repository->removeRecipe("roti");
        EXPECT_EQ(f.everything(), before);
        EXPECT_EQ(f.recorder->writes().size(), queued + 2);
    }
}

// The save is given the full list of components. A stored line it names is updated, one it leaves
// out is marked deleted, and a component without a row id becomes a new line.
TEST(ProductionRepositoryTest, ASaveKeepsMatchedRowsAndQueuesTheChangeInOrder)
{
    Bakery f;
    f.sql("INSERT INTO production_recipes (id, item, mode) VALUES ('r-roti', 'roti', 'on_sale')");
    f.sql("INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES"
          " ('r-a', 'r-roti', 'a', 2), ('r-c', 'r-roti', 'c', 1)");

    // Keeps r-a with a new quantity, adds Gula, and drops r-c by not naming it. The mode goes from
    // on-sale to stock in the same call.
    f.repository->saveRecipe("roti", ProductionMode::Stock, true,
                             {{QStringLiteral("r-a"), "a", 3}, {std::nullopt, "b", 1}});

    const QString newRow =
        f.scalar("SELECT id FROM production_recipe_items WHERE material_item = 'b'");
    EXPECT_EQ(f.scalar("SELECT group_concat(id || ' ' || material_item || ' ' || qty || ' '"
                       " || is_deleted, ', ') FROM (SELECT * FROM production_recipe_items"
                       " ORDER BY material_item)"),
              "r-a a 3 0, " + newRow + " b 1 0, r-c c 1 1");
    // The recipe goes first, then the deletion, then the kept and new lines in the order they were
    // passed, and the item's tracking last.
    EXPECT_EQ(f.queued(),
              QStringList({"ProductionRecipes update r-roti", "ProductionRecipeItems delete r-c",
                           "ProductionRecipeItems update r-a",
                           "ProductionRecipeItems create " + newRow, "Items update roti"}));
    const QList<SyncWriteOperation> writes = f.recorder->writes();
    EXPECT_EQ(writes[0].payload.dump(), Json({{"mode", "stock"},
                                              {"auto_update_cost", true},
                                              {"is_active", true},
                                              {"is_deleted", false}})
                                            .dump());
    // An update leaves out the line's own id and its recipe, which do not change. The create
    // record below has to name both.
    EXPECT_EQ(writes[2].payload.dump(),
              Json({{"material_item", "a"}, {"qty", 3}, {"is_deleted", false}}).dump());
    EXPECT_EQ(writes[3].payload.dump(), Json({{"local_id", newRow},
                                              {"recipe", "r-roti"},
                                              {"material_item", "b"},
                                              {"qty", 1},
                                              {"is_deleted", false}})
                                            .dump());
    EXPECT_EQ(writes[4].payload.dump(), Json({{"stock_enabled", true}}).dump());
}

// The new Tepung row names no id, and r-a held Tepung until now. Matching it by material would
// claim r-a a second time and overwrite the Telur just put there, leaving two components where
// three were asked for.
TEST(ProductionRepositoryTest, ARowSwitchedToAnotherMaterialKeepsEveryComponent)
{
    Bakery f;
    f.rotiRecipe(); // r-a: Tepung ×2, r-b: Gula ×1

    // r-a now takes Telur, and a new row takes Tepung again: each stored row is used once.
    f.repository->saveRecipe(
        "roti", ProductionMode::Stock, true,
        {{QStringLiteral("r-a"), "c", 4}, {QStringLiteral("r-b"), "b", 1}, {std::nullopt, "a", 2}});

    // Finds the id by material; the inequality below then fails if the old row was reused for
    // Tepung.
    const QString newRow =
        f.scalar("SELECT id FROM production_recipe_items WHERE material_item = 'a'");
    EXPECT_NE(newRow, "r-a");
    EXPECT_EQ(f.scalar("SELECT group_concat(id || ' ' || material_item || ' ' || qty, ', ')"
                       " FROM (SELECT * FROM production_recipe_items WHERE is_deleted = 0"
                       " ORDER BY material_item)"),
              newRow + " a 2, r-b b 1, r-a c 4");
    // No deletion is queued, since both stored rows were claimed by id and one new row was added.
    EXPECT_EQ(f.queued(),
              QStringList({"ProductionRecipes update r-roti", "ProductionRecipeItems update r-a",
                           "ProductionRecipeItems update r-b",
                           "ProductionRecipeItems create " + newRow, "Items update roti"}));
    EXPECT_EQ(f.recorder->writes()[1].payload["material_item"], "c");
}

// The trigger makes the write fail at the recipe's lines, after the call has passed its checks.
// On-sale mode would have turned tracking off, so a flag still at 1 and no recipe row show that
// the whole save was undone.
TEST(ProductionRepositoryTest, AFailedRecipeWriteLeavesTheItemsTrackingAsItWas)
{
    Bakery f;
    f.sql("CREATE TRIGGER refuse BEFORE INSERT ON production_recipe_items"
          " BEGIN SELECT RAISE(ABORT, 'refused'); END");

    EXPECT_ANY_THROW(
        f.repository->saveRecipe("roti", ProductionMode::OnSale, false, {{{}, "a", 1}}));

    EXPECT_EQ(f.scalar("SELECT stock_enabled FROM items WHERE id = 'roti'"), "1");
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM production_recipes"), "0");
    EXPECT_TRUE(f.recorder->writes().isEmpty());
}

// Covers what the screens read: summaries, the editor's data, material choices and history. The
// recipe begins inactive, because summaries and editor treat that state differently.
TEST(ProductionRepositoryTest, ReadsRoundCostsLabelUnitsAndTellRecipesApart)
{
    Bakery f;
    f.rotiRecipe(false);
    f.sql("UPDATE production_recipes SET is_active = 0");
    f.balance("a", 7);

    const QList<RecipeSummary> summaries = f.repository->recipesForProduct("p-roti");
    ASSERT_EQ(summaries.size(), 2);
    // An item without a recipe is still listed, with no mode and zeros, so that the user can start
    // one from it.
    EXPECT_EQ(summaries[0], (RecipeSummary{"kopi", "Kopi", std::nullopt, 0, 0}));
    // 2 × 1000.4 + 333, rounded once.
    EXPECT_EQ(summaries[1], (RecipeSummary{"roti", "Roti", ProductionMode::Stock, 2, 2334}));

    // An inactive recipe is no recipe to the editor, which then starts with auto-cost on.
    EXPECT_EQ(f.repository->editorData("roti"), RecipeEditorData());
    EXPECT_TRUE(RecipeEditorData().autoUpdateCost);

    // The summary above counted the recipe while it was inactive; the editor shows it only from
    // here on.
    f.sql("UPDATE production_recipes SET is_active = 1");
    const RecipeEditorData editor = f.repository->editorData("roti");
    EXPECT_EQ(editor.recipeId, std::optional<QString>("r-roti"));
    EXPECT_EQ(editor.mode, std::optional(ProductionMode::Stock));
    EXPECT_FALSE(editor.autoUpdateCost);
    ASSERT_EQ(editor.components.size(), 2);
    // Gula's symbol is all blanks, so the unit's name serves as the label. Tepung's " g " below is
    // trimmed to "g". Its cost of 1000.4 is shown as 1000, rounded per component, while the
    // summary rounds the sum of 2333.8 to 2334.
    EXPECT_EQ(editor.components[0],
              (RecipeComponentView{"r-b", "b", "Gula", "Halus", 1, 333, 0, "Pcs"}));
    // Product and item name are joined when they differ; Tepung, where both are the same, is shown
    // once.
    EXPECT_EQ(editor.components[0].displayName(), "Gula · Halus");
    EXPECT_EQ(editor.components[1],
              (RecipeComponentView{"r-a", "a", "Tepung", "Tepung", 2, 1000, 7, "g"}));
    EXPECT_EQ(editor.components[1].displayName(), "Tepung");

    // Materials for Kopi: the raw materials, Roti being produced is not one.
    QStringList materials;
    // Ordered by product name: Gula, Telur, Tepung. Telur's empty item name does not move it to
    // the front.
    for (const MaterialCandidate &m : f.repository->materialCandidates("kopi"))
        materials << m.itemId + ' ' + QString::number(m.cost) + ' ' + m.unitLabel.value_or("-");
    EXPECT_EQ(materials, QStringList({"b 333 Pcs", "c 10 Pcs", "a 1000 g"}));

    // The mode is one the enum does not know, and it is read as Stock, so a single odd row does
    // not break the history. No cost is given either, which is read as 0.
    f.sql("INSERT INTO productions (id, number, item, mode, qty, created_at)"
          " VALUES ('x', 'PRD-x', 'roti', 'other', 2, 5)");
    const QList<ProductionListItem> history = f.repository->list();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].mode, ProductionMode::Stock);
    EXPECT_EQ(history[0].totalCost, 0);
    EXPECT_EQ(history[0].displayName(), "Roti");
}

// A mirror pull the test answers: at once with success or failure, or held until released.
struct FakeMirror
{
    enum class Answer { Succeed, Fail, Hold };

    // Pulls arrive from the threads of concurrent callers while the test changes the answer and
    // polls the count, so the methods take this lock before touching the fields.
    std::mutex mutex;
    Answer answer = Answer::Succeed;
    QList<QStringList> calls;
    QList<std::shared_ptr<QPromise<void>>> held;
    // Counts held pulls only, since the others are finished before pull() returns. mostRunning
    // keeps the peak, so an overlap is still seen after the release.
    int running = 0;
    int mostRunning = 0;

    QFuture<void> pull(const QStringList &collections)
    {
        const std::lock_guard lock(mutex);
        calls << collections;
        // Shared, because a QPromise cannot be copied and a held one has to outlive this call.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        if (answer == Answer::Hold) {
            held << promise;
            mostRunning = std::max(mostRunning, ++running);
            return promise->future();
        }
        // The exception is stored in the future and reaches the caller when it waits for the
        // result; pull() itself does not throw.
        if (answer == Answer::Fail)
            promise->setException(std::make_exception_ptr(AppException("mirror failed")));
        promise->finish();
        return promise->future();
    }

    // Settles the pulls held so far, all with the same outcome. A pull that arrives afterwards
    // follows the current answer, and with Hold it needs another release.
    void release(bool ok)
    {
        const std::lock_guard lock(mutex);
        for (const std::shared_ptr<QPromise<void>> &promise : held) {
            if (!ok)
                promise->setException(std::make_exception_ptr(AppException("mirror failed")));
            promise->finish();
            --running;
        }
        held.clear();
    }

    void setAnswer(Answer next)
    {
        const std::lock_guard lock(mutex);
        answer = next;
    }

    qsizetype callCount()
    {
        const std::lock_guard lock(mutex);
        return calls.size();
    }
};

struct Mirrors
{
    FakeMirror one;      // collection by collection
    FakeMirror many;     // the ordinary pull of several
    FakeMirror checkout; // the checkout's pull

    // Leaves out one or both of the wider pulls, to see what the repository does with fewer
    // functions. They point back to this object, so it has to stay alive for as long as pulls can
    // be made.
    ProductionRepository::MirrorFunctions functions(bool withMany = true, bool withCheckout = true)
    {
        ProductionRepository::MirrorFunctions out;
        out.afterRead = [this](const QString &name) { return one.pull({name}); };
        if (withMany)
            out.collectionsAfterRead = [this](const QStringList &names) {
                return many.pull(names);
            };
        if (withCheckout) {
            out.collectionsForCheckout = [this](const QStringList &names) {
                return checkout.pull(names);
            };
        }
        return out;
    }
};

// The full set in the order the repository asks for it; the comparison fails if the order changes.
const QStringList Six{"Items",       "ProductionRecipes",   "ProductionRecipeItems",
                      "Productions", "ProductionMaterials", "Stocks"};

TEST(ProductionRepositoryTest, OneMirrorRunsForConcurrentCallersAndOnlyUntilItSucceeds)
{
    Bakery f;
    Mirrors m;
    f.build(m.functions());
    m.many.answer = FakeMirror::Answer::Hold;

    QFuture<bool> first = runAsync([&] { return f.repository->prepareMirror(true); });
    // Waits until the first pull is held, so the second call is sure to start while or after it
    // runs and not before.
    ASSERT_TRUE(waitUntil([&] { return m.many.callCount() == 1; }));
    QFuture<bool> second = runAsync([&] { return f.repository->prepareMirror(true); });
    // The second caller shares the running pull, or comes after it and fails at once.
    m.many.setAnswer(FakeMirror::Answer::Fail);
    // The answer was changed before this release on purpose. A second caller that arrives late
    // begins a pull of its own, and with Hold still set nobody would release it and the test would
    // hang.
    m.many.release(false);
    EXPECT_FALSE(first.result());
    EXPECT_FALSE(second.result());
    // The peak holds in both orderings, sharing or following, which is why the number of calls is
    // not checked here.
    EXPECT_EQ(m.many.mostRunning, 1);
    EXPECT_EQ(m.many.calls.first(), Six);

    // After a failure the next call pulls again; after a success no call does.
    m.many.setAnswer(FakeMirror::Answer::Succeed);
    // One or two pulls have been made by now, depending on the timing, so later counts are
    // measured from this value.
    const qsizetype before = m.many.callCount();
    EXPECT_TRUE(f.repository->prepareMirror(true));
    EXPECT_TRUE(f.repository->prepareMirror(true));
    // The full pull already covers what a checkout needs, so the checkout's own function is not
    // called.
    EXPECT_TRUE(f.repository->prepareCheckoutMirror(true));
    EXPECT_EQ(m.many.callCount(), before + 1);
    EXPECT_EQ(m.checkout.callCount(), 0);

    // Offline, or in lite, the answer comes at once; a new repository pulls again.
    f.build(m.functions());
    // True without a pull means that working offline is no obstacle. It is not remembered as a
    // finished mirror: the first call with true further down still pulls.
    EXPECT_TRUE(f.repository->prepareMirror(false));
    EXPECT_TRUE(f.repository->prepareCheckoutMirror(false));
    EXPECT_EQ(m.many.callCount(), before + 1);
    EXPECT_TRUE(f.repository->prepareMirror(true));
    EXPECT_EQ(m.many.callCount(), before + 2);
    // Without any mirror functions the answer is true even when pulling is asked for.
    f.build({});
    EXPECT_TRUE(f.repository->prepareMirror(true));
    EXPECT_TRUE(f.repository->prepareCheckoutMirror(true));
    EXPECT_EQ(m.many.callCount(), before + 2);
    EXPECT_EQ(m.one.callCount(), 0);
}

// A failed collection does not stop the others: all six are tried although the first has failed
// already. The next attempt takes all six again, which makes twelve calls.
TEST(ProductionRepositoryTest, WithOnlyTheOneCollectionPullEveryCollectionIsTried)
{
    Bakery f;
    Mirrors m;
    f.build(m.functions(false, false));
    m.one.answer = FakeMirror::Answer::Fail;

    EXPECT_FALSE(f.repository->prepareMirror(true));
    EXPECT_EQ(m.one.calls.size(), 6);

    m.one.answer = FakeMirror::Answer::Succeed;
    EXPECT_TRUE(f.repository->prepareMirror(true));
    EXPECT_EQ(m.one.calls.size(), 12);
}

// A checkout first pulls just the items and recipes. If that shows an on-sale recipe, the sale
// will use up materials, and the full set is pulled as well.
TEST(ProductionRepositoryTest, TheCheckoutMirrorPullsAllOnlyForAnOnSaleRecipe)
{
    const struct
    {
        const char *name;
        const char *recipeMode; // none: no recipe
        FakeMirror::Answer full;
        bool result;
        // The first two rows set the full pull to fail, so an unneeded one would turn the result
        // to false as well as raise this count.
        qsizetype fullPulls;
    } cases[] = {
        {"no recipe", nullptr, FakeMirror::Answer::Fail, true, 0},
        {"a stock recipe", "stock", FakeMirror::Answer::Fail, true, 0},
        {"an on-sale recipe", "on_sale", FakeMirror::Answer::Succeed, true, 1},
        {"an on-sale recipe, full pull fails", "on_sale", FakeMirror::Answer::Fail, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bakery f;
        Mirrors m;
        f.build(m.functions());
        // A null mode means the fixture keeps no recipe at all.
        if (c.recipeMode)
            f.rotiRecipe(false, c.recipeMode);
        m.many.answer = c.full;

        EXPECT_EQ(f.repository->prepareCheckoutMirror(true), c.result);
        EXPECT_EQ(m.checkout.calls, QList<QStringList>({{"Items", "ProductionRecipes"}}));
        EXPECT_EQ(m.many.callCount(), c.fullPulls);

        // Done once it succeeded; tried again after a failure.
        m.many.answer = FakeMirror::Answer::Succeed;
        EXPECT_TRUE(f.repository->prepareCheckoutMirror(true));
        // After a success the second call pulls nothing, so the count stays at 1. After the failed
        // full pull the check starts again from the small pull, which makes 2.
        EXPECT_EQ(m.checkout.callCount(), c.result ? 1 : 2);
    }

    // A refused checkout pull (the engine holds an unsettled loyalty checkout) reports false.
    Bakery f;
    Mirrors m;
    f.build(m.functions());
    m.checkout.answer = FakeMirror::Answer::Fail;
    EXPECT_FALSE(f.repository->prepareCheckoutMirror(true));
}

// Production data is part of the sync state: every stored write says so, a refused one does not.
TEST(ProductionRepositoryTest, EveryStoredWriteIsToldAndARefusedOneIsNot)
{
    Bakery f;
    f.balance("a", 5);
    f.balance("b", 100);
    f.repository->saveRecipe("roti", ProductionMode::Stock, true, {{std::nullopt, "a", 2}});
    EXPECT_EQ(f.written, 1);
    // The recipe takes 2 Tepung per piece, so 3 pieces need 6 of the 5 in stock. The refused batch
    // leaves the count where it was.
    EXPECT_THROW((void)f.repository->createBatch(f.roti(), 3),
                 InsufficientProductionMaterialsException);
    EXPECT_EQ(f.written, 1);
    // Two pieces need 4 Tepung, which the stock of 5 allows.
    const QString batch = f.repository->createBatch(f.roti(), 2);
    EXPECT_EQ(f.written, 2);
    EXPECT_TRUE(f.repository->voidBatch(batch, false));
    EXPECT_EQ(f.written, 3);
    // The batch is void already, so nothing is stored and nothing is told.
    EXPECT_FALSE(f.repository->voidBatch(batch, false));
    EXPECT_EQ(f.written, 3);
    f.repository->removeRecipe("roti");
    EXPECT_EQ(f.written, 4);
}

// Fresh stock rows make the check for sold output more reliable, but a void must not depend on the
// network. A failed pull is passed over and the local rows decide.
TEST(ProductionRepositoryTest, AVoidPullsStockFirstWhenOnlineAndGoesOnWhenThatFails)
{
    const struct
    {
        const char *name;
        bool online;
        FakeMirror::Answer answer;
        qsizetype pulls;
    } cases[] = {
        {"online", true, FakeMirror::Answer::Succeed, 1},
        {"online, the pull fails", true, FakeMirror::Answer::Fail, 1},
        {"offline", false, FakeMirror::Answer::Succeed, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Voids f;
        const QString id = f.batch();
        Mirrors m;
        // The batch was made by the earlier repository without mirror functions, so the pulls
        // counted below come from the void alone. The new one finds the batch in the database.
        f.build(m.functions());
        m.one.answer = c.answer;

        EXPECT_TRUE(f.repository->voidBatch(id, c.online));
        EXPECT_EQ(m.one.calls.size(), c.pulls);
        if (c.pulls > 0) {
            // Stock alone is pulled, through the one-collection function, although the wider pulls
            // are available too.
            EXPECT_EQ(m.one.calls.first(), QStringList({"Stocks"}));
        }
    }
}

} // namespace
