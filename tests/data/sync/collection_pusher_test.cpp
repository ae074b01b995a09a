/*
 * Pushes whole collections of queued entries through SyncService::pushCollection() against an
 * in-memory cloud that answers the requests. A test queues entries in the local sync store, calls
 * push() and then compares the returned counts, the id pairs in the store and the rows the cloud
 * holds. The cloud keeps its rows between pushes, so a test can wipe the local sync data, queue
 * the same entries again and see that rows are found instead of made twice. Flags set before a
 * push make the cloud refuse bulk requests or answer one created row under a wrong local id.
 */
#include "data/sync/collection_pusher.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_keys.h"
#include "data/sync/sync_service.h"
#include "support/sync_testbed.h"

#include <QHash>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const qint64 Now = 1750000000;

// The tenant's rows per collection; bulk and single creates and the look-ups by local id.
struct MigrationCloud
{
    HttpResponse answer(const HttpRequest &request)
    {
        const QStringList parts = request.path.split('/', Qt::SkipEmptyParts);
        const QString collection = QUrl::fromPercentEncoding(parts.value(1).toUtf8());
        // Three path parts address a single row, as in /items/Stocks/own-5. A GET of one is
        // refused with 403, so a push has to find rows through the filter query below; other
        // methods succeed and leave the stored rows as they are.
        if (parts.size() == 3)
            return jsonResponse(request.method == "GET" ? 403 : 200, {{"data", Json::object()}});
        if (request.method == "GET") {
            // The tenant, then one test on "local_id" or "id", or several under "_or".
            const Json filter = Json::parse(queryValue(request, "filter").toStdString());
            // Element 0 of "_and" is the tenant and is not compared here, so a test for foreign
            // tenants cannot be built on this cloud. Element 1 holds what is asked.
            const Json which = filter["_and"][1];
            const Json tests = which.contains("_or") ? which["_or"] : Json::array({which});
            Json data = Json::array();
            for (const Json &row : rows[collection]) {
                bool match = false;
                // One hit among the tests is enough. A stored row must carry both "id" and
                // "local_id", because either may be read from it here.
                for (const Json &test : tests) {
                    for (const auto &[field, condition] : test.items()) {
                        const Json value = row[field];
                        // A condition without "_in" gets an empty list, in which nothing is found.
                        // The result of the choice is a temporary, kept alive by the const
                        // reference.
                        const Json &in =
                            condition.contains("_in") ? condition["_in"] : Json::array();
                        match = match
                                || (condition.contains("_eq")
                                        ? value == condition["_eq"]
                                        : std::find(in.begin(), in.end(), value) != in.end());
                    }
                }
                if (match)
                    data.push_back({{"id", row["id"]}, {"local_id", row["local_id"]}});
            }
            return jsonResponse(200, {{"data", data}});
        }
        const Json body = requestJson(request);
        if (body.is_array()) {
            // Noted before the refusal below, so a refused bulk request is listed here as well.
            bulkSizes << int(body.size());
            if (refuseBulk)
                return jsonResponse(400, {{"errors", Json::array()}});
            Json created = Json::array();
            for (const Json &payload : body)
                created.push_back(create(collection, payload));
            // The server answers in key order, not in request order.
            std::reverse(created.begin(), created.end());
            return jsonResponse(200, {{"data", created}});
        }
        // Only a single write is refused by name; within a bulk request the same row would be
        // made.
        if (body.value("name", Json()) == "tolak")
            return jsonResponse(422, {{"errors", Json::array()}});
        return jsonResponse(200, {{"data", create(collection, body)}});
    }

    // Makes one row for a bulk or a single create. Ids count up from cloud-1 over all collections,
    // and rows a test puts in by hand do not raise the counter, so "created" tells how many rows
    // the pushes themselves made.
    Json create(const QString &collection, const Json &payload)
    {
        const Json row = {{"id", "cloud-" + std::to_string(++created)},
                          {"local_id", payload.value("local_id", Json())}};
        rows[collection].push_back(row);
        Json answered = row;
        // The stored row keeps its true local id and just the answer is wrong, so a later look-up
        // by local id still finds the row.
        if (row["local_id"] == misreported)
            answered["local_id"] = "somebody-else";
        return answered;
    }

    // A collection that was not used yet reads as null: it loops as empty and turns into an array
    // at the first push_back.
    QHash<QString, Json> rows;
    QList<int> bulkSizes;
    int created = 0;
    bool refuseBulk = false;
    Json misreported;
};

class CollectionPusherTest : public ::testing::Test, protected SyncTestbed
{
protected:
    void SetUp() override
    {
        transport.setHandler([this](const HttpRequest &request) { return cloud.answer(request); });
    }

    // Ids start at 0 on each call, so queueCustomers(3) queues c0, c1 and c2 again, the same ids
    // as the first three of queueCustomers(250).
    void queueCustomers(int count, const QString &prefix = "c")
    {
        for (int i = 0; i < count; ++i) {
            const QString id = prefix + QString::number(i);
            store.enqueue(
                "e-" + id, "Customers", "create", id,
                QString::fromStdString(Json({{"local_id", id}, {"name", "Pelanggan"}}).dump()),
                std::nullopt, i);
        }
    }

    // The count starts anew for each push. The tests expect one call for each entry that goes
    // through, and none for a failed or a waiting one. The three numbers of the result are failed,
    // sent and waiting entries.
    CollectionPushResult push(const QString &collection)
    {
        calls = 0;
        return service.pushCollection(collection, [this] { ++calls; });
    }

    ScopedFixedClock clock{Now};
    MigrationCloud cloud;
    // The store, client and database come from the base class, which is built before the members,
    // so they exist when the service takes them. "t1" is the tenant that the look-up filter must
    // name.
    SyncService service{store, client, mainDb, sources(), {"t1", "u1"}};
    int calls = 0;
};

TEST_F(CollectionPusherTest, CreatesGoOutAHundredAtATimeInBulk)
{
    queueCustomers(250);
    EXPECT_EQ(push("Customers"), (CollectionPushResult{0, 250, 0}));
    EXPECT_EQ(calls, 250);
    EXPECT_EQ(cloud.bulkSizes, QList<int>({100, 100, 50}));
    for (const HttpRequest &request : writes())
        EXPECT_EQ(queryValue(request, "fields"), "id,local_id");
    EXPECT_EQ(store.pendingCount(), 0);
    EXPECT_EQ(store.allMappings("Customers").size(), 250);
    // The cloud answers each batch backwards, so pairs must be made by local id. Paired by
    // position, c7 would get the eighth answer of the first batch, which is the row of c92.
    EXPECT_EQ(store.cloudIdFor("Customers", "c7"), cloud.rows["Customers"][7]["id"].get<QString>());

    // A re-run after an interrupted migration finds every row by its local id.
    cloud.bulkSizes.clear();
    // Drops the id pairs on this side while the cloud keeps its 250 rows, which is the state the
    // second run has to cope with.
    store.clearAllSyncData();
    queueCustomers(250);
    EXPECT_EQ(push("Customers"), (CollectionPushResult{0, 250, 0}));
    EXPECT_TRUE(cloud.bulkSizes.isEmpty());
    EXPECT_EQ(cloud.created, 250);

    // Rows paired on this device already need no request at all.
    const qsizetype asked = transport.requests().size();
    // The sync data is not cleared this time, so c0 to c2 still have their pairs from the run
    // above. They count as sent all the same.
    queueCustomers(3);
    EXPECT_EQ(push("Customers"), (CollectionPushResult{0, 3, 0}));
    EXPECT_EQ(transport.requests().size(), asked);
}

TEST_F(CollectionPusherTest, ALocalIdHoldingACommaIsLookedUpAsOneId)
{
    cloud.rows["Customers"] = Json::array({{{"id", "cloud-x"}, {"local_id", "a,b"}}});
    store.enqueue("e1", "Customers", "create", "a,b", R"({"local_id":"a,b","name":"Budi"})",
                  std::nullopt, 1);
    EXPECT_EQ(push("Customers"), (CollectionPushResult{0, 1, 0}));
    EXPECT_EQ(store.cloudIdFor("Customers", "a,b"), "cloud-x");
    const HttpRequest lookup = transport.requests().first();
    // The id has to stay one element of the "_in" array. Joined into a comma-separated list it
    // would read as the two ids "a" and "b", and cloud-x would be missed.
    EXPECT_EQ(Json::parse(queryValue(lookup, "filter").toStdString()),
              Json({{"_and",
                     {{{"subscription", {{"_eq", "t1"}}}}, {{"local_id", {{"_in", {"a,b"}}}}}}}}));
    EXPECT_EQ(queryValue(lookup, "limit"), "1");
}

TEST_F(CollectionPusherTest, StockRowsAreFoundByTheirOwnKeysNeverByTheTillsCount)
{
    // Another till's rows 5 and 7, and this till's row 5 from an interrupted run.
    cloud.rows["Stocks"] = Json::array({{{"id", "other-5"}, {"local_id", "5"}},
                                        {{"id", "other-7"}, {"local_id", "7"}},
                                        {{"id", "own-5"}, {"local_id", "stock:a"}}});
    // Runs once before and once after the id map is cleared. The entry ids must be the same both
    // times, since row 7 gets its cloud key from its entry id.
    const auto queueStocks = [this] {
        store.enqueue("e5", "Stocks", "create", "5", R"({"local_id":"stock:a","qty":1})",
                      std::nullopt, 1);
        store.enqueue("e6", "Stocks", "create", "6", R"({"local_id":"stock:b","qty":2})",
                      std::nullopt, 2);
        // Queued by an older version, with the count as its key.
        store.enqueue("e7", "Stocks", "create", "7", R"({"local_id":"7","qty":3})", std::nullopt,
                      3);
    };
    queueStocks();
    // Refused in bulk, so the single write sends them too.
    cloud.refuseBulk = true;
    EXPECT_EQ(push("Stocks"), (CollectionPushResult{0, 3, 0}));
    EXPECT_EQ(store.cloudIdFor("Stocks", "5"), "own-5");
    // The refused bulk request made no rows, so the counter begins with the single writes: row 6
    // becomes cloud-1 and row 7 cloud-2.
    EXPECT_EQ(store.cloudIdFor("Stocks", "6"), "cloud-1");
    EXPECT_EQ(store.cloudIdFor("Stocks", "7"), "cloud-2");
    // Indexes 0 to 2 are the rows put in above. Row 7 was queued with its bare count as local_id,
    // so it is stored as stock:e7, after its entry e7.
    EXPECT_EQ(cloud.rows["Stocks"][3]["local_id"], "stock:b");
    EXPECT_EQ(cloud.rows["Stocks"][4]["local_id"], "stock:e7");
    for (const HttpRequest &request : transport.requests()) {
        const QString filter = queryValue(request, "filter");
        EXPECT_FALSE(filter.contains(QStringLiteral(R"("5")"))
                     || filter.contains(QStringLiteral(R"("7")")))
            << filter.toStdString();
    }

    // Pushed again after the id map was lost: found by the same keys, nothing made twice.
    store.clearAllSyncData();
    queueStocks();
    cloud.refuseBulk = false;
    EXPECT_EQ(push("Stocks"), (CollectionPushResult{0, 3, 0}));
    EXPECT_EQ(cloud.created, 2);
    EXPECT_EQ(store.cloudIdFor("Stocks", "7"), "cloud-2");
}

TEST_F(CollectionPusherTest, StockRowsKeepTheirKeysAndARowPairedBeforeIsFoundById)
{
    // Row 5 went out before; row 7 was paired by a version that kept no keys.
    cloud.rows["Stocks"] = Json::array(
        {{{"id", "own-5"}, {"local_id", "stock:a"}}, {{"id", "own-7"}, {"local_id", "stock:old"}}});
    // A key made from the cloud id. The cloud row itself holds "stock:old", so a look-up by local
    // id misses it and row 7 can be found just by its id.
    const QString paired = SyncKeys::pairedStockKey("own-7");
    store.enqueue("e5", "Stocks", "create", "5", R"({"local_id":"stock:a","qty":1})", std::nullopt,
                  1);
    store.enqueue("e6", "Stocks", "create", "6", R"({"local_id":"stock:b","qty":2})", std::nullopt,
                  2);
    store.enqueue("e7", "Stocks", "create", "7",
                  QString::fromStdString(Json({{"local_id", paired}, {"qty", 3}}).dump()),
                  std::nullopt, 3);

    EXPECT_EQ(push("Stocks"), (CollectionPushResult{0, 3, 0}));
    // Rows 5 and 7 are found; row 6 alone is new, hence cloud-1 below.
    EXPECT_EQ(cloud.created, 1);
    const StockSyncKeys kept(mainDb.connection());
    const struct
    {
        qint64 id;
        const char *cloudId;
        QString key;
    } rows[] = {{5, "own-5", "stock:a"}, {6, "cloud-1", "stock:b"}, {7, "own-7", paired}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(store.cloudIdFor("Stocks", QString::number(row.id)), row.cloudId);
        EXPECT_EQ(kept.keyOf(row.id), row.key);
    }
}

TEST_F(CollectionPusherTest, EntriesWaitingForTheirParentsMakeNoProgress)
{
    for (int i = 0; i < 100; ++i) {
        const QString id = QStringLiteral("line-%1").arg(i);
        store.enqueue("e" + id, "OrderItems", "create", id,
                      R"({"orders":"order-not-sent","qty":1})", std::nullopt, i);
    }
    // The order these lines name has no pair in the store, so even a full batch of 100 sends no
    // bulk request. The entries are reported as waiting, not as failed, and the callback stays
    // silent.
    EXPECT_EQ(push("OrderItems"), (CollectionPushResult{0, 0, 100}));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(cloud.bulkSizes.isEmpty());
}

TEST_F(CollectionPusherTest, WhatTheBulkRequestLeavesUnsettledGoesAlone)
{
    // Refused in bulk: each entry alone; a refused one dies and counts as failed.
    cloud.refuseBulk = true;
    store.enqueue("e1", "Customers", "create", "c1", R"({"local_id":"c1","name":"Budi"})",
                  std::nullopt, 1);
    store.enqueue("e2", "Customers", "create", "c2", R"({"local_id":"c2","name":"tolak"})",
                  std::nullopt, 2);
    store.enqueue("e3", "Customers", "create", "c3", R"({"local_id":"c3","name":"Sari"})",
                  std::nullopt, 3);
    EXPECT_EQ(push("Customers"), (CollectionPushResult{1, 2, 0}));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(store.deadCount(), 1);

    // An answer row that names no entry: the entry's single write finds the row the bulk
    // request made, instead of making a second one.
    cloud.refuseBulk = false;
    cloud.misreported = "c4";
    store.enqueue("e4", "Customers", "create", "c4", R"({"local_id":"c4","name":"Tono"})",
                  std::nullopt, 4);
    // This is 2 by now, from c1 and c3, as the refused c2 made no row. The bulk request makes
    // cloud-3 for c4, and the single write after it must end on that same row.
    const int before = cloud.created;
    EXPECT_EQ(push("Customers"), (CollectionPushResult{0, 1, 0}));
    EXPECT_EQ(cloud.created, before + 1);
    EXPECT_EQ(store.cloudIdFor("Customers", "c4"), QStringLiteral("cloud-%1").arg(before + 1));
}

} // namespace
