/*
 * Exercises the recorder between a local change and the cloud: a write is either sent at once
 * through the sync service or put in the outbox for a later push. Tests pick the route with the
 * cloudDirect and online flags and with what a scripted cloud answers. Two signals tell the routes
 * apart, localWrite for queued work and collectionChanged for work the cloud took. A refused table
 * claim on an order is thrown to the caller instead of queued. Batches are queued whole or not at
 * all, and stock rows get their keys before they leave.
 */
#include "data/sync/sync_recorder.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_service.h"
#include "support/fake_sync_recorder.h"
#include "support/sync_testbed.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr qint64 Now = 1'750'130'000;
const QString OrderId = QStringLiteral("5b0c8a9e-1d2e-4f3a-8b4c-5d6e7f8a9b0c");
const QString BranchId = QStringLiteral("0d5f3c1a-2b4e-4c6d-8e9f-a0b1c2d3e4f5");
const QString RecorderBranch = QStringLiteral("cabang-rekam");

// The recorder looks at the status together with the code under errors, so both can be varied here
// to build answers that look alike but must not count as a conflict.
HttpResponse tableClaimed(int status = 409, const char *code = "RECORD_NOT_UNIQUE")
{
    return jsonResponse(status,
                        {{"errors", {{{"message", "x"}, {"extensions", {{"code", code}}}}}}});
}

// Throws rather than returns. The HttpResponse return type lets it stand wherever a scripted
// answer is expected, and the exception then surfaces as if the request itself had failed.
HttpResponse noConnection()
{
    throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("putus"));
}

// A cloud that holds nothing: look-ups find no row, creates succeed, and the checkout endpoint
// and the items of one collection answer as told.
struct EmptyCloud
{
    HttpResponse answer(const HttpRequest &request)
    {
        if (request.path == QLatin1String("/brindo-checkout/complete"))
            return checkout();
        // Refusals leave GET alone, so a look-up still finds no row and the write gets as far as
        // being refused.
        if (request.method != "GET"
            && request.path.startsWith(QLatin1String("/items/") + refusedCollection))
            return refusal();
        // Two slashes mean a whole collection, as in /items/Orders, which answers with an empty
        // list. A longer path such as /items/Orders/x asks for one row and gets 403.
        if (request.method == "GET")
            return jsonResponse(request.path.count('/') == 2 ? 200 : 403,
                                {{"data", Json::array()}});
        return jsonResponse(200, {{"data", {{"id", "cloud-1"}}}});
    }

    // The mappings list is empty but present, and that is enough for a sale to count as sent. An
    // answer without the field makes the recorder queue the sale instead.
    std::function<HttpResponse()> checkout = [] {
        return jsonResponse(
            200, {{"data", {{"order_number", "SO-250617004"}, {"mappings", Json::array()}}}});
    };
    // No collection used here starts with a hyphen, so nothing is refused until a test puts a name
    // in.
    QString refusedCollection = QStringLiteral("-");
    std::function<HttpResponse()> refusal = [] { return tableClaimed(); };
};

class SyncRecorderTest : public ::testing::Test, protected SyncTestbed
{
protected:
    SyncRecorderTest()
    {
        // The handler reads cloud at each request, so a test can change the answers between writes
        // without installing a new handler.
        transport.setHandler([this](const HttpRequest &request) { return cloud.answer(request); });
    }

    // A recorder over the real service, with the flags of the moment.
    [[nodiscard]] std::unique_ptr<SyncRecorder> recorder(bool cloudDirect, bool online,
                                                         bool withService = true)
    {
        // The callbacks write into the fixture, so counts add up across the several recorders a
        // test may build. A test that loops has to reset them or keep a running total.
        SyncRecorder::Signals signalsOut;
        signalsOut.localWrite = [this] { ++localWrites; };
        signalsOut.collectionChanged = [this](const QString &collection) {
            // Noted before the throw, so a test can see that the signal was raised even when it
            // fails.
            changed << collection;
            if (collectionSignalThrows)
                throw AppException(QStringLiteral("layar sudah tutup"));
        };
        // A null service leaves the recorder no way to send, so its writes are queued even when it
        // is direct and online.
        return std::make_unique<SyncRecorder>(store, RecorderBranch, std::move(signalsOut),
                                              withService ? &service : nullptr, cloudDirect,
                                              online);
    }

    [[nodiscard]] QList<SyncOutboxData> pending()
    {
        QList<SyncOutboxData> rows = outbox();
        rows.removeIf([](const SyncOutboxData &row) { return row.status != "pending"; });
        return rows;
    }

    // The order names its own branch while the other rows leave it to the recorder, and the two
    // stock rows have no local_id, so the recorder has to add one. Tests rely on the positions:
    // the stock rows are at 2 and 3.
    const QList<SyncWriteOperation> sale = {
        {"Orders", "create", OrderId, {{"local_id", OrderId}, {"total", 15000}}, BranchId},
        {"OrderItems", "create", "line-1", {{"orders", OrderId}, {"qty", 1}}, std::nullopt},
        {"Stocks", "create", "41", {{"item", "i1"}, {"qty", -1}}, std::nullopt},
        {"Stocks", "create", "42", {{"item", "i2"}, {"qty", -2}}, std::nullopt},
    };

    // Holds the time still, which is what lets createdAt be compared for equality with Now.
    ScopedFixedClock clock{Now};
    EmptyCloud cloud;
    // Shares its store with the recorders, so a mapping the service saves after a write is visible
    // to the tests through cloudIdFor.
    SyncService service{store, client, mainDb, sources(), {"t1", "u1"}};
    int localWrites = 0;
    QStringList changed;
    bool collectionSignalThrows = false;
};

} // namespace

TEST_F(SyncRecorderTest, OfflineAWriteWaitsInTheOutboxAndOnlyTheLocalWriteSignalMoves)
{
    recorder(true, false)
        ->enqueue("Customers", "c1", "create", std::nullopt,
                  {{"name", "Budi"}, {"local_id", "c1"}});

    const QList<SyncOutboxData> rows = outbox();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].collection, QStringLiteral("Customers"));
    EXPECT_EQ(rows[0].op, QStringLiteral("create"));
    EXPECT_EQ(rows[0].localPk, QStringLiteral("c1"));
    // Compared as text, so the order of the fields counts too: name stays ahead of local_id, as
    // the caller gave them.
    EXPECT_EQ(rows[0].payload, QStringLiteral(R"({"name":"Budi","local_id":"c1"})"));
    EXPECT_EQ(rows[0].branch, RecorderBranch);
    EXPECT_EQ(rows[0].createdAt, Now);
    EXPECT_EQ(rows[0].status, QStringLiteral("pending"));
    EXPECT_EQ(rows[0].attempts, 0);
    // 36 characters is the length of a UUID written with its hyphens.
    EXPECT_EQ(rows[0].id.size(), 36);
    EXPECT_EQ(localWrites, 1);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(transport.requests().isEmpty());
}

TEST_F(SyncRecorderTest, AWriteThatIsNotSentAtOnceIsQueuedWithoutBotheringTheCaller)
{
    const struct
    {
        const char *name;
        bool cloudDirect;
        bool online;
        bool withService;
        const char *collection;
        Json payload;
        // Runs just before the case's write and changes the fixture's cloud. The change stays in
        // place for later cases, so each case that needs a refusal sets its own.
        std::function<void()> setUp;
    } cases[] = {
        {"not cloud-direct", false, true, true, "Customers", Json::object(), [] {}},
        {"no service", true, true, false, "Customers", Json::object(), [] {}},
        {"parent not in the cloud", true, true, true, "OrderItems", {{"orders", "o-9"}}, [] {}},
        {"no connection", true, true, true, "Customers", Json::object(),
         [this] {
             cloud.refusedCollection = "Customers";
             cloud.refusal = noConnection;
         }},
        {"a table conflict outside Orders", true, true, true, "Customers", Json::object(),
         [this] {
             cloud.refusedCollection = "Customers";
             cloud.refusal = [] { return tableClaimed(); };
         }},
        {"a server fault", true, true, true, "Customers", Json::object(),
         [this] {
             cloud.refusedCollection = "Customers";
             cloud.refusal = [] { return jsonResponse(500, Json::object()); };
         }},
    };
    // The outbox is not emptied between the cases, so this is a running total. It also gives each
    // row its own local id: the first case writes r0 and then expects one pending row.
    int queued = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        EXPECT_NO_THROW(recorder(c.cloudDirect, c.online, c.withService)
                            ->enqueue(c.collection, QStringLiteral("r%1").arg(queued), "create",
                                      std::nullopt, c.payload));
        // The counter moves here, after the write has used the old value, and the signal check
        // below compares with the new one.
        EXPECT_EQ(pending().size(), ++queued);
        EXPECT_EQ(localWrites, queued);
        EXPECT_TRUE(changed.isEmpty());
    }
}

TEST_F(SyncRecorderTest, AWriteSentAtOnceMovesItsCollectionSignalAndQueuesNothing)
{
    collectionSignalThrows = true; // a failing signal must not undo the write

    EXPECT_NO_THROW(recorder(true, true)
                        ->enqueue("Customers", "c1", "create", std::nullopt, {{"name", "Budi"}}));

    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].path, QStringLiteral("/items/Customers"));
    // cloud-1 is the id the scripted cloud answers to the create, so finding it here shows that
    // the answer reached the id map.
    EXPECT_EQ(store.cloudIdFor("Customers", "c1"), QStringLiteral("cloud-1"));
    EXPECT_EQ(changed, QStringList({"Customers"}));
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(localWrites, 0);
}

TEST_F(SyncRecorderTest, ARefusedTableClaimOfAnOrderIsAConflictAndNothingIsQueued)
{
    // The same refusal on Customers is queued quietly in the test above. For an order it has to
    // reach the caller, by either route and with either status, because sending it again later
    // would not free the table.
    const struct
    {
        const char *name;
        QString orderId;
        Json payload;
        bool toCheckout;
        int status;
    } cases[] = {
        {"through the checkout endpoint",
         OrderId,
         {{"branch", BranchId}, {"status", "Saved"}},
         true,
         409},
        {"through the items", "order-seed-1", {{"status", "Saved"}}, false, 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.toCheckout)
            cloud.checkout = [&] { return tableClaimed(c.status); };
        cloud.refusedCollection = "Orders";
        cloud.refusal = [&] { return tableClaimed(c.status); };
        try {
            recorder(true, true)->enqueue("Orders", c.orderId, "create", std::nullopt, c.payload);
            // Reached if nothing was thrown. An exception of another type is not caught below and
            // fails the test by escaping.
            ADD_FAILURE() << "expected a conflict";
        } catch (const DirectWriteConflict &conflict) {
            EXPECT_EQ(conflict.collection(), QStringLiteral("Orders"));
        }
    }
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(localWrites, 0);
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(SyncRecorderTest, OnlyAnOrdersRefusalCodedNotUniqueIsATableConflict)
{
    // Packs an answer into the exception the classifier expects, with the status and the raw body,
    // so the decision can be tested without sending a request.
    const auto thrown = [](const HttpResponse &response) {
        return std::make_exception_ptr(HttpException(response.status, QStringLiteral("ditolak"),
                                                     QString::fromUtf8(response.body)));
    };
    // Three things must hold together: the collection is Orders, the status is 400 or 409, and
    // some entry of the errors list carries RECORD_NOT_UNIQUE. Entries of another shape, such as
    // the plain string x, are passed over. The code appearing as bare text in a body or in an
    // exception's message is not enough.
    const struct
    {
        const char *name;
        const char *collection;
        std::exception_ptr error;
        bool conflict;
    } cases[] = {
        {"409 coded", "Orders", thrown(tableClaimed(409)), true},
        {"400 coded", "Orders", thrown(tableClaimed(400)), true},
        {"code among others", "Orders",
         thrown(jsonResponse(400, {{"errors",
                                    {"x",
                                     {{"extensions", {{"code", "INVALID_PAYLOAD"}}}},
                                     {{"extensions", {{"code", "RECORD_NOT_UNIQUE"}}}}}}})),
         true},
        {"another collection", "Customers", thrown(tableClaimed(409)), false},
        {"another status", "Orders", thrown(tableClaimed(422)), false},
        {"another code", "Orders", thrown(tableClaimed(409, "INVALID_FOREIGN_KEY")), false},
        {"errors not a list", "Orders",
         thrown(jsonResponse(409, {{"errors", {{"extensions", {{"code", "RECORD_NOT_UNIQUE"}}}}}})),
         false},
        {"body not JSON", "Orders", thrown(rawResponse(409, "RECORD_NOT_UNIQUE")), false},
        {"no answer", "Orders",
         std::make_exception_ptr(
             HttpException(HttpFailureKind::ConnectionError, QStringLiteral("putus"))),
         false},
        {"not from the client", "Orders",
         std::make_exception_ptr(AppException(QStringLiteral("RECORD_NOT_UNIQUE"))), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncRecorder::isDiningTableConflict(c.collection, c.error), c.conflict);
    }
}

TEST_F(SyncRecorderTest, AQueuedWriteKeepsItsBranchOrTakesTheRecorders)
{
    const auto offline = recorder(true, false);
    offline->enqueue("Stocks", "41", "update", QStringLiteral("B2"), {{"qty", 1}});
    offline->enqueue("Stocks", "42", "delete");
    // Built with no branch, no signals and no service: a recorder must still queue when no
    // callback is set, and the row then goes without a branch.
    SyncRecorder noBranch(store, std::nullopt, {}, nullptr, true, false);
    noBranch.enqueue("Stocks", "43", "delete");

    const QList<SyncOutboxData> rows = outbox();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].branch, QStringLiteral("B2"));
    EXPECT_EQ(rows[1].branch, RecorderBranch);
    // A write queued without a payload is stored as an empty object, not as null or empty text, so
    // the stored column still parses as JSON.
    EXPECT_EQ(rows[1].payload, QStringLiteral("{}"));
    EXPECT_EQ(rows[2].branch, std::nullopt);
}

TEST_F(SyncRecorderTest, ASaleSentAtOnceMovesEachCollectionSignalOnceAndAnswersTheNumber)
{
    EXPECT_EQ(recorder(true, true)->enqueueCheckoutBatch(OrderId, sale),
              QStringLiteral("SO-250617004"));

    // Four operations give three signals, because the two stock rows share one. enqueueAll
    // differs: there each row raises its own.
    EXPECT_EQ(changed, QStringList({"Orders", "OrderItems", "Stocks"}));
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(localWrites, 0);
    // The whole sale goes in a single request, which is what lets the cloud take it or refuse it
    // as one.
    ASSERT_EQ(writes().size(), 1);
    const Json operations = requestJson(writes()[0])["operations"];
    ASSERT_EQ(operations.size(), 4U);
    EXPECT_EQ(operations[0]["branch"], BranchId.toStdString());
    EXPECT_EQ(operations[1]["branch"], RecorderBranch.toStdString());
    EXPECT_EQ(operations[0]["payload"], sale[0].payload);
    // The key is built from the order id and the row's local id, so row 41 of this order gets the
    // same key however often the sale is sent.
    EXPECT_EQ(
        operations[2]["payload"],
        Json({{"item", "i1"}, {"qty", -1}, {"local_id", "checkout:" + OrderId + ":stock:41"}}));
    EXPECT_EQ(operations[3]["payload"]["local_id"], Json("checkout:" + OrderId + ":stock:42"));
}

TEST_F(SyncRecorderTest, ASaleThatCannotBeSentIsQueuedWholeInOneTransaction)
{
    // In the last case the cloud answers 200 with an order number, yet without mappings the answer
    // does not count as a sale sent, and the number is not passed on.
    const struct
    {
        const char *name;
        bool online;
        std::function<HttpResponse()> checkout;
    } cases[] = {
        {"offline", false, nullptr},
        {"refused", true, [] { return tableClaimed(); }},
        {"no connection", true, noConnection},
        {"no mappings", true,
         [] {
             return jsonResponse(200, {{"data", {{"order_number", "SO-1"}}}});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the four rows counted below belong to this sale alone.
        syncDb.connection().execute(QStringLiteral("DELETE FROM sync_outbox WHERE 1"));
        localWrites = 0;
        // The offline case has no answer to give. Assigning its empty function would replace the
        // default with something that cannot be called.
        if (c.checkout)
            cloud.checkout = c.checkout;

        EXPECT_EQ(recorder(true, c.online)->enqueueCheckoutBatch(OrderId, sale), std::nullopt);

        const QList<SyncOutboxData> rows = pending();
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0].collection, QStringLiteral("Orders"));
        EXPECT_EQ(rows[0].branch, BranchId);
        EXPECT_EQ(rows[1].branch, RecorderBranch);
        EXPECT_EQ(Json::parse(rows[2].payload.toStdString())["local_id"],
                  Json("checkout:" + OrderId + ":stock:41"));
        // These are the same keys a direct send uses. A sale that reached the cloud but lost its
        // answer therefore goes out again under unchanged keys.
        EXPECT_EQ(Json::parse(rows[3].payload.toStdString())["local_id"],
                  Json("checkout:" + OrderId + ":stock:42"));
        // Marked with the sale, so that the push sends them together again.
        for (const SyncOutboxData &row : rows)
            EXPECT_EQ(row.checkoutId, OrderId);
        // One signal for the sale as a whole, not one for each of its four rows.
        EXPECT_EQ(localWrites, 1);
        EXPECT_TRUE(changed.isEmpty());
    }

    // A failing insert takes the whole sale back out, and the caller hears of it.
    syncDb.connection().execute(QStringLiteral("DELETE FROM sync_outbox WHERE 1"));
    syncDb.connection().execute(
        QStringLiteral("CREATE TRIGGER refuse_42 BEFORE INSERT ON sync_outbox "
                       "WHEN NEW.local_pk = '42' BEGIN SELECT RAISE(ABORT, 'disk penuh'); END"));
    localWrites = 0;
    // Row 42 is the last of the four, so three inserts have already succeeded when the trigger
    // aborts. The empty outbox below shows that they were rolled back.
    EXPECT_ANY_THROW((void)recorder(true, false)->enqueueCheckoutBatch(OrderId, sale));
    EXPECT_TRUE(outbox().isEmpty());
    // The signal belongs after a successful commit: nobody is told of a write that was taken back.
    EXPECT_EQ(localWrites, 0);
}

TEST_F(SyncRecorderTest, AnEmptySaleDoesNothing)
{
    // Checked online and offline, since the two take different routes: neither a request without
    // operations nor a local write signal may come of it.
    EXPECT_EQ(recorder(true, true)->enqueueCheckoutBatch(OrderId, {}), std::nullopt);
    EXPECT_EQ(recorder(true, false)->enqueueCheckoutBatch(OrderId, {}), std::nullopt);
    EXPECT_TRUE(transport.requests().isEmpty());
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(localWrites, 0);
}

TEST_F(SyncRecorderTest, IdLookupsGoToTheIdMap)
{
    const auto online = recorder(true, true);
    online->putMapping("Customers", "c1", "cc1");

    EXPECT_EQ(online->cloudIdFor("Customers", "c1"), QStringLiteral("cc1"));
    EXPECT_EQ(online->localIdFor("Customers", "cc1"), QStringLiteral("c1"));
    EXPECT_EQ(online->localIdFor("Customers", "cc9"), std::nullopt);
    // The map is keyed by collection as well as id, so c1 of Customers is not found under Orders.
    EXPECT_EQ(online->cloudIdFor("Orders", "c1"), std::nullopt);
    EXPECT_TRUE(transport.requests().isEmpty());
}

TEST(FakeSyncRecorderTest, RecordsEveryCallInOrderAndAnswersAsTold)
{
    FakeSyncRecorder fake;
    SyncRecorder &recorder = fake;
    // Note the order of the arguments: enqueue takes the local id before the operation, while
    // SyncWriteOperation holds the operation before the local id. The expected calls below are
    // written the second way.
    recorder.enqueue("Customers", "c1", "create", std::nullopt, {{"name", "Budi"}});
    fake.answerOrderNumber(QStringLiteral("SO-9"));
    EXPECT_EQ(
        recorder.enqueueCheckoutBatch("o1", {{"Orders", "create", "o1", {{"total", 5}}, "B"}}),
        QStringLiteral("SO-9"));
    recorder.enqueue("Customers", "c1", "delete");
    // The failure set here hits the next enqueue, which is still recorded before it throws. The
    // putMapping afterwards goes through.
    fake.failWith(std::make_exception_ptr(DirectWriteConflict(QStringLiteral("Orders"))));
    EXPECT_THROW(
        recorder.enqueue("Orders", "o2", "update", QStringLiteral("B"), {{"status", "Saved"}}),
        DirectWriteConflict);
    recorder.putMapping("Customers", "c1", "cc1");

    // The first field is the checkout id, empty for plain writes and o1 for the sale. Mappings are
    // not calls in this sense, so putMapping leaves no entry.
    const QList<FakeSyncRecorder::Call> expected = {
        {std::nullopt, {{"Customers", "create", "c1", {{"name", "Budi"}}, std::nullopt}}},
        {QStringLiteral("o1"), {{"Orders", "create", "o1", {{"total", 5}}, "B"}}},
        {std::nullopt, {{"Customers", "delete", "c1", Json::object(), std::nullopt}}},
        {std::nullopt, {{"Orders", "update", "o2", {{"status", "Saved"}}, "B"}}},
    };
    EXPECT_EQ(fake.calls(), expected);
    EXPECT_EQ(fake.writes().size(), 4);
    EXPECT_EQ(recorder.cloudIdFor("Customers", "c1"), QStringLiteral("cc1"));
}

TEST_F(SyncRecorderTest, SeveralWritesOfOneChangeReachTheOutboxTogetherOrNotAtAll)
{
    // Two halves of one transfer: with just one of them in the cloud, the amounts would no longer
    // cancel out.
    const QList<SyncWriteOperation> transfer = {
        {"AccountStatements", "create", "out", {{"amount", -5000}}, std::nullopt},
        {"AccountStatements", "create", "in", {{"amount", 5000}}, BranchId},
    };
    recorder(true, false)->enqueueAll(transfer);
    QList<SyncOutboxData> rows = outbox();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].localPk, QStringLiteral("out"));
    EXPECT_EQ(rows[0].branch, RecorderBranch);
    EXPECT_EQ(rows[1].branch, BranchId);
    EXPECT_EQ(localWrites, 1);

    // Online and direct: both go to the cloud, nothing waits.
    syncDb.connection().execute(QStringLiteral("DELETE FROM sync_outbox WHERE 1"));
    localWrites = 0;
    recorder(true, true)->enqueueAll(transfer);
    EXPECT_TRUE(outbox().isEmpty());
    // Each row is a write of its own here, so the collection is named twice, unlike in a checkout
    // batch.
    EXPECT_EQ(changed, QStringList({"AccountStatements", "AccountStatements"}));
    EXPECT_EQ(localWrites, 0);

    // One refused insert leaves neither row in the outbox, and the caller hears of it.
    syncDb.connection().execute(
        QStringLiteral("CREATE TRIGGER refuse_in BEFORE INSERT ON sync_outbox "
                       "WHEN NEW.local_pk = 'in' BEGIN SELECT RAISE(ABORT, 'disk penuh'); END"));
    // The trigger refuses the second row, so the first had already been inserted when the batch
    // failed. Without a transaction around both, the row named out would stay behind.
    EXPECT_ANY_THROW(recorder(true, false)->enqueueAll(transfer));
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(localWrites, 0);
}

TEST_F(SyncRecorderTest, AStockRowIsKeyedOnceAndItsKeyKeptBesideTheRow)
{
    PendingSyncWrites kept(mainDb, store);
    ASSERT_EQ(kept.repair(), 0);
    // The last argument is what makes this recorder keep the stock keys in the main database.
    // Without it a key would live only in the outbox payload.
    SyncRecorder offline(store, RecorderBranch, {}, nullptr, true, false, &kept);
    DatabaseConnection &db = mainDb.connection();
    // A count, a row that brings a key of its own, and a sale's row, each in its change.
    const QList<SyncWriteOperation> staged = db.transaction([&] {
        // Staging happens inside the transaction of the change, so a kept key and the change are
        // committed or rolled back together. It hands back the operations with their keys filled
        // in.
        QList<SyncWriteOperation> written =
            offline.stage({{"Stocks", "create", "7", {{"local_id", "7"}, {"qty", 5}}, std::nullopt},
                           {"Stocks", "create", "9", {{"local_id", "stock:given"}}, std::nullopt}});
        written << offline.stageCheckoutBatch(
            OrderId, {{"Stocks", "create", "8", {{"qty", -1}}, std::nullopt}});
        return written;
    });
    // Queued after the commit, from the staged operations and not the original ones. Row 7 would
    // otherwise be given a second key that differs from the one kept.
    offline.enqueueAll(staged.mid(0, 2));
    (void)offline.enqueueCheckoutBatch(OrderId, staged.mid(2));

    QStringList sent;
    for (const SyncOutboxData &row : outbox())
        sent << Json::parse(row.payload.toStdString())["local_id"].get<QString>();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^stock:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                  "[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(sent[0])
                    .hasMatch())
        << sent[0].toStdString();
    EXPECT_EQ(sent.mid(1), QStringList({"stock:given", "checkout:" + OrderId + ":stock:8"}));
    // Row 9 is missing on purpose: it came with a key of its own, and only the keys given while
    // staging, for rows 7 and 8, are kept.
    EXPECT_EQ(rowTexts(db, "SELECT stock_id, sync_key FROM stock_sync_keys ORDER BY stock_id"),
              QStringList({"7 " + sent[0], "8 " + sent[2]}));
}

TEST_F(SyncRecorderTest, AStockRowHandedOverUnstagedGoesWithTheKeyItWentOutWith)
{
    PendingSyncWrites kept(mainDb, store);
    ASSERT_EQ(kept.repair(), 0);
    // Stands for an earlier send of row 5. The row must go out under this same key again, or the
    // cloud could not tell that it is the row it already has.
    StockSyncKeys(mainDb.connection()).keep(5, QStringLiteral("stock:sent-before"));
    SyncRecorder offline(store, RecorderBranch, {}, nullptr, true, false, &kept);
    // As the cloud migration hands over every row of the ledger.
    for (const char *id : {"5", "6"})
        offline.enqueue("Stocks", id, "create", std::nullopt, {{"local_id", id}});
    // A recorder that keeps nothing still sends a key of the row's own.
    recorder(true, false)->enqueueAll({{"Stocks", "create", "4", {{"qty", 1}}, std::nullopt}});

    QStringList sent;
    for (const SyncOutboxData &row : outbox())
        sent << Json::parse(row.payload.toStdString())["local_id"].get<QString>();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], QStringLiteral("stock:sent-before"));
    // 42 characters are the six of the prefix stock: and the 36 of a UUID. Row 6 had no kept key,
    // so it got a new one in place of its local number.
    EXPECT_TRUE(sent[1].startsWith(QStringLiteral("stock:")) && sent[1].size() == 42);
    EXPECT_TRUE(sent[2].startsWith(QStringLiteral("stock:")) && sent[2].size() == 42);
    EXPECT_EQ(StockSyncKeys(mainDb.connection()).keyOf(6), sent[1]);
    // Row 4 went through the recorder without a keeper, so its key is in the outbox payload and
    // nowhere in the main database.
    EXPECT_EQ(StockSyncKeys(mainDb.connection()).keyOf(4), std::nullopt);
}
