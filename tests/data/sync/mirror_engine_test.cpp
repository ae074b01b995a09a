/*
 * Exercises the mirror engine through two fixtures: one swaps each remote source for a fake that
 * records, blocks or fails its pull, the other keeps the real sources over a scripted HTTP
 * transport. Most tests hold a running mirror at one collection, queue further requests while it
 * stands there, open the gate, and then compare the futures' outcomes and the recorded pull order.
 * That order is the main evidence for sharing, merging, priority and stopping. The full re-sync
 * tests instead look at the databases, the id map, the watermarks and the outbox before and after.
 */
#include "data/sync/mirror_engine.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/demo_service.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/schema_registry.h"
#include "data/local/seed_service.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/remote/remote_collection_source.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/unsent_writes_exception.h"
#include "support/fake_mirror_source.h"
#include "support/sync_testbed.h"

#include <QSemaphore>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What a mirror of "Stocks" copies, in mirror order: whatever a row points at comes before the row
// itself, so "Units" is first and "Stocks" last. Tests use it both as a dependency set and as the
// exact pull sequence, so the order matters as much as the names.
const QStringList StocksSet = {"Units",    "Categories",  "Customers",  "DiningTables",
                               "Products", "Items",       "StockCards", "JobStatuses",
                               "Orders",   "Productions", "Stocks"};

// The failure text of a mirror's future, "" when it succeeded; fails the test when the future
// does not finish within ten seconds.
QString outcomeOf(QFuture<void> future)
{
    // qWaitFor keeps processing events while it polls, so work posted to the test's own thread can
    // still run. A plain blocking wait would have no time limit either.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10'000)) {
        ADD_FAILURE() << "the mirror did not finish";
        return QStringLiteral("unfinished");
    }
    try {
        // The future has already finished here, so this does not block; it is called because it
        // rethrows the exception stored in the future. Only AppException is turned into text, and
        // any other type leaves the helper and fails the test.
        future.waitForFinished();
    } catch (const AppException &error) {
        return error.userText();
    }
    return {};
}

// Holds the state shared between the test thread and the thread that pulls: the recorded lists
// behind the mutex, and two semaphores that pass control back and forth. A test sets failingAt or
// calls holdAt() before the mirror starts, so the pull callback finds the value in place.
class MirrorEngineTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // Fakes of the 26 sources: each pull is recorded, may stop at the gate, and may fail.
    SyncSources fakes()
    {
        SyncSources list;
        for (const std::shared_ptr<RemoteCollectionSource> &real : sources()) {
            list.append(std::make_shared<FakeMirrorSource>(
                client, real->collection(), real->fkRefs(),
                [this](const QString &collection, const std::optional<QString> &since) {
                    {
                        // The lock covers only the recording and ends before the gate. A pull
                        // stopped there therefore does not hold the mutex, and pulls() can still
                        // be called meanwhile. Recording also comes before the failure below, so a
                        // failing collection still appears in the list.
                        const std::lock_guard lock(mutex);
                        pulled << collection;
                        // Appended together with pulled, so both lists share an index: sinces[i]
                        // is the starting time pulled[i] was asked with, and "-" means none was
                        // given and the collection was read whole.
                        sinces << since.value_or(QStringLiteral("-"));
                    }
                    if (collection == gatedAt) {
                        // Cleared so that the stop happens once. When "Units" is held and a second
                        // mirror later reads "Units" again, that pull passes straight through
                        // instead of waiting for a second release().
                        gatedAt.clear();
                        reached.release();
                        gate.acquire();
                    }
                    if (collection == failingAt)
                        throw AppException(QStringLiteral("Gagal ") + collection);
                }));
        }
        return list;
    }

    MirrorEngine &engine(bool hasJournal = false)
    {
        // Built on first use, so hasJournal counts only in the first call of a test; later calls
        // return the same engine whatever they pass. A test that needs the journal check must ask
        // with true from its first call.
        if (!m_engine) {
            m_engine = std::make_unique<MirrorEngine>(
                fakes(), mainDb, store, QStringLiteral("t1"),
                MirrorEngine::Loyalty{hasJournal, [this] { ++recoveries; }});
        }
        return *m_engine;
    }

    // Stops the next pull of collection until release(); returns once that pull is reached.
    void holdAt(const QString &collection, const std::function<void()> &start)
    {
        // Set before start() runs, otherwise the pull could go past the collection before the gate
        // is armed.
        gatedAt = collection;
        start();
        // Blocks the test thread without processing events, so the pull has to arrive on another
        // thread. ASSERT_TRUE returns from this helper only, not from the calling test. Each
        // successful hold needs one release(), or the pull stays at the gate.
        ASSERT_TRUE(reached.tryAcquire(1, 10'000)) << "never reached " << collection.toStdString();
    }
    void release() { gate.release(); }

    QStringList pulls()
    {
        // Returns a copy made under the lock, so the caller can compare it while pulls go on.
        const std::lock_guard lock(mutex);
        return pulled;
    }

    std::mutex mutex;
    QStringList pulled;
    QStringList sinces;
    QString gatedAt;
    QString failingAt;
    QSemaphore reached;
    QSemaphore gate;
    // Atomic because the engine may run the recovery callback on a thread other than the test's.
    std::atomic<int> recoveries = 0;
    // Declared last, so it is destroyed first, while the lists, semaphores and counter its
    // callbacks use still exist.
    std::unique_ptr<MirrorEngine> m_engine;
};

TEST_F(MirrorEngineTest, AMirrorTakesEveryCollectionItsRowsPointAtInMirrorOrder)
{
    // The expected sets follow mirror order, not request order: "PurchaseItems" is asked for
    // before "Customers" in the last case, yet "Customers" comes fourth and "PurchaseItems" ninth.
    // A collection that points at itself is listed once, and an unknown name adds nothing rather
    // than failing.
    const struct
    {
        const char *name;
        QStringList requested;
        QStringList set;
    } cases[] = {
        {"stock ledger", {"Stocks"}, StocksSet},
        {"orders", {"Orders"}, {"Customers", "DiningTables", "JobStatuses", "Orders"}},
        {"branch prices",
         {"BranchItemPrice"},
         {"Units", "Categories", "Products", "Items", "BranchItemPrice"}},
        {"self reference", {"Categories"}, {"Categories"}},
        {"no such collection", {"Nope"}, {}},
        {"two at once",
         {"PurchaseItems", "Customers"},
         {"Accounts", "Units", "Categories", "Customers", "Suppliers", "Products", "Items",
          "Purchase", "PurchaseItems"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine().dependencySet(c.requested), c.set);
    }
}

TEST_F(MirrorEngineTest, EachCollectionIsReadWholeAndStampedTwoMinutesBeforeItsRead)
{
    const ScopedFixedClock clock(1735787045); // 2025-01-02T03:04:05Z
    EXPECT_EQ(outcomeOf(engine().mirrorCollectionsAfterRead({"Orders"})), "");
    EXPECT_EQ(pulls(), QStringList({"Customers", "DiningTables", "JobStatuses", "Orders"}));
    EXPECT_EQ(sinces, QStringList({"-", "-", "-", "-"}));
    // 03:04:05 less two minutes is 03:02:05. A later pull asks for changes since this stamp, so
    // rows changed in the two minutes before the read are asked for again rather than missed.
    EXPECT_EQ(store.watermark("Orders"), "2025-01-02T03:02:05.000Z");
    EXPECT_EQ(store.watermark("Items"), std::nullopt);
    // An empty request still gets a future that finishes, and it finishes without error.
    EXPECT_EQ(outcomeOf(engine().mirrorCollectionsAfterRead({})), "");
}

TEST_F(MirrorEngineTest, RequestsInFlightAreSharedAndWaitingOnesMerge)
{
    // Two reads of one collection while the chain is busy: one mirror.
    holdAt("Accounts", [&] { (void)engine().mirrorCollectionsAfterRead({"Accounts"}); });
    const QFuture<void> items = engine().mirrorCollectionsAfterRead({"Items"});
    const QFuture<void> itemsAgain = engine().mirrorCollectionsAfterRead({"Items"});
    // Another request while that one waits joins it.
    const QFuture<void> orders = engine().mirrorCollectionsAfterRead({"Orders", "Orders"});
    release();
    EXPECT_EQ(outcomeOf(items), "");
    EXPECT_EQ(outcomeOf(itemsAgain), "");
    EXPECT_EQ(outcomeOf(orders), "");
    // One merged mirror follows "Accounts": the four collections "Items" needs and the four
    // "Orders" needs, interleaved in mirror order. That makes nine pulls with no repeats, even
    // though "Items" was asked for twice and "Orders" was named twice in one request.
    EXPECT_EQ(pulls(), QStringList({"Accounts", "Units", "Categories", "Customers", "DiningTables",
                                    "Products", "Items", "JobStatuses", "Orders"}));

    // A running mirror is joined by its own key, even past that collection.
    pulled.clear();
    // At "Productions" the mirror has already read "Orders" and most of the set. The same request
    // still joins it, so the eleven pulls happen once.
    holdAt("Productions", [&] { (void)engine().mirrorCollectionsAfterRead({"Stocks"}); });
    const QFuture<void> stocksAgain = engine().mirrorCollectionsAfterRead({"Stocks"});
    release();
    EXPECT_EQ(outcomeOf(stocksAgain), "");
    EXPECT_EQ(pulls(), StocksSet);
}

TEST_F(MirrorEngineTest, ACollectionAMirrorBeganAfterTheRequestIsNotReadAgain)
{
    QFuture<void> stocks;
    holdAt("Units", [&] { stocks = engine().mirrorCollectionsAfterRead({"Stocks"}); });
    // Asked while the first mirror has begun only its units: the rest of what it copies is at
    // least as new as what the read saw.
    const QFuture<void> items = engine().mirrorCollectionsAfterRead({"Items"});
    release();
    EXPECT_EQ(outcomeOf(stocks), "");
    EXPECT_EQ(outcomeOf(items), "");
    // "Units" began before the request for "Items", so its copy may be older than what that
    // request saw and is read again. "Categories", "Products" and "Items" began later and are
    // skipped: eleven pulls plus one, not eleven plus four.
    EXPECT_EQ(pulls(), StocksSet + QStringList({"Units"}));

    // A read after both is mirrored whole again.
    pulled.clear();
    // Both mirrors have ended, so nothing they copied began after this request and all four
    // collections are read.
    EXPECT_EQ(outcomeOf(engine().mirrorCollectionsAfterRead({"Items"})), "");
    EXPECT_EQ(pulls(), QStringList({"Units", "Categories", "Products", "Items"}));
}

TEST_F(MirrorEngineTest, PriorityMirrorsRunBetweenTwoCollectionsOfARunningMirror)
{
    QFuture<void> ordinary;
    holdAt("Units", [&] { ordinary = engine().mirrorCollectionsAfterRead({"Stocks"}); });
    // Queued while the ordinary mirror stands at "Units". The second, identical request must not
    // cause a second pull of "Customers".
    const QFuture<void> checkout = engine().mirrorCollectionsForCheckout({"Customers"});
    const QFuture<void> checkoutAgain = engine().mirrorCollectionsForCheckout({"Customers"});
    std::atomic<int> held = 0;
    // A priority mirror can also be a plain function under a key. Two with the same key are
    // queued, only one function runs, and both futures finish; hence held is 1 and not 2.
    const QFuture<void> savedOrder =
        engine().queuePriorityMirror("saved-order:o1", [&] { ++held; });
    const QFuture<void> savedOrderAgain =
        engine().queuePriorityMirror("saved-order:o1", [&] { ++held; });
    release();
    EXPECT_EQ(outcomeOf(checkout), "");
    EXPECT_EQ(outcomeOf(checkoutAgain), "");
    EXPECT_EQ(outcomeOf(savedOrder), "");
    EXPECT_EQ(outcomeOf(savedOrderAgain), "");
    EXPECT_EQ(outcomeOf(ordinary), "");
    EXPECT_EQ(held, 1);
    // The checkout's customers come before the ordinary mirror goes on, which then has them
    // newer than its request and does not read them again.
    QStringList expected = StocksSet;
    // Moves "Customers" from index 2 to index 1, giving "Units", "Customers", "Categories" and so
    // on. The list still has eleven entries, which shows that the ordinary mirror did not read the
    // customers a second time.
    expected.move(expected.indexOf("Customers"), 1);
    EXPECT_EQ(pulls(), expected);

    // With nothing running, a checkout mirror starts from the chain at once.
    pulled.clear();
    // A name given twice in one request is pulled once.
    EXPECT_EQ(outcomeOf(engine().mirrorCollectionsForCheckout({"Units", "Units"})), "");
    EXPECT_EQ(pulls(), QStringList({"Units"}));
}

TEST_F(MirrorEngineTest, AFailingCollectionStopsItsMirrorButNotTheChain)
{
    failingAt = "Customers";
    QFuture<void> failing;
    holdAt("Units", [&] { failing = engine().mirrorCollectionsAfterRead({"Stocks"}); });
    // Queued behind the mirror that is about to fail. "Accounts" is not in the "Stocks" set, so
    // its pull can only come from this request.
    const QFuture<void> next = engine().mirrorCollectionsAfterRead({"Accounts"});
    release();
    EXPECT_EQ(outcomeOf(failing), "Gagal Customers");
    EXPECT_EQ(outcomeOf(next), "");
    // Stamps are made collection by collection: those finished before the failure keep theirs,
    // while the failing one and those after it get none. The next pull therefore reads the latter
    // whole.
    EXPECT_TRUE(store.watermark("Units"));
    EXPECT_TRUE(store.watermark("Categories"));
    EXPECT_FALSE(store.watermark("Customers"));
    EXPECT_FALSE(store.watermark("Stocks"));
    EXPECT_TRUE(store.watermark("Accounts"));
    EXPECT_EQ(pulls(), QStringList({"Units", "Categories", "Customers", "Accounts"}));
    EXPECT_EQ(recoveries, 0); // the failed mirror held "Orders" but did not reach its end
}

TEST_F(MirrorEngineTest, AMirrorWithOrdersStartsTheLoyaltyRecovery)
{
    EXPECT_EQ(outcomeOf(engine().mirrorCollectionsAfterRead({"Items"})), "");
    EXPECT_EQ(recoveries, 0);
    EXPECT_EQ(outcomeOf(engine().mirrorCollectionsAfterRead({"Orders"})), "");
    EXPECT_EQ(recoveries, 1);
    // "Orders" is not named here but belongs to the dependency set of "Stocks", and that is enough
    // to start the recovery. Checkout mirrors start it just as ordinary ones do.
    EXPECT_EQ(outcomeOf(engine().mirrorCollectionsForCheckout({"Stocks"})), "");
    EXPECT_EQ(recoveries, 2);
}

TEST_F(MirrorEngineTest, AnUnansweredLoyaltyCheckoutStopsEveryMirror)
{
    // The row is committed locally and has no response. It goes in before the engine is first
    // asked for, and engine(true) makes the engine look at such rows.
    mainDb.connection().execute(
        "INSERT INTO loyalty_checkouts (id, subscription, actor, branch, order_id, action, "
        "request, local_committed, created_at) VALUES ('req-1', 't1', 'u1', 'b', 'o', 'checkout', "
        "'{}', 1, 1)");
    const QString pending = LoyaltyPendingException("req-1").userText();
    // The two queued forms report the refusal through their futures, while pull() throws it
    // directly. Each refuses before reading, so no pull is recorded.
    EXPECT_EQ(outcomeOf(engine(true).mirrorCollectionsAfterRead({"Units"})), pending);
    EXPECT_EQ(outcomeOf(engine(true).mirrorCollectionsForCheckout({"Units"})), pending);
    EXPECT_THROW(engine(true).pull(), LoyaltyPendingException);
    EXPECT_TRUE(pulls().isEmpty());

    // Answered by the server, it no longer stands in the way.
    mainDb.connection().execute("UPDATE loyalty_checkouts SET response = '{}'");
    EXPECT_EQ(outcomeOf(engine(true).mirrorCollectionsAfterRead({"Units"})), "");
}

TEST_F(MirrorEngineTest, APullReadsWhatChangedSinceEachWatermarkAndSkipsWhatFails)
{
    const ScopedFixedClock clock(1735787045);
    store.setWatermark("Units", "2025-01-01T00:00:00.000Z");
    failingAt = "Customers";
    engine().pull();
    // Unlike a mirror of a set, a pull goes on after a failure: all 26 collections are tried, and
    // the failing one counts because it is recorded before it throws. It gets no new watermark, so
    // its changes are not passed over next time.
    EXPECT_EQ(pulls().size(), 26);
    EXPECT_EQ(sinces[pulls().indexOf("Units")], "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(sinces[pulls().indexOf("Items")], "-");
    EXPECT_EQ(store.watermark("Units"), "2025-01-02T03:02:05.000Z");
    EXPECT_EQ(store.watermark("Customers"), std::nullopt);
    EXPECT_EQ(store.watermark("SettingPaymentMethods"), "2025-01-02T03:02:05.000Z");
}

TEST_F(MirrorEngineTest, AFullResyncReplacesTheBusinessDataButKeepsSuppliersAndBranchPrices)
{
    SeedService seed(mainDb);
    DemoService(mainDb, seed).resetAndSeedDemo();
    DatabaseConnection &db = mainDb.connection();
    db.execute("INSERT INTO suppliers (id, name) VALUES ('s-kept', 'Pemasok')");
    db.execute("INSERT INTO subscription (id, business_name) VALUES ('t1', 'Toko')");
    db.execute("INSERT INTO stock_sync_keys (stock_id, sync_key) VALUES (1, 'stock:k1')");
    prices.upsert({"bp-1", "b1", "item-1", 15000, std::nullopt, false, 0});
    store.putMapping("Customers", "c1", "cc1");
    store.setWatermark("Customers", "2025-01-01T00:00:00.000Z");
    const auto count = [&](const char *table) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    };
    ASSERT_GT(count("orders"), 0);
    ASSERT_GT(count("stocks"), 0);
    // Counted after the extra supplier is added, so the later comparison covers that row together
    // with whatever the demo data brought.
    const qint64 suppliers = count("suppliers");

    // Writes that never reached the cloud, waiting or refused: the typed refusal, nothing
    // deleted, the refused entry kept for the user to decide on.
    store.enqueue("e1", "Orders", "create", "o1", "{}", std::nullopt, 1);
    store.enqueue("e2", "Customers", "update", "c1", "{}", std::nullopt, 2);
    store.markDead("e2", "HTTP 400");
    try {
        engine().fullMirrorResync();
        FAIL() << "the re-sync ran over unsent writes";
    } catch (const UnsentWritesException &error) {
        // One entry still waiting and one marked dead both count as unsent, giving 2.
        EXPECT_EQ(error.pending(), 2);
    }
    store.markDone("e1");
    // With "e1" done only the dead entry is left, and that alone still blocks the re-sync. It has
    // to be discarded explicitly before the data may be replaced.
    EXPECT_THROW(engine().fullMirrorResync(), UnsentWritesException);
    EXPECT_GT(count("orders"), 0);
    EXPECT_EQ(store.deadCount(), 1);
    EXPECT_TRUE(pulls().isEmpty());
    store.discard("e2");

    // An unsettled loyalty checkout: the same.
    db.execute("INSERT INTO loyalty_checkouts (id, subscription, actor, branch, order_id, action, "
               "request, local_committed, state, created_at) VALUES ('req-1', 't1', 'u1', 'b', "
               "'o', 'checkout', '{}', 0, 'pending', 1)");
    // This engine was built without the journal flag, yet the re-sync still refuses. Here the open
    // state blocks it, although the checkout was never committed locally.
    EXPECT_THROW(engine().fullMirrorResync(), LoyaltyPendingException);
    EXPECT_GT(count("orders"), 0);
    db.execute("UPDATE loyalty_checkouts SET state = 'done'");

    engine().fullMirrorResync();
    // Every table but the suppliers, the tenant record, the help content, the keys the till's
    // stock rows went out with (the mirror brings each row back under its id) and the upkeep
    // steps the file has run.
    const QSet<QString> kept = {"suppliers",     "subscription",    "help_categories",
                                "help_articles", "stock_sync_keys", "upkeep_done"};
    // The fakes deliver no rows, so a table that is not kept must end up empty. The loop runs over
    // the schema, so a newly added table is expected to be cleared unless it is listed in kept.
    for (const TableInfo &table : Schema::tables()) {
        if (kept.contains(QString::fromLatin1(table.name)))
            continue;
        SCOPED_TRACE(table.name);
        EXPECT_EQ(count(table.name), 0);
    }
    EXPECT_EQ(count("suppliers"), suppliers);
    EXPECT_EQ(count("subscription"), 1);
    EXPECT_EQ(count("stock_sync_keys"), 1);
    EXPECT_EQ(prices.get("b1", "item-1")->price, 15000);
    EXPECT_EQ(store.localIdFor("Customers", "cc1"), std::nullopt);
    EXPECT_EQ(store.pendingCount() + store.deadCount(), 0);
    // Every watermark was gone, so every collection was read whole.
    EXPECT_EQ(pulls().size(), 26);
    EXPECT_EQ(sinces.count("-"), 26);
}

TEST_F(MirrorEngineTest, ASaleMadeWhileAReSyncRunsKeepsItsWrites)
{
    PendingSyncWrites pending(mainDb, store);
    ASSERT_EQ(pending.repair(), 0);
    // An offline till: a sale's writes are queued in the outbox after its commit.
    SyncRecorder recorder(store, QStringLiteral("b1"), {}, nullptr, true, false, &pending);
    DatabaseConnection &db = mainDb.connection();
    const auto sell = [&](const QString &id) {
        // The order row and its staged writes commit in one transaction, so neither can exist
        // without the other. They enter the outbox only afterwards, which leaves a moment when
        // they are staged but not yet queued.
        const QList<SyncWriteOperation> records = db.transaction([&] {
            db.execute("INSERT INTO orders (id, number, subtotal, total, status, created_at) "
                       "VALUES (?, ?, 0, 0, 'Completed', 1)",
                       {id, "SO-" + id});
            return recorder.stageCheckoutBatch(
                id, {{"Orders", "create", id, Json{{"local_id", id}}, std::nullopt},
                     {"Stocks", "create", "1", Json{{"qty", -1}}, std::nullopt}});
        });
        (void)recorder.enqueueCheckoutBatch(id, records);
    };

    // The till sells once the re-sync has replaced the local tables, before it replaces the
    // sync bookkeeping; and again after.
    engine().setAfterLocalReplace([&] { sell("o-window"); });
    engine().fullMirrorResync([&] { return int(pending.unqueued().size()); });
    sell("o-after");

    EXPECT_EQ(rowTexts(db, "SELECT id FROM orders ORDER BY id"),
              QStringList({"o-after", "o-window"}));
    EXPECT_EQ(pending.repair(), 0);
    // Each sale staged two operations, one order and one stock movement, so two entries per sale
    // means that none was lost or doubled. repair() returning 0 shows there was nothing left to
    // put back.
    EXPECT_EQ(store.pendingOfCheckout("o-window").size(), 2);
    EXPECT_EQ(store.pendingOfCheckout("o-after").size(), 2);
    EXPECT_TRUE(pending.unqueued().isEmpty());
}

// The real 26 sources over a scripted cloud that holds one customer and one account.
class FullResyncTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // The engine member is initialised before this body runs, so it is built before the demo data
    // and the handler exist; requests are answered from here on. The old mapping "cc1" to "c1" and
    // the old watermark are planted to show whether a re-sync kept or replaced them.
    FullResyncTest()
    {
        SeedService seed(mainDb);
        DemoService(mainDb, seed).resetAndSeedDemo();
        mainDb.connection().execute("INSERT INTO suppliers (id, name) VALUES ('s-kept', 'P')");
        prices.upsert({"bp-1", "b1", "item-1", 15000, std::nullopt, false, 0});
        store.putMapping("Customers", "c1", "cc1");
        store.setWatermark("Customers", "2025-01-01T00:00:00.000Z");
        transport.setHandler([this](const HttpRequest &request) { return answer(request); });
    }

    HttpResponse answer(const HttpRequest &request)
    {
        // failing is empty unless a test sets it, and calling an empty std::function would throw,
        // hence the check before the call.
        if (failing && failing(request))
            throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("putus"));
        if (request.path.startsWith("/flows/trigger/"))
            return jsonResponse(200, {{"ok", true}, {"data", {{"total", 0}}}});
        Json rows = Json::array();
        if (request.path == "/items/Customers")
            rows.push_back({{"id", "cc9"}, {"local_id", "c-new"}, {"name", "Budi"}});
        if (request.path == "/items/Accounts")
            rows.push_back({{"id", "ca9"}, {"local_id", "a-new"}, {"name", "Kas"}});
        return jsonResponse(200, {{"data", rows}});
    }

    // Every table the re-sync may touch, with its row count.
    QList<std::pair<QString, int>> snapshot()
    {
        QList<std::pair<QString, int>> counts;
        DatabaseConnection &db = mainDb.connection();
        // Reads the table names from SQLite itself, so a new table is covered without a change
        // here, and the fixed order makes two snapshots comparable. Only row counts are compared:
        // a changed value inside a row would not show, so the mapping and watermarks are checked
        // separately.
        for (const ResultRow &row :
             db.select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            const QString table = row.at(0).toText();
            counts.append(
                {table,
                 int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt())});
        }
        return counts;
    }

    std::function<bool(const HttpRequest &)> failing;
    MirrorEngine engine{sources(), mainDb, store, QStringLiteral("t1"), {}};
};

TEST_F(FullResyncTest, AReSyncThatCannotReadEveryCollectionKeepsEveryLocalRow)
{
    const QList<std::pair<QString, int>> before = snapshot();
    ASSERT_GT(mainDb.connection().scalar("SELECT COUNT(*) FROM items").toInt(), 0);
    const struct
    {
        const char *name;
        std::function<bool(const HttpRequest &)> failing;
        int reads;
    } cases[] = {
        {"every request failing", [](const HttpRequest &) { return true; }, 1},
        {"the fifth collection failing",
         [](const HttpRequest &request) { return request.path == "/items/Suppliers"; }, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        failing = c.failing;
        // The transport keeps its requests across cases, so only the difference belongs to this
        // one.
        const qsizetype sent = transport.requests().size();
        EXPECT_THROW(engine.fullMirrorResync(), HttpException);
        // Reading stopped at the failure; nothing was written on either side.
        EXPECT_EQ(transport.requests().size() - sent, c.reads);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(store.localIdFor("Customers", "cc1"), QStringLiteral("c1"));
        EXPECT_EQ(store.watermark("Customers"), QStringLiteral("2025-01-01T00:00:00.000Z"));
        // In the second case "Accounts" was read successfully and still has no stamp: nothing is
        // recorded until every collection has been read.
        EXPECT_EQ(store.watermark("Accounts"), std::nullopt);
    }
}

TEST_F(FullResyncTest, AReSyncThatReadsEverythingReplacesTheBusinessData)
{
    const ScopedFixedClock clock(1735787045);
    const int suppliers = mainDb.connection().scalar("SELECT COUNT(*) FROM suppliers").toInt();
    engine.fullMirrorResync();
    DatabaseConnection &db = mainDb.connection();
    // group_concat joins all ids, so an exact match also proves that no demo customer is left
    // beside the new one. The row takes its id from the cloud's local_id, not from "cc9".
    EXPECT_EQ(db.scalar("SELECT group_concat(id) FROM customers").toText(), "c-new");
    EXPECT_EQ(db.scalar("SELECT group_concat(id) FROM accounts").toText(), "a-new");
    // The scripted cloud returns no orders or items, so the demo rows must be gone and nothing
    // takes their place.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM orders").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM items").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM suppliers").toInt(), suppliers);
    EXPECT_EQ(prices.get("b1", "item-1")->price, 15000);
    // The id map and the watermarks start again from what was read.
    EXPECT_EQ(store.localIdFor("Customers", "cc1"), std::nullopt);
    EXPECT_EQ(store.localIdFor("Customers", "cc9"), QStringLiteral("c-new"));
    EXPECT_EQ(store.watermark("Customers"), QStringLiteral("2025-01-02T03:02:05.000Z"));
    // Stamped although the cloud returned no rows for it: a successful empty read counts as a
    // read.
    EXPECT_EQ(store.watermark("SettingPaymentMethods"), QStringLiteral("2025-01-02T03:02:05.000Z"));
}

TEST_F(MirrorEngineTest, ClosingTheEngineFailsWhatWaitsAndStopsWhatRuns)
{
    QFuture<void> running;
    holdAt("Units", [&] { running = engine().mirrorCollectionsAfterRead({"Stocks"}); });
    const QFuture<void> waiting = engine().mirrorCollectionsAfterRead({"Accounts"});
    const QFuture<void> checkout = engine().mirrorCollectionsForCheckout({"Customers"});
    // Closing runs on its own thread because it may have to wait for the pull at the gate, which
    // only the test thread opens. engine() must not be called from here on, as it reads the
    // pointer being reset.
    std::thread closing([this] { m_engine.reset(); });
    // Both waiting requests must fail while the gate is still shut, so they do not depend on the
    // running pull coming to an end.
    EXPECT_EQ(outcomeOf(waiting), "Sinkronisasi dihentikan.");
    EXPECT_EQ(outcomeOf(checkout), "Sinkronisasi dihentikan.");
    release();
    closing.join();
    EXPECT_EQ(outcomeOf(running), "Sinkronisasi dihentikan.");
    // The pull already under way is allowed to finish, but the other ten collections of the set
    // are never begun.
    EXPECT_EQ(pulls(), QStringList({"Units"}));
}

} // namespace
