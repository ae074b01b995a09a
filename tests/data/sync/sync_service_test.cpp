/*
 * Runs the sync service against scripted clouds and local databases, from single writes to outbox
 * drains and mirrors. Direct writes, the drain and the loyalty recovery share one job queue, and
 * entering it from inside a job throws logic_error, so code already in a job must use the unqueued
 * steps. The source list fixes the order and the foreign keys of the collections. The last tests
 * put tills over a cloud that hands out order numbers: its number replaces the local one in the
 * order and its stock note, and another local sale holding that number has to move.
 */
#include "data/sync/sync_service.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/daos/order_dao.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/remote/remote_collection_source.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_keys.h"
#include "support/fake_mirror_source.h"
#include "support/sync_testbed.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

namespace {

const QString OrderId = QStringLiteral("5b0c8a9e-1d2e-4f3a-8b4c-5d6e7f8a9b0c");
const QString BranchId = QStringLiteral("0d5f3c1a-2b4e-4c6d-8e9f-a0b1c2d3e4f5");

class SyncSourceListTest : public ::testing::Test, protected SyncTestbed
{
};

// The list is compared in full and in order, so a new collection must be added here at a place
// below the parents it refers to.
TEST_F(SyncSourceListTest, TwentySixCollectionsWithEveryParentAboveItsChildren)
{
    const SyncSources list = sources();
    QStringList names;
    for (const std::shared_ptr<RemoteCollectionSource> &source : list)
        names << source->collection();
    EXPECT_EQ(names, QStringList({"Accounts",
                                  "Units",
                                  "Categories",
                                  "Customers",
                                  "Suppliers",
                                  "DiningTables",
                                  "Products",
                                  "ProductUnitConversions",
                                  "Items",
                                  "BranchItemPrice",
                                  "ProductionRecipes",
                                  "ProductionRecipeItems",
                                  "StockCards",
                                  "JobStatuses",
                                  "Orders",
                                  "JobStatusLogs",
                                  "OrderAttachments",
                                  "Productions",
                                  "ProductionMaterials",
                                  "Stocks",
                                  "OrderItems",
                                  "Purchase",
                                  "PurchaseItems",
                                  "AccountStatements",
                                  "SettingGeneral",
                                  "SettingPaymentMethods"}));

    QSet<QString> above;
    for (const std::shared_ptr<RemoteCollectionSource> &source : list) {
        // Each foreign key must point to a collection already passed or to the source's own.
        // Stocks, for example, refers to Items, StockCards, Units, Orders and Productions, which
        // come earlier in the list. A child placed higher would be handled before the rows it
        // refers to.
        for (const ForeignKeyRef &ref : source->fkRefs()) {
            const bool selfReference = ref.collection == source->collection();
            EXPECT_TRUE(above.contains(ref.collection) || selfReference)
                << source->collection().toStdString() << "." << ref.field.toStdString();
        }
        // Added after the check, so that a reference to the same collection has to be allowed by
        // name and does not slip through as a parent above.
        above.insert(source->collection());
    }
    const ForeignKeyTable table = foreignKeyTableOf(list);
    EXPECT_EQ(table.value("Stocks"), QList<ForeignKeyRef>({{"item", "Items"},
                                                           {"stock_card", "StockCards"},
                                                           {"unit", "Units"},
                                                           {"orders", "Orders"},
                                                           {"production", "Productions"}}));
    EXPECT_TRUE(table.value("Customers").isEmpty());
    // A collection without references has an entry too, with an empty list. The check on Customers
    // alone would not show that, because value() also gives an empty list for a missing name.
    EXPECT_EQ(table.size(), 26);

    // A later source of the same collection replaces an earlier one.
    const ForeignKeyTable replaced =
        foreignKeyTableOf({std::make_shared<FakeMirrorSource>(
                               client, "Items", QList<ForeignKeyRef>{{"product", "Products"}}),
                           std::make_shared<FakeMirrorSource>(
                               client, "Items", QList<ForeignKeyRef>{{"unit", "Units"}})});
    // The lists are not merged: the reference to Products from the first source is gone.
    EXPECT_EQ(replaced.value("Items"), QList<ForeignKeyRef>({{"unit", "Units"}}));
}

class SyncServiceTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // Declared ahead of the service, whose callback appends to it, so it exists before the service
    // and is destroyed after it.
    QStringList dead;
    SyncService service{
        store,        client,
        mainDb,       sources(),
        {"t1", "u1"}, [this](const SyncOutboxData &entry, const QString &) {
                            dead << entry.id; }};
};

TEST_F(SyncServiceTest, AnOrderCreateSendsItsCheckoutFromInsideItsOwnJob)
{
    // The order must exist locally beforehand, because the number in the cloud's answer is written
    // back to this row.
    mainDb.connection().execute(
        QStringLiteral("INSERT INTO orders (id, number, subtotal, total) VALUES (?, ?, 0, 0)"),
        {OrderId, QStringLiteral("SO-250617001")});
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(200, {{"data",
                                   {{"order_number", "SO-250617007"},
                                    {"mappings",
                                     {{{"collection", "Orders"},
                                       {"local_pk", "5b0c8a9e-1d2e-4f3a-8b4c-5d6e7f8a9b0c"},
                                       {"cloud_id", "co-1"}}}}}}});
    });

    EXPECT_EQ(service.tenantId(), QStringLiteral("t1"));
    EXPECT_EQ(service.actorId(), QStringLiteral("u1"));
    // A create of an order is not sent to the items path. It becomes a checkout of one operation
    // with the order's id as the checkout id.
    EXPECT_TRUE(service.writeDirect(BranchId, "Orders", OrderId, "create",
                                    {{"number", "SO-250617001"}, {"status", "Completed"}}));

    ASSERT_EQ(transport.requests().size(), 1);
    EXPECT_EQ(transport.requests()[0].path, QStringLiteral("/brindo-checkout/complete"));
    const Json body = requestJson(transport.requests()[0]);
    EXPECT_EQ(body["checkout_id"], Json(OrderId));
    ASSERT_EQ(body["operations"].size(), 1U);
    EXPECT_EQ(body["operations"][0],
              Json({{"collection", "Orders"},
                    {"op", "create"},
                    {"local_pk", OrderId},
                    {"branch", BranchId},
                    {"payload", {{"number", "SO-250617001"}, {"status", "Completed"}}}}));
    // The local number ended in 001 and the cloud's in 007: the cloud's wins.
    EXPECT_EQ(OrderDao(mainDb).getOrder(OrderId)->number, QStringLiteral("SO-250617007"));
    EXPECT_EQ(store.cloudIdFor("Orders", OrderId), QStringLiteral("co-1"));

    // Queueing from inside a job is refused; the unqueued steps are what a job uses.
    EXPECT_THROW(service.runJob([&] {
        // The job would wait for a turn that cannot come until it has ended itself, so the service
        // throws instead of locking up.
        return service.writeDirect(BranchId, "Orders", OrderId, "create", Json::object());
    }),
                 std::logic_error);
    // The unqueued step runs in the turn the job already has, and its answer comes back out
    // through runJob.
    EXPECT_EQ(service.runJob([&] { return service.writeCheckoutBatchUnlocked(OrderId, {}); }),
              QStringLiteral("SO-250617007"));
}

TEST_F(SyncServiceTest, TheOutboxDrainSendsEachEntryThroughTheSingleWriteAsAJob)
{
    transport.setHandler([](const HttpRequest &request) {
        // The supplier path answers 422 to reads and writes alike, so e3 fails whichever request
        // comes first.
        if (request.path == QLatin1String("/items/Suppliers"))
            return jsonResponse(422, {{"errors", Json::array()}});
        if (request.method == "GET")
            return jsonResponse(request.path.count('/') == 2 ? 200 : 403,
                                {{"data", Json::array()}});
        return jsonResponse(200, {{"data", {{"id", "cloud-1"}}}});
    });
    // One entry for each outcome: e1 can be sent, e2 refers to an order the cloud does not have,
    // and e3 is refused for good.
    store.enqueue("e1", "Stocks", "create", "41", R"({"qty":1})", BranchId, 1);
    store.enqueue("e2", "OrderItems", "create", "l1", R"({"orders":"o-9"})", BranchId, 2);
    store.enqueue("e3", "Suppliers", "create", "s1", R"({"name":"Toko"})", std::nullopt, 3);

    // The drain takes its turn on the write-job queue.
    EXPECT_THROW(service.runJob([&] { service.outboxPusher().push(); }), std::logic_error);
    // The refused drain must not have touched anything: all three entries are still waiting for
    // the real push below.
    EXPECT_EQ(store.pendingCount(), 3);

    service.outboxPusher().push();

    const QList<SyncOutboxData> rows = outbox();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].status, QStringLiteral("done"));
    // A stock row queued without a key of its own goes with one named after its entry.
    EXPECT_EQ(requestJson(transport.requestsTo("/items/Stocks").last()),
              Json({{"qty", 1}, {"local_id", "stock:e1"}, {"branch", BranchId}}));
    // The key is kept beside the row as it went out.
    EXPECT_EQ(StockSyncKeys(mainDb.connection()).keyOf(41), QStringLiteral("stock:e1"));
    EXPECT_EQ(rows[1].status, QStringLiteral("pending")); // its order is not in the cloud yet
    // A refusal with 422 would come back the same on each try, so the entry is given up. A missing
    // parent may still arrive, so e2 above stays pending.
    EXPECT_EQ(rows[2].status, QStringLiteral("dead"));
    // Only the entry that was given up is reported, not the one still waiting.
    EXPECT_EQ(dead, QStringList({"e3"}));
}

TEST_F(SyncServiceTest, ASaleSentFromTheOutboxKeepsTheKeysOfTheStockRowsTheCloudWrote)
{
    // The sale's stock row 41 is written; row 42 is not answered for and goes on its own later.
    transport.setHandler([](const HttpRequest &request) {
        // Anything but the checkout answers 500, so row 42, when it is tried on its own, fails as
        // well and gets no key kept from that route.
        if (request.path != QLatin1String("/brindo-checkout/complete"))
            return jsonResponse(500, {{"errors", Json::array()}});
        return jsonResponse(
            200, {{"data",
                   {{"order_number", "SO-250617001"},
                    {"mappings",
                     {{{"collection", "Orders"}, {"local_pk", OrderId}, {"cloud_id", "co-1"}},
                      {{"collection", "Stocks"}, {"local_pk", "41"}, {"cloud_id", "cs-41"}}}}}}});
    });
    const QString key = SyncKeys::saleStockKey(OrderId, QStringLiteral("41"));
    // The last argument marks the entry as part of the checkout. The three entries share it, which
    // makes the drain send them as one sale.
    store.enqueue("e1", "Orders", "create", OrderId, R"({"status":"Completed"})", BranchId, 1,
                  OrderId);
    store.enqueue("e2", "Stocks", "create", "41",
                  QString::fromStdString(Json({{"local_id", key}, {"qty", -1}}).dump()), BranchId,
                  1, OrderId);
    store.enqueue(
        "e3", "Stocks", "create", "42",
        QString::fromStdString(Json({{"local_id", SyncKeys::saleStockKey(OrderId, "42")}}).dump()),
        BranchId, 1, OrderId);

    service.outboxPusher().push();

    const StockSyncKeys kept(mainDb.connection());
    // The mapping for row 41 in the answer is the proof that the cloud wrote it, so its key is
    // kept. Row 42 carried a key as well, but without a mapping nothing is kept for it.
    EXPECT_EQ(kept.keyOf(41), key);
    EXPECT_EQ(kept.keyOf(42), std::nullopt);
}

TEST_F(SyncServiceTest, MirrorsReadTheCloudThroughTheSourcesOfTheService)
{
    transport.setHandler([](const HttpRequest &request) {
        if (request.path == QLatin1String("/items/Customers"))
            return jsonResponse(
                200, {{"data", {{{"id", "c1"}, {"local_id", "budi"}, {"name", "Budi"}}}}});
        return jsonResponse(200, {{"data", Json::array()}});
    });
    // Mirrors run in the background and hand back a future, so the test has to wait before it
    // reads the local table.
    service.mirrorAfterRead("Customers").waitForFinished();
    // The local row goes by the cloud row's local_id, budi, and not by its cloud id c1.
    EXPECT_EQ(rowTexts(mainDb.connection(), "SELECT id, name FROM customers"),
              QStringList({"budi Budi"}));
    EXPECT_TRUE(store.watermark("Customers"));

    // A held order waits for an unanswered loyalty checkout of this tenant, asking nothing.
    mainDb.connection().execute(
        "INSERT INTO loyalty_checkouts (id, subscription, actor, branch, order_id, action, "
        "request, local_committed, created_at) VALUES ('req-1', 't1', 'u1', 'b', 'o', 'checkout', "
        "'{}', 1, 1)");
    // Counted beforehand, because the mirror of Customers above has already sent requests through
    // this transport.
    const qsizetype asked = transport.requests().size();
    // Waiting on the future rethrows the exception from the background work in this thread, which
    // is how EXPECT_THROW gets to see it.
    EXPECT_THROW(service.mirrorSavedOrder(OrderId).waitForFinished(), LoyaltyPendingException);
    EXPECT_EQ(transport.requests().size(), asked);
}

TEST_F(SyncServiceTest, AfterTheMigrationEveryWatermarkSaysTwoMinutesAgo)
{
    // The fixed time is 2025-01-02T03:04:05Z. Two minutes less gives the 03:02:05 expected below.
    const ScopedFixedClock clock(1735787045);
    service.markSyncedWithoutPull();
    const QList<ResultRow> states =
        syncDb.connection().select("SELECT collection, last_pulled_at FROM sync_state");
    // One state for each of the 26 sources, though nothing was pulled: a collection left out would
    // still count as never synced.
    EXPECT_EQ(states.size(), 26);
    for (const ResultRow &state : states)
        EXPECT_EQ(state.at(1).toText(), "2025-01-02T03:02:05.000Z")
            << state.at(0).toText().toStdString();
}

TEST_F(SyncServiceTest, TheLoyaltyRecoveryTakesItsTurnOnTheWriteQueue)
{
    // Outside a job the recovery gets its turn and returns. The same call from inside a job is
    // refused, like the direct write and the drain.
    service.recoverLoyalty();
    EXPECT_THROW(service.runJob([&] { service.recoverLoyalty(); }), std::logic_error);
}

} // namespace

namespace {

// The cloud's checkout endpoint: every sale of any till takes the next number of the day, in the
// order the sales arrive; a checkout sent again gets the number it got the first time.
struct NumberingCloud
{
    HttpResponse answer(const HttpRequest &request)
    {
        if (request.path != QLatin1String("/brindo-checkout/complete"))
            return jsonResponse(404, {{"errors", Json::array()}});
        const QString id = requestJson(request)["checkout_id"].get<QString>();
        // Held over both the look-up and the insert, so two requests cannot work out the same next
        // number from the size of the map.
        const std::lock_guard lock(mutex);
        // The number comes from how many checkouts are known: the first id gets 001, the second
        // 002. An id seen before skips this and keeps its number.
        if (!numbers.contains(id))
            numbers.insert(
                id, QStringLiteral("SO-251215%1").arg(numbers.size() + 1, 3, 10, QLatin1Char('0')));
        return jsonResponse(
            200,
            {{"data",
              {{"order_number", numbers.value(id)},
               {"mappings",
                {{{"collection", "Orders"}, {"local_pk", id}, {"cloud_id", "cloud-" + id}}}}}}});
    }

    std::mutex mutex;
    QMap<QString, QString> numbers;
};

// One till: its own databases and sync service over the shared cloud; its sales are made
// offline, each with a stock row that names it and its order create waiting in the outbox.
struct Till : SyncTestbed
{
    // The handler keeps a reference to the cloud, so the cloud has to be declared before the tills
    // and outlive them.
    explicit Till(NumberingCloud &cloud)
    {
        transport.setHandler(
            [&cloud](const HttpRequest &request) { return cloud.answer(request); });
    }

    // Writes three things that must agree: the order, a stock row whose note ends in the order's
    // number, and the outbox entry of the order. The stock row is not queued itself; it is there
    // to show whether a change of number reaches the note.
    void sellOffline(const QString &id, const QString &number, qint64 at)
    {
        mainDb.connection().execute(
            "INSERT INTO orders (id, number, subtotal, total, status, created_at)"
            " VALUES (?, ?, 1000, 1000, 'Completed', ?)",
            {id, number, at});
        mainDb.connection().execute("INSERT INTO stocks (item, type, qty, stock, note, created_at,"
                                    " orders) VALUES ('kopi', 'Out', -1, 0, ?, ?, ?)",
                                    {QStringLiteral("Penjualan ") + number, at, id});
        // The time of the sale is also that of the entry, and the tests give rising times so that
        // the sales are sent in the order they were made.
        store.enqueue("e-" + id, "Orders", "create", id,
                      QString::fromStdString(Json({{"local_id", id}, {"number", number}}).dump()),
                      BranchId, at);
    }

    // Each sale's number and the note of its stock row.
    QStringList sales()
    {
        // Gives one text per sale, the id, number and note with spaces between. A number changed
        // in the order but not in the note would show up as two different numbers in one line.
        return rowTexts(mainDb.connection(), "SELECT o.id, o.number, s.note FROM orders o"
                                             " JOIN stocks s ON s.orders = o.id ORDER BY o.id");
    }

    SyncService service{store, client, mainDb, sources(), {"t1", "u1"}};
};

} // namespace

TEST(TwoTillsTest, ANumberTheCloudGivesMovesTheUnsentSaleThatHeldItLocally)
{
    const QString a1 = QStringLiteral("a1000000-0000-4000-8000-000000000001");
    const QString a2 = QStringLiteral("a1000000-0000-4000-8000-000000000002");
    const QString a3 = QStringLiteral("a1000000-0000-4000-8000-000000000003");
    NumberingCloud cloud;
    Till tillA(cloud);
    Till tillB(cloud);
    // Both tills sold offline the same day; B sends first and takes 001 and 002.
    tillB.sellOffline(QStringLiteral("b1000000-0000-4000-8000-000000000001"), "SO-251215001", 1);
    tillB.sellOffline(QStringLiteral("b1000000-0000-4000-8000-000000000002"), "SO-251215002", 2);
    // These numbers are only local guesses. Till A cannot know that B has the same 001 and 002 for
    // other sales.
    tillA.sellOffline(a1, "SO-251215001", 1);
    tillA.sellOffline(a2, "SO-251215002", 2);
    tillA.sellOffline(a3, "SO-251215003", 3);
    tillB.service.outboxPusher().push();
    // If B had not sent both, the cloud would count differently and the numbers expected of A
    // below would make no sense.
    ASSERT_EQ(tillB.store.pendingCount(), 0);

    // A's first sale comes back as 003, which A's third sale, not sent yet, holds: that one
    // steps aside to a free number, and so again when the second sale comes back as 004.
    tillA.service.outboxPusher().push();

    for (const SyncOutboxData &entry : tillA.outbox()) {
        SCOPED_TRACE(entry.localPk.toStdString());
        EXPECT_EQ(entry.status, QStringLiteral("done"));
        // A clash of numbers is settled while sending and leaves no error on the entry.
        EXPECT_EQ(entry.lastError, std::nullopt);
    }
    // The cloud counts ids in the order they arrive: B's two sales are 001 and 002, so a1, a2 and
    // a3 become 003, 004 and 005. The notes of the stock rows have moved along with the orders.
    EXPECT_EQ(tillA.sales(), QStringList({a1 + " SO-251215003 Penjualan SO-251215003",
                                          a2 + " SO-251215004 Penjualan SO-251215004",
                                          a3 + " SO-251215005 Penjualan SO-251215005"}));
    // The number a3 ended on is the cloud's own and not a free one it was given locally while
    // stepping aside.
    EXPECT_EQ(cloud.numbers.value(a3), QStringLiteral("SO-251215005"));
}

// A sale sent straight to the cloud whose number the till failed to take (killed, or the step
// failed) while three sales sold offline wait: the number is owed and taken at the next push,
// where the sale of this till holding it steps aside. With the owed number lost too, the push
// still sends every sale: a sent sale holding a number the cloud gives another steps aside.
TEST(TwoTillsTest, ANumberTheTillFailedToTakeIsTakenAtTheNextPushAndStaleNumbersStepAside)
{
    const QString a1 = QStringLiteral("a1000000-0000-4000-8000-000000000001");
    const QString a2 = QStringLiteral("a1000000-0000-4000-8000-000000000002");
    const QString a3 = QStringLiteral("a1000000-0000-4000-8000-000000000003");
    const QString a4 = QStringLiteral("a1000000-0000-4000-8000-000000000004");
    // Each round starts with a new cloud and a new till, so the numbers begin at 001 again.
    for (const bool owedLost : {false, true}) {
        SCOPED_TRACE(owedLost ? "owed number lost" : "owed number kept");
        NumberingCloud cloud;
        Till till(cloud);
        till.sellOffline(a1, "SO-251215001", 1);
        till.sellOffline(a2, "SO-251215002", 2);
        till.sellOffline(a3, "SO-251215003", 3);
        // The fourth sale goes straight to the cloud, which numbers it 001; the step that
        // would give it that number fails.
        DatabaseConnection &main = till.mainDb.connection();
        // Put in without an outbox entry, because this sale is sent directly. Its local number 004
        // matters later, when the cloud gives 004 to a3.
        main.execute("INSERT INTO orders (id, number, subtotal, total, status, created_at)"
                     " VALUES (?, 'SO-251215004', 1000, 1000, 'Completed', 4)",
                     {a4});
        main.execute("INSERT INTO stocks (item, type, qty, stock, note, created_at, orders)"
                     " VALUES ('kopi', 'Out', -1, 0, 'Penjualan SO-251215004', 4, ?)",
                     {a4});
        // Blocks any change of an order's number on this connection. Temporary triggers belong to
        // one connection, so the trigger must be made on the one the service writes through.
        main.executeScript("CREATE TEMP TRIGGER killed BEFORE UPDATE OF number ON orders "
                           "BEGIN SELECT RAISE(ABORT, 'killed'); END;");
        // The caller still gets the cloud's number although the local step failed: the sale is in
        // the cloud, and reporting a failure would invite a second send.
        EXPECT_EQ(till.service.writeCheckoutBatch(
                      a4, {{"Orders", "create", a4, Json{{"local_id", a4}}, BranchId}}),
                  QStringLiteral("SO-251215001"));
        main.executeScript("DROP TRIGGER temp.killed;");
        // The number that could not be written is put aside in the sync database, which the
        // trigger on the main database does not touch.
        EXPECT_EQ(till.store.owedOrderNumbers().size(), 1);
        if (owedLost)
            till.syncDb.connection().execute("DELETE FROM order_numbers_owed");

        till.service.outboxPusher().push();

        for (const SyncOutboxData &entry : till.outbox()) {
            SCOPED_TRACE(entry.localPk.toStdString());
            EXPECT_EQ(entry.status, QStringLiteral("done"));
        }
        // Holds in both rounds: in the first the push took the owed number and cleared it, in the
        // second there was none left.
        EXPECT_TRUE(till.store.owedOrderNumbers().isEmpty());
        const QStringList sales = till.sales();
        ASSERT_EQ(sales.size(), 4);
        // The cloud had given 001 to a4, so a1, a2 and a3 get 002, 003 and 004. With the owed
        // number kept, a4 takes 001 and a1, which held it, steps aside. With it lost, a4 still
        // holds 004 when a3 is given that number, so a4 steps aside. The last check covers both
        // rounds at once: a4 must have 001 in the first and must not have it in the second.
        EXPECT_EQ(sales.mid(0, 3), QStringList({a1 + " SO-251215002 Penjualan SO-251215002",
                                                a2 + " SO-251215003 Penjualan SO-251215003",
                                                a3 + " SO-251215004 Penjualan SO-251215004"}));
        // Lost, the number waits for the mirror of the sale's cloud row.
        EXPECT_EQ(sales.at(3) == a4 + " SO-251215001 Penjualan SO-251215001", !owedLost)
            << sales.at(3).toStdString();
    }
}
