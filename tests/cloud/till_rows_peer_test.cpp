// Two tills of one shop do the same day's work offline: a stock adjustment, a purchase, a
// production, three sales and the void of one. Their ledgers count alike, so both hold stock
// rows 1, 2, 3... Against the real local server: whichever till pushes first, and however their
// writes interleave (straight to the cloud, from the outbox, a cashier's and an owner's), the
// cloud holds every row once, on its own order or document; each item's cloud stock is the sum
// of both tills' movements, and a full re-sync brings both tills' rows to each. The tenant
// "tills" is these tests' own. Skipped unless ./scripts/test started the server.

#include "data/local/daos/purchase_dao.h"
#include "application/production/data/production_repository.h"
#include "application/purchase/data/purchase_repository.h"
#include "application/stock/data/stock_repository.h"
#include "application/transactions/data/transaction_repository.h"
#include "support/test_database.h"
#include "support/till_peer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What one day's work on a till made.
struct Day
{
    QStringList sales;
    QString voided; // the first sale, voided
    QString purchase;
    QString batch;
};

class TillRowsPeerTest : public TillPeerTest
{
protected:
    explicit TillRowsPeerTest(const char *tenantName = "tills")
        : TillPeerTest(tenantName)
    {}

    void SetUp() override
    {
        TillPeerTest::SetUp();
        if (IsSkipped())
            return;
        // The shop's catalogue as every till holds it: a cup unit, a supplier, and "Kopi
        // Literan" made from two "Kopi Susu" each.
        m_kopi =
            cloudRows("Items", {{"local_id", {{"_eq", m_item}}}}, "id")[0]["id"].get<QString>();
        created("Units", {{"local_id", m_unit}, {"name", m_unitName}, {"symbol", "gls"}});
        created("Suppliers", {{"local_id", m_supplier}, {"name", "Pemasok Kopi"}});
        const QString product =
            created("Products", {{"local_id", m_literProduct}, {"name", "Kopi Literan"}});
        m_liter = created(
            "Items", {{"local_id", m_literItem}, {"product", product}, {"name", "Kopi Literan"}});
        const QString recipe = created(
            "ProductionRecipes", {{"local_id", m_recipe}, {"item", m_liter}, {"mode", "stock"}});
        created("ProductionRecipeItems", {{"local_id", m_recipeLine},
                                          {"recipe", recipe},
                                          {"material_item", m_kopi},
                                          {"qty", 2}});
    }

    // The till holds the shop's catalogue and an empty ledger, which its own writes fill.
    void open(Till &till) const
    {
        stock(till);
        DatabaseConnection &db = till.main.connection();
        db.execute(QStringLiteral("DELETE FROM stocks"));
        db.execute(QStringLiteral("INSERT INTO measurement_units (id, name, symbol) VALUES "
                                  "(?, ?, 'gls')"),
                   {m_unit, m_unitName});
        db.execute(QStringLiteral("INSERT INTO suppliers (id, name) VALUES (?, 'Pemasok Kopi')"),
                   {m_supplier});
        db.execute(QStringLiteral("INSERT INTO products (id, name) VALUES (?, 'Kopi Literan')"),
                   {m_literProduct});
        db.execute(QStringLiteral("INSERT INTO items (id, product, cost, price, stock_enabled, "
                                  "item_role) VALUES (?, ?, 14000, 30000, 1, 'sellable')"),
                   {m_literItem, m_literProduct});
        db.execute(QStringLiteral("INSERT INTO production_recipes (id, item, mode) VALUES "
                                  "(?, ?, 'stock')"),
                   {m_recipe, m_literItem});
        db.execute(QStringLiteral("INSERT INTO production_recipe_items (id, recipe, "
                                  "material_item, qty) VALUES (?, ?, ?, 2)"),
                   {m_recipeLine, m_recipe, m_item});
    }

    // The till straight on the cloud, as the owner.
    std::shared_ptr<SyncRecorder> onlineRecorder(Till &till, SyncService &service) const
    {
        return std::make_shared<SyncRecorder>(till.store, m_branch, SyncRecorder::Signals{},
                                              &service, true, true, &till.pending);
    }

    // The back office's part of a day: fifty cups counted in, ten bought, three litres made.
    void stockWork(Till &till, const std::shared_ptr<SyncRecorder> &recorder, Day &day) const
    {
        StockRepository(till.stock, recorder)
            .adjust({.itemId = m_item, .qty = 50, .sourceQty = 50, .note = QStringLiteral("Buka")});
        PurchaseDao purchases(till.main);
        day.purchase = PurchaseRepository(purchases, recorder)
                           .create({.supplierId = m_supplier,
                                    .supplierName = QStringLiteral("Pemasok Kopi"),
                                    .payFromAccount = m_cash,
                                    .costMethod = CostMethod::None,
                                    .lines = {{.product = m_product,
                                               .item = m_item,
                                               .label = QStringLiteral("Kopi Susu"),
                                               .price = 7000,
                                               .qty = 10,
                                               .unit = m_unit}}})
                           .id;
        ProductionRepository production(till.production, till.stock, recorder);
        for (const ProductionCandidate &candidate : production.stockCandidates()) {
            if (candidate.itemId == m_literItem)
                day.batch = production.createBatch(candidate, 3);
        }
        EXPECT_FALSE(day.batch.isEmpty());
    }

    // The counter's part: three sales of two cups, the first voided.
    void saleWork(Till &till, const std::shared_ptr<SyncRecorder> &recorder, Day &day,
                  bool owner = true)
    {
        for (int i = 0; i < 3; ++i)
            day.sales << sell(till, recorder, owner);
        day.voided = day.sales.first();
        TransactionRepository transactions({.queries = till.queries,
                                            .orders = till.orders,
                                            .stock = till.stock,
                                            .statements = till.statements,
                                            .production = till.production,
                                            .recorder = recorder,
                                            .canWriteCosts = owner});
        EXPECT_TRUE(transactions.voidTransaction(day.voided).voided);
    }

    // The till back online pushes its outbox, signed in as the role; nothing is left.
    void pushAs(Till &till, const char *role)
    {
        std::unique_ptr<PeerDevice> &device = QByteArray(role) == "owner" ? m_owner : m_cashier;
        if (!device)
            device = signedIn("tills", role);
        const PushCounts left = serviceOf(till, *device, role)->outboxPusher().pushNow().result();
        EXPECT_EQ(left.pending, 0);
        EXPECT_EQ(left.dead, 0);
    }

    // "item=stock" of each item, sorted, to compare and print.
    static QStringList stockOf(const QHash<QString, qint64> &items)
    {
        QStringList listed;
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            listed << it.key() + QLatin1Char('=') + QString::number(it.value());
        listed.sort();
        return listed;
    }

    // The cloud's stock rows of the shop's two items.
    [[nodiscard]] Json cloudLedger() const
    {
        return cloudRows("Stocks", {{"item", {{"_in", Json::array({m_kopi, m_liter})}}}},
                         "id,item,qty,orders,production");
    }

    // Every stock row of the two items on the tills is a cloud row of its own, with its
    // quantity, on the order or production the till wrote it for; the cloud holds no other row
    // of the two items, and each item's cloud stock is the sum of the tills' movements.
    void expectLedgerWhole(const QList<Till *> &tills) const
    {
        QHash<QString, Json> cloud;
        QHash<QString, qint64> cloudStock;
        for (const Json &row : cloudLedger()) {
            cloud.insert(row["id"].get<QString>(), row);
            cloudStock[row["item"].get<QString>()] += row["qty"].get<qint64>();
        }
        const auto cloudIdOf = [](Till &till, const char *collection, const SqlValue &local) {
            return local.isNull() ? Json()
                                  : Json(till.store.cloudIdFor(collection, local.toText())
                                             .value_or(QStringLiteral("unsent")));
        };
        QSet<QString> seen;
        QHash<QString, qint64> tillStock;
        for (Till *till : tills) {
            for (const ResultRow &row : till->main.connection().select(
                     QStringLiteral("SELECT id, item, qty, orders, production FROM stocks "
                                    "WHERE item IN (?, ?)"),
                     {m_item, m_literItem})) {
                const QString id = row.value(QStringLiteral("id")).toText();
                const std::optional<QString> cloudId = till->store.cloudIdFor("Stocks", id);
                ASSERT_TRUE(cloudId) << "stock row " << id.toStdString() << " never sent";
                EXPECT_FALSE(seen.contains(*cloudId))
                    << "two rows of the tills share cloud row " << cloudId->toStdString();
                seen.insert(*cloudId);
                ASSERT_TRUE(cloud.contains(*cloudId)) << cloudId->toStdString();
                const Json &stored = cloud.value(*cloudId);
                EXPECT_EQ(stored["qty"].get<qint64>(), row.value(QStringLiteral("qty")).toInt());
                EXPECT_EQ(stored["orders"],
                          cloudIdOf(*till, "Orders", row.value(QStringLiteral("orders"))))
                    << "stock row " << id.toStdString();
                EXPECT_EQ(stored["production"],
                          cloudIdOf(*till, "Productions", row.value(QStringLiteral("production"))));
                const QString item = row.value(QStringLiteral("item")).toText();
                tillStock[item == m_item ? m_kopi : m_liter] +=
                    row.value(QStringLiteral("qty")).toInt();
            }
        }
        EXPECT_EQ(cloud.size(), seen.size());
        EXPECT_EQ(stockOf(cloudStock), stockOf(tillStock));
    }

    // Each till's sales, purchases and productions are in the cloud once, voids voided.
    void expectDocumentsWhole(const QList<Day> &days) const
    {
        for (const Day &day : days) {
            for (const QString &sale : day.sales) {
                const Json orders = cloudRows("Orders", {{"local_id", {{"_eq", sale}}}}, "status");
                ASSERT_EQ(orders.size(), 1U) << sale.toStdString();
                EXPECT_EQ(orders[0]["status"], sale == day.voided ? "Void" : "Completed");
            }
            EXPECT_EQ(cloudRows("Purchase", {{"local_id", {{"_eq", day.purchase}}}}, "id").size(),
                      1U);
            EXPECT_EQ(cloudRows("Productions", {{"local_id", {{"_eq", day.batch}}}}, "id").size(),
                      1U);
        }
    }

    // After a full re-sync the till holds what the cloud holds of the shop's work: both
    // tills' sales with their status, and every stock row of the two items.
    void expectReSyncedWhole(Till &till, const QList<Day> &days) const
    {
        ASSERT_NO_THROW(serviceOf(till, *m_owner, "owner")->fullMirrorResync());
        for (const Day &day : days) {
            for (const QString &sale : day.sales) {
                EXPECT_EQ(rowTexts(till.main.connection(),
                                   QStringLiteral("SELECT status FROM orders WHERE id = ?"),
                                   {sale}),
                          QStringList{sale == day.voided ? QStringLiteral("Void")
                                                         : QStringLiteral("Completed")});
            }
        }
        const Json cloud = cloudLedger();
        QHash<QString, qint64> cloudStock;
        for (const Json &row : cloud)
            cloudStock[row["item"].get<QString>() == m_kopi ? m_item : m_literItem] +=
                row["qty"].get<qint64>();
        QHash<QString, qint64> local;
        qsizetype rows = 0;
        for (const ResultRow &row : till.main.connection().select(
                 QStringLiteral("SELECT item, qty FROM stocks WHERE item IN (?, ?)"),
                 {m_item, m_literItem})) {
            local[row.value(QStringLiteral("item")).toText()] +=
                row.value(QStringLiteral("qty")).toInt();
            ++rows;
        }
        EXPECT_EQ(rows, qsizetype(cloud.size()));
        EXPECT_EQ(stockOf(local), stockOf(cloudStock));
    }

    const QString m_unit = IdGen::v4();
    // A unit's name is unique on a till, and the tenant keeps every run's.
    const QString m_unitName = QStringLiteral("Gelas ") + IdGen::v4().left(8);
    const QString m_supplier = IdGen::v4();
    const QString m_literProduct = IdGen::v4();
    const QString m_literItem = IdGen::v4();
    const QString m_recipe = IdGen::v4();
    const QString m_recipeLine = IdGen::v4();
    QString m_kopi;  // the cloud's "Kopi Susu"
    QString m_liter; // the cloud's "Kopi Literan"
    std::unique_ptr<PeerDevice> m_cashier;
    QTemporaryDir m_firstFolder;
    QTemporaryDir m_secondFolder;
};

TEST_F(TillRowsPeerTest, TwoTillsOfflineOnOneDayPushOneAfterTheOtherAndThenInterleaved)
{
    Till first(m_firstFolder.path());
    Till second(m_secondFolder.path());
    open(first);
    open(second);

    // Both tills work offline; the first pushes, then the second.
    QList<Day> days(2);
    for (int n = 0; n < 2; ++n) {
        Till &till = n == 0 ? first : second;
        stockWork(till, offlineRecorder(till), days[n]);
        saleWork(till, offlineRecorder(till), days[n]);
    }
    ASSERT_EQ(rowTexts(first.main.connection(), QStringLiteral("SELECT id FROM stocks")),
              rowTexts(second.main.connection(), QStringLiteral("SELECT id FROM stocks")));
    pushAs(first, "owner");
    pushAs(second, "owner");
    expectLedgerWhole({&first, &second});
    expectDocumentsWhole(days);

    // Interleaved: the first till sells and voids straight on the cloud while the second's
    // cashier does so offline and pushes; then the back office of each, the same way.
    const std::unique_ptr<SyncService> firstOnline = serviceOf(first, *m_owner, "owner");
    days << Day{} << Day{};
    saleWork(first, onlineRecorder(first, *firstOnline), days[2]);
    saleWork(second, offlineRecorder(second), days[3], false);
    pushAs(second, "kasir");
    stockWork(first, onlineRecorder(first, *firstOnline), days[2]);
    stockWork(second, offlineRecorder(second), days[3]);
    pushAs(second, "owner");
    EXPECT_EQ(first.store.pendingCount(), 0);
    expectLedgerWhole({&first, &second});
    expectDocumentsWhole(days);

    expectReSyncedWhole(first, days);
    expectReSyncedWhole(second, days);
}

// One till of the shop meets its own rows in the cloud after its id map lost their pairs: its
// sync file was lost or set aside, or the pair of a write the cloud had taken was never stored.
// Whatever the mirror of the stock ledger meets, each of the till's rows stays one row, the
// cloud's. The tenant "other" is shared with other tests: only the rows of this test's items
// are compared.
class OwnStockRowsPeerTest : public TillRowsPeerTest
{
protected:
    explicit OwnStockRowsPeerTest(const char *tenantName = "other")
        : TillRowsPeerTest(tenantName)
    {}

    // The stock ledger and the collections it refers to, as the stock screen mirrors them.
    void mirrorStocks(Till &till) const
    {
        ASSERT_NO_THROW(serviceOf(till, *m_owner, "owner")
                            ->mirrorCollectionsAfterRead({QStringLiteral("Stocks")})
                            .waitForFinished());
    }

    // A day's work offline, to be pushed later: eight stock rows (a count, a purchase, a
    // production's two, three sales and the return of the void of one).
    void workOffline(Till &till, Day &day)
    {
        stockWork(till, offlineRecorder(till), day);
        saleWork(till, offlineRecorder(till), day);
    }

    // The till's rows of the test's two items.
    [[nodiscard]] qsizetype ledgerRows(Till &till) const
    {
        return till.main.connection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM stocks WHERE item IN (?, ?)"),
                    {m_item, m_literItem})
            .toInt();
    }
};

// How the till lost its sync file: deleted, or its first pages zeroed so that the start sets
// it aside and makes a new one.
struct SyncFileLoss
{
    const char *name;
    bool headZeroed;
};

void PrintTo(const SyncFileLoss &loss, std::ostream *out)
{
    *out << loss.name;
}

class LostSyncFilePeerTest : public OwnStockRowsPeerTest,
                             public ::testing::WithParamInterface<SyncFileLoss>
{
};

TEST_P(LostSyncFilePeerTest, TheTillsRowsStayOneRowEachThroughTheNextStockMirror)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto till = std::make_unique<Till>(folder.path());
    open(*till);
    QList<Day> days(2);
    workOffline(*till, days[0]);
    push(*till);
    mirrorStocks(*till);
    ASSERT_EQ(ledgerRows(*till), 8);
    expectLedgerWhole({till.get()});

    // A second day offline, then the sync file is lost with every pair it held.
    workOffline(*till, days[1]);
    till.reset(); // closed, the logs folded in
    const QString syncFile = QDir(folder.path()).filePath(QStringLiteral("brindo_sync.db"));
    if (GetParam().headZeroed) {
        QFile file(syncFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(QByteArray(8192, '\0')), 8192);
    } else {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(syncFile + QLatin1String(suffix));
    }

    // The next start queues the second day again and pushes it; the stock screen's mirror then
    // meets both days' rows.
    till = std::make_unique<Till>(folder.path());
    EXPECT_GT(till->pending.repair(), 0);
    EXPECT_EQ(till->syncDb.newestSetAside().has_value(), GetParam().headZeroed);
    push(*till);
    mirrorStocks(*till);
    EXPECT_EQ(ledgerRows(*till), 16);
    expectLedgerWhole({till.get()});
    expectDocumentsWhole(days);
}

INSTANTIATE_TEST_SUITE_P(SyncFile, LostSyncFilePeerTest,
                         ::testing::Values(SyncFileLoss{"Deleted", false},
                                           SyncFileLoss{"HeadZeroed", true}),
                         [](const ::testing::TestParamInfo<SyncFileLoss> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(OwnStockRowsPeerTest, AWriteWhosePairWasNeverStoredStaysOneRowThroughAMirrorBeforeItsPush)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Till till(folder.path());
    open(till);
    Day day;
    stockWork(till, offlineRecorder(till), day);
    push(till);
    mirrorStocks(till);
    const std::unique_ptr<SyncService> service = serviceOf(till, *m_owner, "owner");
    const struct
    {
        const char *name;
        std::function<void()> write;
    } cases[] = {
        {"a stock count",
         [&] {
             StockRepository(till.stock, onlineRecorder(till, *service))
                 .adjust({.itemId = m_item,
                          .qty = -7,
                          .sourceQty = -7,
                          .note = QStringLiteral("Rusak")});
         }},
        {"a sale", [&] { (void)sell(till, onlineRecorder(till, *service)); }},
    };
    DatabaseConnection &sync = till.syncDb.connection();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype rows = ledgerRows(till);
        const size_t cloudRowsBefore = cloudLedger().size();
        // Straight to the cloud, which takes it; the till dies before it stores the stock row's
        // pair, and its write waits in the outbox.
        sync.executeScript(QStringLiteral(
            "CREATE TEMP TRIGGER lost_pair BEFORE INSERT ON id_map WHEN NEW.collection = "
            "'Stocks' BEGIN SELECT RAISE(ABORT, 'killed'); END;"));
        c.write();
        sync.executeScript(QStringLiteral("DROP TRIGGER temp.lost_pair;"));
        ASSERT_EQ(cloudLedger().size(), cloudRowsBefore + 1);
        ASSERT_GT(till.store.pendingCount(), 0);

        // The next start mirrors the ledger before its push, and again after it.
        mirrorStocks(till);
        EXPECT_EQ(ledgerRows(till), rows + 1);
        push(till);
        mirrorStocks(till);
        EXPECT_EQ(ledgerRows(till), rows + 1);
        expectLedgerWhole({&till});
    }
}

// A till whose files an earlier version made, one that kept no stock keys (and maybe then one that
// kept them only from its upgrade on), or the last one with a damaged list of steps: what it sent
// and paired (a day pushed from the outbox and a count sent straight to the cloud), a count the
// cloud took whose pair it never stored, a day queued offline and a sale killed before its
// hand-over, left as kept writes. This version opens the files and pushes; then the sync file is
// lost. Whenever the mirror of the ledger runs (right after the upgrade, after the push, after the
// loss), every row stays one row, the cloud's.
//
// What the till ran before this version: one that kept no keys; or that one, then the one that
// kept them from its upgrade on (its first open made the table, empty of the older rows' keys);
// or the last one, whose list of the steps a file owes lost its column.
enum class LastVersions { KeptNoKeys, UpgradedTwice, DamagedStepList };

struct UpgradePath
{
    const char *name;
    bool mirrorFirst;      // right after the upgrade, before the push
    bool mirrorBeforeLoss; // after the push, before the sync file is lost
    LastVersions last = LastVersions::KeptNoKeys;
};

void PrintTo(const UpgradePath &path, std::ostream *out)
{
    *out << path.name;
}

// Killed the moment the sale's writes are handed over: the sale and its kept writes are stored,
// nothing is queued.
class KilledAtHandOver final : public SyncRecorder
{
public:
    using SyncRecorder::SyncRecorder;

    std::optional<QString> enqueueCheckoutBatch(const QString &,
                                                const QList<SyncWriteOperation> &) override
    {
        return std::nullopt;
    }
};

// The tenant "upgrade" is these tests' own, and they take it one at a time: a till that mirrors
// before its push holds sales numbered on the device, and a sale another till pushed meanwhile
// may hold one of those numbers, which fails that pull until the push (as it should).
class UpgradedTillPeerTest : public OwnStockRowsPeerTest,
                             public ::testing::WithParamInterface<UpgradePath>
{
protected:
    UpgradedTillPeerTest()
        : OwnStockRowsPeerTest("upgrade")
    {}

    void SetUp() override
    {
        const QString server = QString::fromLocal8Bit(qgetenv("BRINDO_TEST_CLOUD_URL"));
        m_turn = std::make_unique<QLockFile>(QDir::temp().filePath(
            QStringLiteral("brindo-upgrade-tenant-%1.lock").arg(qHash(server))));
        m_turn->setStaleLockTime(0);
        ASSERT_TRUE(m_turn->tryLock(300000));
        OwnStockRowsPeerTest::SetUp();
    }

    // The files as the last version left them, in folder.
    void lastVersionFiles(const QString &folder, QList<Day> &days)
    {
        Till till(folder);
        open(till);
        workOffline(till, days[0]);
        push(till);
        const std::unique_ptr<SyncService> service = serviceOf(till, *m_owner, "owner");
        const auto count = [&](qint64 qty, const char *note) {
            StockRepository(till.stock, onlineRecorder(till, *service))
                .adjust({.itemId = m_item,
                         .qty = qty,
                         .sourceQty = qty,
                         .note = QString::fromLatin1(note)});
        };
        count(5, "Temuan");
        DatabaseConnection &main = till.main.connection();
        DatabaseConnection &sync = till.syncDb.connection();
        sync.executeScript(QStringLiteral(
            "CREATE TEMP TRIGGER lost_pair BEFORE INSERT ON id_map WHEN NEW.collection = "
            "'Stocks' BEGIN SELECT RAISE(ABORT, 'killed'); END;"));
        count(-3, "Rusak");
        sync.executeScript(QStringLiteral("DROP TRIGGER temp.lost_pair;"));
        const qint64 olderRows = main.scalar(QStringLiteral("SELECT MAX(id) FROM stocks")).toInt();
        workOffline(till, days[1]);
        (void)sell(till, offlineRecorder<KilledAtHandOver>(till));
        ASSERT_EQ(ledgerRows(till), 19);
        // None of those versions kept a list of the upkeep steps a file has run.
        main.executeScript(QStringLiteral("DROP TABLE IF EXISTS upkeep_done; "
                                          "DROP TABLE IF EXISTS upkeep_owed;"));
        switch (GetParam().last) {
        case LastVersions::KeptNoKeys:
            main.executeScript(QStringLiteral("DROP TABLE stock_sync_keys;"));
            break;
        case LastVersions::UpgradedTwice:
            main.execute(QStringLiteral("DELETE FROM stock_sync_keys WHERE stock_id <= ?"),
                         {olderRows});
            break;
        case LastVersions::DamagedStepList:
            main.executeScript(QStringLiteral("CREATE TABLE upkeep_owed (name TEXT);"));
            break;
        }
    }

    std::unique_ptr<QLockFile> m_turn;
};

TEST_P(UpgradedTillPeerTest, EveryRowStaysOneRowThroughThePushTheLossOfTheSyncFileAndTheMirror)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<Day> days(2);
    lastVersionFiles(folder.path(), days);

    // This version opens the files; the stock screen's mirror may run before the start's repair.
    auto till = std::make_unique<Till>(folder.path());
    if (GetParam().mirrorFirst)
        mirrorStocks(*till);
    push(*till);
    if (GetParam().mirrorBeforeLoss) {
        mirrorStocks(*till);
        EXPECT_EQ(ledgerRows(*till), 19);
        expectLedgerWhole({till.get()});
    }
    ASSERT_EQ(cloudLedger().size(), 19U);

    till.reset();
    const QString syncFile = QDir(folder.path()).filePath(QStringLiteral("brindo_sync.db"));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(syncFile + QLatin1String(suffix));
    till = std::make_unique<Till>(folder.path());
    mirrorStocks(*till);
    EXPECT_EQ(ledgerRows(*till), 19);
    expectLedgerWhole({till.get()});
    expectDocumentsWhole(days);
}

INSTANTIATE_TEST_SUITE_P(
    Upgrade, UpgradedTillPeerTest,
    ::testing::Values(UpgradePath{"SyncFileLostAfterThePush", false, false},
                      UpgradePath{"MirrorRightAfterTheUpgrade", true, false},
                      UpgradePath{"MirrorBeforeAndAfterThePush", true, true},
                      UpgradePath{"UpgradedTwice", false, false, LastVersions::UpgradedTwice},
                      UpgradePath{"DamagedStepList", true, false, LastVersions::DamagedStepList}),
    [](const ::testing::TestParamInfo<UpgradePath> &info) { return std::string(info.param.name); });

} // namespace
