/*
 * Checks the requests CloudReadApi sends, the rows or exceptions it makes of the answers, and the
 * collections it hands to the mirror callback. Fixture joins a real client and token store to a
 * fake transport, so a read passes through the whole chain and ends in a recorded request. The
 * concurrent tests hold the transport's handler on semaphores to keep a request pending while a
 * second read starts. The session tests count requests and mirrors inside and after a session's
 * body.
 */
#include "data/cloud_read/cloud_read_api.h"

#include "foundation/utils/json.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/remote/directus_client.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <QSemaphore>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace {

const QString kTenant = QStringLiteral("tenant-1");
const QString kMissingBranch =
    QStringLiteral("Belum ada akses cabang. Hubungi Owner untuk menentukan cabang Anda.");

// A cloud whose answer to every GET is a row naming the collection; requests are recorded and
// the mirrors started are listed in order.
struct Fixture
{
    // The three scope values are the tenant, the branch and whether the user is restricted to a
    // branch. The defaults describe a user who may read without one.
    explicit Fixture(std::optional<QString> branch = std::nullopt, bool restricted = false)
        : api(client, {kTenant, std::move(branch), restricted}, [this](const QString &collection) {
            // Reads started with runAsync can call this from another thread while the test looks
            // at the list, so both sides take the lock.
            const std::lock_guard lock(mirrorMutex);
            mirrored.append(collection);
        })
    {
        transport.setHandler([](const HttpRequest &request) {
            return jsonResponse(200, {{"data", {{{"id", "r1"}, {"path", request.path}}}}});
        });
    }

    [[nodiscard]] QStringList mirrors()
    {
        const std::lock_guard lock(mirrorMutex);
        return mirrored;
    }

    // The value of one query parameter of a sent request.
    static QString param(const HttpRequest &request, const char *name)
    {
        // Returns the first match, or an empty string when the parameter was not sent. An absent
        // parameter and an empty one look alike here; paramNames tells them apart.
        for (const auto &[key, value] : request.query) {
            if (key == QLatin1String(name))
                return value;
        }
        return {};
    }

    static QStringList paramNames(const HttpRequest &request)
    {
        QStringList names;
        for (const auto &[key, value] : request.query)
            names.append(key);
        return names;
    }

    // Compares by parsed structure, so the exact text of the sent filter does not matter. A
    // request without a filter makes the parse throw, which fails the test.
    static Json filterOf(const HttpRequest &request)
    {
        return Json::parse(param(request, "filter").toStdString());
    }

    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    std::mutex mirrorMutex;
    QStringList mirrored;
    // Has to stay last: it is built from client, and its callback uses mirrorMutex and mirrored.
    // Members are built in declaration order and destroyed in reverse, so those three exist for
    // the whole life of the api.
    CloudReadApi api;
};

const Json kTenantCondition = {{"subscription", {{"_eq", "tenant-1"}}}};

} // namespace

TEST(CloudReadApiTest, BranchConditionByCollection)
{
    // A collection with its own branch field gets this condition directly. A child row is matched
    // through its parent, so OrderItems gets {"orders": {"branch": {"_eq": "b1"}}}.
    const Json onBranch = {{"branch", {{"_eq", "b1"}}}};
    const struct
    {
        const char *collection;
        std::optional<QString> branch;
        bool restricted;
        Json condition;
    } cases[] = {
        {"Orders", QStringLiteral("b1"), true, onBranch},
        {"Stocks", QStringLiteral("b1"), false, onBranch},
        {"BranchItemPrice", QStringLiteral("b1"), true, onBranch},
        {"OrderItems", QStringLiteral("b1"), true, {{"orders", onBranch}}},
        {"JobStatusLogs", QStringLiteral("b1"), true, {{"orders", onBranch}}},
        {"ProductionMaterials", QStringLiteral("b1"), true, {{"production", onBranch}}},
        {"PurchaseItems", QStringLiteral("b1"), true, {{"purchase", onBranch}}},
        {"Categories", QStringLiteral("b1"), true, Json()},
        {"Categories", std::nullopt, true, Json()},
        {"Orders", std::nullopt, false, Json()},
        {"Orders", QString(), false, Json()},
    };
    // A null Json means that no condition is added. Shared collections such as Categories give
    // null whatever the branch, and an unrestricted user without a branch gets null for Orders
    // too. An empty branch string counts as no branch.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.collection);
        EXPECT_EQ(CloudReadApi::branchFilterForCollection(QString::fromLatin1(c.collection),
                                                          c.branch, c.restricted),
                  c.condition);
    }
}

TEST(CloudReadApiTest, CashierWithoutBranchReadsSharedDataButNoBranchData)
{
    Fixture f(std::nullopt, true);
    // The missing branch matters only for collections that hold branch data, so this read goes out
    // as usual.
    EXPECT_EQ(f.api.list("Categories", "id,name").size(), 1);
    ASSERT_EQ(f.transport.requests().size(), 1);
    EXPECT_EQ(f.transport.requests()[0].path, QStringLiteral("/items/Categories"));

    // Both spellings of "no branch", an absent value and an empty string, must be refused alike.
    for (const std::optional<QString> &branch :
         {std::optional<QString>(), std::optional(QString())}) {
        Fixture cashier(branch, true);
        try {
            (void)cashier.api.list("Orders", "id");
            ADD_FAILURE() << "an Orders read without a branch went through";
        } catch (const HttpException &) {
            ADD_FAILURE() << "the missing branch must not look like a network failure";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), kMissingBranch);
        }
        // Aggregates go through the same check, and child collections are covered as well as those
        // with a branch field.
        EXPECT_THROW((void)cashier.api.aggregate("OrderItems"), AppException);
        EXPECT_TRUE(cashier.transport.requests().isEmpty()) << "no request before the check";
    }
}

TEST(CloudReadApiTest, FilterHoldsTenantBranchAndCallerInOrder)
{
    // The conditions are joined as a list, so the order is part of what is compared: tenant first,
    // then the branch if there is one, then the caller's filter.
    const Json callerFilter = {{"status", {{"_eq", "Completed"}}}};
    const struct
    {
        const char *name;
        const char *collection;
        std::optional<QString> branch;
        bool restricted;
        Json filter;
        Json expected;
    } cases[] = {
        {"owner of every branch", "Orders", std::nullopt, false, callerFilter,
         Json::array({kTenantCondition, callerFilter})},
        {"child of a branch row", "OrderItems", QStringLiteral("b"), true, callerFilter,
         Json::array({kTenantCondition, {{"orders", {{"branch", {{"_eq", "b"}}}}}}, callerFilter})},
        {"shared collection, no filter", "Items", QStringLiteral("b"), true, Json(),
         Json::array({kTenantCondition})},
        {"an empty filter adds nothing", "Items", std::nullopt, false, Json::object(),
         Json::array({kTenantCondition})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.branch, c.restricted);
        (void)f.api.list(QString::fromLatin1(c.collection), "id", c.filter);
        ASSERT_EQ(f.transport.requests().size(), 1);
        // The _and wrapper is there even when the tenant condition stands alone, as for Items with
        // a null or an empty filter.
        EXPECT_EQ(Fixture::filterOf(f.transport.requests()[0]), (Json{{"_and", c.expected}}));
    }
}

TEST(CloudReadApiTest, QueryParametersInTheirOrderWithDefaults)
{
    Fixture f;
    (void)f.api.list("Items", "id,name,product.name");
    (void)f.api.list("Orders", "id", Json(), "-created_at,number", 20, 40);
    (void)f.api.aggregate("Stocks", Json(), {"item", "branch"});
    (void)f.api.aggregate("Orders");
    // The four calls ran one after another, so sent[0] to sent[3] match them in order.
    const QList<HttpRequest> sent = f.transport.requests();
    ASSERT_EQ(sent.size(), 4);

    // With no sort given the parameter is left out, whereas limit and offset are sent with their
    // defaults, -1 and 0.
    EXPECT_EQ(Fixture::paramNames(sent[0]), QStringList({"filter", "fields", "limit", "offset"}));
    EXPECT_EQ(Fixture::param(sent[0], "fields"), QStringLiteral("id,name,product.name"));
    EXPECT_EQ(Fixture::param(sent[0], "limit"), QStringLiteral("-1"));
    EXPECT_EQ(Fixture::param(sent[0], "offset"), QStringLiteral("0"));

    EXPECT_EQ(Fixture::paramNames(sent[1]),
              QStringList({"filter", "fields", "sort", "limit", "offset"}));
    EXPECT_EQ(Fixture::param(sent[1], "sort"), QStringLiteral("-created_at,number"));
    EXPECT_EQ(Fixture::param(sent[1], "limit"), QStringLiteral("20"));
    EXPECT_EQ(Fixture::param(sent[1], "offset"), QStringLiteral("40"));

    EXPECT_EQ(sent[2].path, QStringLiteral("/items/Stocks"));
    // An aggregate carries no fields, sort or offset. Its group columns are joined by a comma into
    // one groupBy value.
    EXPECT_EQ(Fixture::paramNames(sent[2]),
              QStringList({"filter", "aggregate[count]", "groupBy", "limit"}));
    EXPECT_EQ(Fixture::param(sent[2], "aggregate[count]"), QStringLiteral("id"));
    EXPECT_EQ(Fixture::param(sent[2], "groupBy"), QStringLiteral("item,branch"));
    EXPECT_EQ(Fixture::param(sent[2], "limit"), QStringLiteral("-1"));

    // Without group columns groupBy is left out rather than sent empty.
    EXPECT_EQ(Fixture::paramNames(sent[3]), QStringList({"filter", "aggregate[count]", "limit"}));
    // Every read hands its collection to the mirror, aggregates too.
    EXPECT_EQ(f.mirrors(), QStringList({"Items", "Orders", "Stocks", "Orders"}));
}

TEST(CloudReadApiTest, AnswersBecomeRowsAndABrokenAnswerIsAnHttpFailure)
{
    // A missing or null data member counts as zero rows. Data of another shape, such as a single
    // object or a list of numbers, is an error even with status 200, so it cannot pass for an
    // empty table.
    const struct
    {
        const char *name;
        HttpResponse response;
        int rows; // -1: HttpException
    } cases[] = {
        {"rows", jsonResponse(200, {{"data", {{{"id", "a"}}, {{"id", "b"}}}}}), 2},
        {"no data", jsonResponse(200, Json::object()), 0},
        {"null data", jsonResponse(200, {{"data", nullptr}}), 0},
        {"data not a list", jsonResponse(200, {{"data", {{"id", "a"}}}}), -1},
        {"a row not an object", jsonResponse(200, {{"data", {1, 2}}}), -1},
        {"not JSON", rawResponse(200, "<html>"), -1},
        {"server error", jsonResponse(500, Json::object()), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.transport.setHandler([&c](const HttpRequest &) { return c.response; });
        if (c.rows < 0) {
            EXPECT_THROW((void)f.api.list("Items", "id"), HttpException);
            EXPECT_TRUE(f.mirrors().isEmpty()) << "a failed read mirrors nothing";
        } else {
            EXPECT_EQ(f.api.list("Items", "id").size(), c.rows);
        }
    }
}

TEST(CloudReadApiTest, IdenticalReadsInFlightShareOneRequest)
{
    Fixture f;
    // entered tells the test that a request has reached the transport; release keeps the handler
    // there until the test lets it go. Together they hold the first read in flight for as long as
    // needed.
    QSemaphore entered;
    QSemaphore release;
    f.transport.setHandler([&](const HttpRequest &) {
        entered.release();
        release.acquire();
        return jsonResponse(200, {{"data", {{{"id", "a"}}}}});
    });

    QFuture<QList<Json>> first = runAsync([&f] { return f.api.list("Items", "id"); });
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    QSemaphore secondStarted;
    // secondStarted shows only that the task is running, not that its list call has joined the
    // pending request. The short wait further down gives it time to do so.
    QFuture<QList<Json>> second = runAsync([&f, &secondStarted] {
        secondStarted.release();
        return f.api.list("Items", "id");
    });
    ASSERT_TRUE(secondStarted.tryAcquire(1, 5000));
    // The second read joins the pending one rather than asking the server itself.
    QTest::qWait(50);
    EXPECT_EQ(f.transport.requests().size(), 1);
    // One permit is enough because one handler call is waiting. A second request would block in
    // the handler.
    release.release();
    EXPECT_EQ(resultOf(first), resultOf(second));
    EXPECT_EQ(f.transport.requests().size(), 1);
    EXPECT_EQ(f.mirrors(), QStringList({"Items"}));

    // Nothing is cached once the request is done.
    release.release();
    // This read blocks the test's own thread, so its permit had to be released beforehand.
    EXPECT_EQ(f.api.list("Items", "id").size(), 1);
    EXPECT_EQ(f.transport.requests().size(), 2);
    EXPECT_EQ(f.mirrors(), QStringList({"Items", "Items"}));
}

TEST(CloudReadApiTest, AFailedRequestFailsEveryWaiterAndIsNotKept)
{
    Fixture f;
    QSemaphore entered;
    QSemaphore release;
    // Written by the test and read by the handler on a worker thread, hence atomic.
    std::atomic<bool> fail = true;
    f.transport.setHandler([&](const HttpRequest &) {
        entered.release();
        release.acquire();
        return fail ? jsonResponse(503, Json::object())
                    : jsonResponse(200, {{"data", Json::array()}});
    });
    // The second read goes through a session and the first through the api itself, so the test
    // also covers sharing a pending request between the two.
    const std::shared_ptr<CloudReadApi> session = f.api.readSession();
    QFuture<QList<Json>> first = runAsync([&f] { return f.api.list("Items", "id"); });
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    QSemaphore secondStarted;
    QFuture<QList<Json>> second = runAsync([&session, &secondStarted] {
        secondStarted.release();
        return session->list("Items", "id");
    });
    ASSERT_TRUE(secondStarted.tryAcquire(1, 5000));
    QTest::qWait(50);
    release.release();
    // Both futures rethrow the failure of the single request; the waiter does not retry on its
    // own.
    EXPECT_THROW((void)resultOf(first), HttpException);
    EXPECT_THROW((void)resultOf(second), HttpException);
    EXPECT_EQ(f.transport.requests().size(), 1);

    // The session did not keep the failure: the same read asks again.
    fail = false;
    release.release();
    // The handler now answers with an empty list, so an empty result without an exception proves
    // that the new answer was used.
    EXPECT_TRUE(session->list("Items", "id").isEmpty());
    EXPECT_EQ(f.transport.requests().size(), 2);
}

TEST(CloudReadApiTest, ReadSessionAnswersARepeatedReadOnceAndMirrorsAfterTheBody)
{
    Fixture f;
    // The body's return value is passed through. The transport answers one row per read, so three
    // reads give 3 even though the last two are answered from the session.
    const int rows = CloudReadApi::withReadSession(f.api, [&f](CloudReadApi &session) {
        int total = 0;
        for (int i = 0; i < 3; ++i)
            total += int(session.list("Orders", "id,number").size());
        EXPECT_TRUE(f.mirrors().isEmpty()) << "mirrors wait for the body";
        return total;
    });
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(f.transport.requestsTo("/items/Orders").size(), 1);
    // Three reads of one collection lead to a single mirror.
    EXPECT_EQ(f.mirrors(), QStringList({"Orders"}));

    // Outside the session the same read goes to the server again.
    (void)f.api.list("Orders", "id,number");
    EXPECT_EQ(f.transport.requestsTo("/items/Orders").size(), 2);
}

TEST(CloudReadApiTest, ABodyThatThrowsStillMirrorsWhatItRead)
{
    Fixture f;
    // The lambda ends in a throw, so without the explicit int its return type would be void.
    EXPECT_THROW(CloudReadApi::withReadSession(f.api,
                                               [](CloudReadApi &session) -> int {
                                                   (void)session.list("Items", "id");
                                                   (void)session.aggregate("Stocks");
                                                   (void)session.list("Items", "id,name");
                                                   throw std::runtime_error("body failed");
                                               }),
                 std::runtime_error);
    // Items was read twice with different fields, yet it is listed once: mirrors are collected by
    // collection, in the order of the first read.
    EXPECT_EQ(f.mirrors(), QStringList({"Items", "Stocks"}));
}
