/*
 * Plays the server for DirectusClient with a handler on a fake transport: a test sends a request
 * through the client, then checks the answer or HttpException, the requests recorded and the
 * tokens left in storage. The fixture starts signed in, so a test that needs another session saves
 * or clears tokens before it sends. The path most tests share is a 401 that leads to a refresh
 * with the stored refresh token, a new pair in storage and the same request sent again. Pauses
 * between tries are recorded rather than slept, so the retry schedule can be compared exactly.
 */
#include "data/remote/directus_client.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/http_error_code.h"
#include "foundation/utils/json.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace {

// httpStatusOf compares this body too, so a test can tell the first 401 from whatever the refresh
// answered, which in the refusal tests is "{}".
const QByteArray kExpired =
    R"({"errors":[{"message":"Token expired.","extensions":{"code":"TOKEN_EXPIRED"}}]})";

// Builds the body of a successful refresh. expires is a lifetime in milliseconds, not an instant:
// 60000 at clock 1700000000 s is stored as 1700000060000. With nullopt the key is left out
// altogether.
Json refreshAnswer(const QString &access, const QString &refresh, std::optional<qint64> expires)
{
    Json data = {{"access_token", access}, {"refresh_token", refresh}};
    if (expires)
        data["expires"] = *expires;
    return {{"data", data}};
}

// GoogleTest builds a new fixture for each test, so storage, recorded requests and waits start
// empty every time. Within one test they pile up over the cases of a table, which is why the loops
// clear them or count from a starting size.
class DirectusClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An expiry of 5 ms is long past, yet ordinary requests still go out with a1: for them it
        // is a 401, not the stored expiry, that starts a refresh.
        tokens.save(QStringLiteral("a1"), 5, QStringLiteral("r1"), QStringLiteral("u-1"));
    }

    // The server: the current access token opens every door; "/auth/refresh" answers `refresh`.
    void serve(std::function<HttpResponse(const HttpRequest &)> refresh,
               QByteArray validToken = "Bearer a2")
    {
        // The arguments are captured by value because the handler runs after serve() has returned.
        // The refresh path is tested first, since that request carries no bearer and would
        // otherwise get the 401 below.
        transport.setHandler([refresh, validToken](const HttpRequest &request) {
            if (request.path == QLatin1String("/auth/refresh"))
                return refresh(request);
            if (request.header("Authorization") == validToken)
                return jsonResponse(200, {{"data", {{"ok", true}}}});
            return rawResponse(401, kExpired);
        });
    }

    // Returns 0 when the call succeeds, so a missing failure shows up as 0 against the expected
    // 401. An exception of another type is not caught here and fails the test.
    int httpStatusOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const HttpException &error) {
            EXPECT_EQ(error.body(), QString::fromUtf8(kExpired));
            return error.status();
        }
        return 0;
    }

    // Members are built in this order and destroyed in reverse: tokens needs storage and queue,
    // and client needs transport, tokens and waits. Moving client up would hand it objects that do
    // not exist yet.
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    // The waits before a rate-limited request is sent again, kept instead of slept.
    std::vector<std::chrono::milliseconds> waits;
    // Four tries in all, so at most three waits: 250, 500 and 750 ms when the server names no
    // longer one, and never more than 5000 ms.
    DirectusClient client{
        transport, tokens,
        RateLimitRetry{4, std::chrono::milliseconds(250), std::chrono::milliseconds(5000),
                       [this](std::chrono::milliseconds pause) { waits.push_back(pause); }, {}}};
};

// An empty authorization in the table means that no bearer may be sent. Logout shares the "/auth"
// prefix but acts on the session, so it carries the token like any other request.
TEST_F(DirectusClientTest, BearerGoesOnEveryRequestButTheSignInFamily)
{
    transport.setHandler([](const HttpRequest &) { return jsonResponse(200, Json::object()); });
    const struct
    {
        const char *path;
        QByteArray authorization;
    } cases[] = {
        {"/auth/login", {}},        {"/auth/password/request", {}},
        {"/auth/refresh", {}},      {"/auth/logout", "Bearer a1"},
        {"/users/me", "Bearer a1"}, {"/items/Orders", "Bearer a1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        client.post(QString::fromLatin1(c.path), Json::object());
        const HttpRequest sent = transport.requests().last();
        EXPECT_EQ(sent.header("Authorization"), c.authorization);
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
    }
}

// Signed out (no token stored), nothing that needs the session leaves the device: it fails at
// once, as the server would answer it. The sign-in family still goes, without a header.
TEST_F(DirectusClientTest, WithoutAStoredTokenOnlyTheSignInFamilyIsSent)
{
    // Undoes the session that SetUp saved, refresh token included.
    tokens.clear();
    transport.setHandler([](const HttpRequest &) { return jsonResponse(200, Json::object()); });
    const struct
    {
        const char *method;
        const char *path;
        // Decides both expectations: true means one more recorded request and no exception, false
        // means no request and a 401 raised by the client itself. Logout is sent even now, only
        // without the bearer it has when signed in.
        bool sent;
    } cases[] = {
        {"GET", "/items/Orders", false},
        {"GET", "/items/SettingGeneral", false},
        {"PATCH", "/items/DiningTables/1", false},
        {"GET", "/users/me", false},
        {"GET", "/files", false},
        {"POST", "/auth/login", true},
        {"POST", "/auth/password/request", true},
        {"POST", "/auth/logout", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // The transport keeps the requests of earlier cases, so only the growth counts.
        const qsizetype before = transport.requests().size();
        HttpRequest request;
        request.method = c.method;
        request.path = QString::fromLatin1(c.path);
        int status = 0;
        try {
            (void)client.send(request);
        } catch (const HttpException &error) {
            status = error.status();
        }
        EXPECT_EQ(transport.requests().size() - before, c.sent ? 1 : 0);
        EXPECT_EQ(status, c.sent ? 0 : 401);
        if (c.sent) {
            EXPECT_TRUE(transport.requests().last().header("Authorization").isEmpty());
        }
    }
}

// The token for a connection of the device's own (the realtime socket): the stored one while it
// is good, renewed through the refresh when it has lapsed, is about to, or was just refused;
// none when signed out or when the renewal is refused.
TEST_F(DirectusClientTest, AFreshAccessTokenIsRenewedWhenLapsingOrRefused)
{
    // The clock is set in seconds while expiries are in milliseconds; both values here name the
    // same instant.
    const ScopedFixedClock clock(1700000000);
    const qint64 now = 1700000000000;
    const struct
    {
        const char *name;
        const char *stored;
        // Ten minutes ahead counts as good, while ten seconds ahead is already too close and is
        // renewed. The refused token matters only if it is the stored one: a refusal of a0 says
        // nothing about a1, so a1 is kept.
        qint64 expiresAt;
        const char *refused;
        int refreshStatus;
        std::optional<QString> expected;
    } cases[] = {
        {"good", "a1", now + 600'000, "", 200, QStringLiteral("a1")},
        {"lapsed", "a1", now - 1, "", 200, QStringLiteral("a2")},
        {"about to lapse", "a1", now + 10'000, "", 200, QStringLiteral("a2")},
        {"refused", "a1", now + 600'000, "a1", 200, QStringLiteral("a2")},
        {"an older one refused", "a1", now + 600'000, "a0", 200, QStringLiteral("a1")},
        {"renewal refused", "a1", now - 1, "", 401, std::nullopt},
        {"signed out", "", now + 600'000, "", 200, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Saved anew for each case, because the one before may have replaced the tokens or, after
        // a refused renewal, cleared them.
        tokens.save(QString::fromLatin1(c.stored), c.expiresAt, QStringLiteral("r1"));
        int refreshes = 0;
        serve([&refreshes, status = c.refreshStatus](const HttpRequest &) {
            ++refreshes;
            return status == 200 ? jsonResponse(200, refreshAnswer("a2", "r2", 900000))
                                 : rawResponse(status, kExpired);
        });
        EXPECT_EQ(client.freshAccessToken(QString::fromLatin1(c.refused)), c.expected);
        // A refresh is due when the result differs from a stored, non-empty token. For "renewal
        // refused" nullopt differs from a1, so one refresh is expected although it fails; for
        // "signed out" the stored text is empty, so none is, even with r1 at hand.
        const bool renewed = c.expected != QString::fromLatin1(c.stored) && *c.stored;
        EXPECT_EQ(refreshes, renewed ? 1 : 0);
    }
}

TEST_F(DirectusClientTest, A401RefreshesOnceAndResendsWithTheNewToken)
{
    const ScopedFixedClock clock(1700000000);
    const struct
    {
        const char *name;
        const char *path;
        std::optional<qint64> expires;
        // The clock's 1700000000000 ms plus the lifetime: 60000 gives 1700000060000, and the
        // default of 900000 gives 1700000900000.
        const char *storedExpiry;
    } cases[] = {
        {"one minute", "/users/me", 60000, "1700000060000"},
        {"no expires: 15 minutes", "/auth/logout", std::nullopt, "1700000900000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Names no uid, so the u-1 checked at the end is the one SetUp saved: neither this save
        // nor the refresh may lose it.
        tokens.save(QStringLiteral("a1"), 5, QStringLiteral("r1"));
        const qsizetype before = transport.requests().size();
        serve([&c](const HttpRequest &request) {
            EXPECT_EQ(requestJson(request), Json({{"refresh_token", "r1"}, {"mode", "json"}}));
            return jsonResponse(
                200, refreshAnswer(QStringLiteral("a2"), QStringLiteral("r2"), c.expires));
        });

        const Json answer = client.post(QString::fromLatin1(c.path), Json::object());

        EXPECT_EQ(answer, Json({{"data", {{"ok", true}}}}));
        const QList<HttpRequest> sent = transport.requests().mid(before);
        // Fatal on purpose, as the lines below index up to sent[2]. The three are the first
        // attempt, the refresh and the resend.
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[0].header("Authorization"), "Bearer a1");
        EXPECT_EQ(sent[1].path, QStringLiteral("/auth/refresh"));
        // The refresh token in the body identifies the session here, so the expired bearer stays
        // off this request.
        EXPECT_TRUE(sent[1].header("Authorization").isEmpty());
        EXPECT_EQ(sent[2].header("Authorization"), "Bearer a2");
        EXPECT_EQ(sent[2].path, sent[0].path);
        // A write must be repeated whole; a resend with an empty body would change what the server
        // stores.
        EXPECT_EQ(sent[2].body, sent[0].body);
        const QHash<QString, QString> stored = storage.entries();
        EXPECT_EQ(stored.value(QStringLiteral("bd_access_token")), QStringLiteral("a2"));
        EXPECT_EQ(stored.value(QStringLiteral("bd_refresh_token")), QStringLiteral("r2"));
        EXPECT_EQ(stored.value(QStringLiteral("bd_token_expiry")), QLatin1String(c.storedExpiry));
        EXPECT_EQ(stored.value(QStringLiteral("bd_uid")), QStringLiteral("u-1"));
    }
}

// These three statuses are a verdict on the refresh token itself, so keeping it would only repeat
// the failure. The tokens are saved again in each round because the round before has emptied the
// storage.
TEST_F(DirectusClientTest, ARefusedRefreshClearsEveryTokenAndReturnsTheFirst401)
{
    for (const int refusal : {400, 401, 403}) {
        SCOPED_TRACE(refusal);
        tokens.save(QStringLiteral("a1"), 5, QStringLiteral("r1"), QStringLiteral("u-1"));
        serve([refusal](const HttpRequest &) { return rawResponse(refusal, "{}"); });

        EXPECT_EQ(httpStatusOf([this] { client.get(QStringLiteral("/users/me")); }), 401);
        EXPECT_TRUE(storage.entries().isEmpty());
        EXPECT_EQ(transport.requests().last().path, QStringLiteral("/auth/refresh"));
    }
}

// None of these answers says that the refresh token is bad, so the user must stay signed in. The
// refresh's own error, even one thrown by the transport, must not replace the 401 the caller is
// waiting for.
TEST_F(DirectusClientTest, ARefreshThatFailsOtherwiseKeepsTheTokensAndReturnsTheFirst401)
{
    const struct
    {
        const char *name;
        std::function<HttpResponse(const HttpRequest &)> refresh;
    } cases[] = {
        {"server error", [](const HttpRequest &) { return rawResponse(500, "{}"); }},
        {"no connection",
         [](const HttpRequest &) -> HttpResponse {
             throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("putus"));
         }},
        {"answer not JSON", [](const HttpRequest &) { return rawResponse(200, "<html>"); }},
        {"tokens of the wrong type",
         [](const HttpRequest &) {
             // Valid JSON with a number where the token belongs: nothing of it may be saved, not
             // even the well-formed refresh token beside it.
             return jsonResponse(200, {{"data", {{"access_token", 5}, {"refresh_token", "r"}}}});
         }},
        {"no data", [](const HttpRequest &) { return jsonResponse(200, Json::object()); }},
    };
    // Taken once for all cases: since no case may change the storage, each starts from the same
    // tokens.
    const QHash<QString, QString> before = storage.entries();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.refresh);

        EXPECT_EQ(httpStatusOf([this] { client.get(QStringLiteral("/items/Orders")); }), 401);
        EXPECT_EQ(storage.entries(), before);
    }
}

TEST_F(DirectusClientTest, WithoutARefreshTokenA401GoesStraightToTheCaller)
{
    // The access token is there but the refresh token is empty, so a refresh has nothing to send.
    // The single recorded request shows that the handler's 500 was never asked for.
    tokens.save(QStringLiteral("a1"), 5, QString());
    serve([](const HttpRequest &) { return rawResponse(500, "{}"); });

    EXPECT_EQ(httpStatusOf([this] { client.get(QStringLiteral("/users/me")); }), 401);
    EXPECT_EQ(transport.requests().size(), 1);
}

TEST_F(DirectusClientTest, A401OnTheSignInFamilyStartsNoRefresh)
{
    transport.setHandler([](const HttpRequest &) { return rawResponse(401, kExpired); });
    // The fixture still holds r1, so a refresh would be possible and its absence is a decision of
    // the client. Were a refused "/auth/refresh" to start another refresh, the client would keep
    // asking itself.
    for (const char *path : {"/auth/login", "/auth/refresh", "/auth/password/request"}) {
        SCOPED_TRACE(path);
        const qsizetype before = transport.requests().size();

        EXPECT_EQ(httpStatusOf([this, path] { client.post(QString::fromLatin1(path), {}); }), 401);
        EXPECT_EQ(transport.requests().size(), before + 1);
    }
}

// The refresh succeeds, but the server takes no token it hands out. The three requests are the
// attempt, the refresh and one resend; the second 401 ends it, where another refresh could go on
// for ever.
TEST_F(DirectusClientTest, AResentRequestThatGets401AgainGoesToTheCaller)
{
    serve(
        [](const HttpRequest &) {
            return jsonResponse(200,
                                refreshAnswer(QStringLiteral("a2"), QStringLiteral("r2"), 900000));
        },
        "Bearer never-valid");

    EXPECT_EQ(httpStatusOf([this] { client.get(QStringLiteral("/items/Orders")); }), 401);
    EXPECT_EQ(transport.requests().size(), 3);
    EXPECT_EQ(transport.requestsTo(QStringLiteral("/auth/refresh")).size(), 1);
}

TEST_F(DirectusClientTest, ConcurrentRequestsThatMeet401ShareOneRefresh)
{
    constexpr int kRequests = 4;
    // Guards the two counters, as the handler runs on all worker threads. The refresh waits on the
    // condition variable, which releases the lock so the other requests can still come in and be
    // counted. The ten-second limit turns a missing request into a failed test instead of a hang.
    std::mutex mutex;
    std::condition_variable answered;
    int unauthorized = 0;
    int refreshesWithR1 = 0;
    transport.setHandler([&](const HttpRequest &request) {
        std::unique_lock lock(mutex);
        if (request.path == QLatin1String("/auth/refresh")) {
            // Answer only after every first attempt has met its 401, so they all overlap.
            answered.wait_for(lock, std::chrono::seconds(10),
                              [&] { return unauthorized == kRequests; });
            // Only the first use of r1 gets a new pair: the counter is 0 at that comparison and 1
            // at the next. A second refresh would be refused and spoil some of the answers.
            if (requestJson(request).at("refresh_token") != "r1" || refreshesWithR1++ > 0)
                return rawResponse(401, "{}"); // refresh tokens are single-use
            return jsonResponse(200,
                                refreshAnswer(QStringLiteral("a2"), QStringLiteral("r2"), 900000));
        }
        if (request.header("Authorization") == "Bearer a2")
            return jsonResponse(200, {{"data", {{"ok", true}}}});
        ++unauthorized;
        answered.notify_all();
        return rawResponse(401, kExpired);
    });

    // Sized before the threads start: each worker writes only its own element, so no lock is
    // needed and nothing is moved meanwhile.
    std::vector<Json> answers(kRequests);
    std::vector<std::thread> workers;
    for (int i = 0; i < kRequests; ++i) {
        workers.emplace_back([this, &answers, i] {
            try {
                answers[i] = client.get(QStringLiteral("/items/Orders"));
            } catch (const std::exception &error) {
                // An exception that leaves a thread's function ends the whole process, so its text
                // is kept as the answer and fails the comparison after the join.
                answers[i] = Json(error.what());
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();

    for (const Json &answer : answers)
        EXPECT_EQ(answer, Json({{"data", {{"ok", true}}}}));
    EXPECT_EQ(transport.requestsTo(QStringLiteral("/auth/refresh")).size(), 1);
    // Each of the four requests goes out twice, once with a1 and once with a2.
    EXPECT_EQ(transport.requestsTo(QStringLiteral("/items/Orders")).size(), 2 * kRequests);
    EXPECT_EQ(tokens.refreshToken(), QStringLiteral("r2"));
}

TEST_F(DirectusClientTest, FailuresGiveTheirShortCode)
{
    // With an answer from the server the code is "HTTP" and its status; without a usable one it is
    // "NET" and the kind of failure. A 200 whose JSON breaks off belongs to the second group.
    const struct
    {
        const char *name;
        std::function<HttpResponse(const HttpRequest &)> answer;
        const char *code;
    } cases[] = {
        {"forbidden", [](const HttpRequest &) { return rawResponse(403, "{}"); }, "HTTP 403"},
        {"server error", [](const HttpRequest &) { return rawResponse(503, ""); }, "HTTP 503"},
        {"too many requests", [](const HttpRequest &) { return rawResponse(429, "{}"); },
         "HTTP 429"},
        {"silence",
         [](const HttpRequest &) -> HttpResponse {
             throw HttpException(HttpFailureKind::ReceiveTimeout, QStringLiteral("diam"));
         },
         "NET receiveTimeout"},
        {"malformed body", [](const HttpRequest &) { return rawResponse(200, "{\"data\":"); },
         "NET badResponse"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        transport.setHandler(c.answer);
        try {
            client.get(QStringLiteral("/items/Orders"));
            // Reached only if get() returned. It is non-fatal, so the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const HttpException &error) {
            EXPECT_EQ(errorCode(error), QLatin1String(c.code));
        }
    }
}

TEST_F(DirectusClientTest, ARateLimitedRequestWaitsAndIsSentAgain)
{
    using std::chrono::milliseconds;
    const struct
    {
        const char *name;
        int limited;      // answers of 429 before the server lets it through
        QByteArray after; // the Retry-After of each
        bool passes;
        // The wait is the longer of the growing step and what the server asks, up to 5000 ms. "0"
        // leaves the first step of 250; "9" asks for 9000 and is cut to 5000; "1" gives 1000,
        // above every step. Four refusals use up the four tries with three waits, as nothing is
        // waited for after the last.
        std::vector<milliseconds> waits;
    } cases[] = {
        {"once, asking for nothing", 1, "0", true, {milliseconds(250)}},
        {"the waits grow", 3, "", true, {milliseconds(250), milliseconds(500), milliseconds(750)}},
        {"the server's wait is kept, up to the longest",
         2,
         "9",
         true,
         {milliseconds(5000), milliseconds(5000)}},
        {"a limit that outlasts the tries",
         4,
         "1",
         false,
         {milliseconds(1000), milliseconds(1000), milliseconds(1000)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        waits.clear();
        int answered = 0;
        transport.setHandler([&](const HttpRequest &request) {
            EXPECT_EQ(request.header("Authorization"), "Bearer a1");
            if (++answered <= c.limited)
                return HttpResponse{429, "{}", {{"Retry-After", c.after}}};
            return jsonResponse(200, {{"data", {{"ok", true}}}});
        });
        try {
            const Json answer = client.get(QStringLiteral("/items/Orders"));
            EXPECT_TRUE(c.passes);
            EXPECT_EQ(answer["data"]["ok"], true);
        } catch (const HttpException &error) {
            EXPECT_FALSE(c.passes);
            // What reaches the caller is a connection failure: a read falls back on its local
            // copy, an outbox entry waits for the next push.
            EXPECT_EQ(error.status(), 429);
            EXPECT_TRUE(isConnectionFailure(error));
        }
        EXPECT_EQ(waits, c.waits);
    }

    // A request with a deadline does not wait past it.
    waits.clear();
    // The server asks for 3000 ms and the caller allows 2000, so the client gives up at once and
    // records no wait.
    transport.setHandler([](const HttpRequest &) {
        return HttpResponse{429, "{}", {{"Retry-After", "3"}}};
    });
    EXPECT_THROW((void)client.get(QStringLiteral("/users/me"), {}, milliseconds(2000)),
                 HttpException);
    EXPECT_TRUE(waits.empty());
}

TEST_F(DirectusClientTest, AWriteMetWhileItsOrderIsBeingWrittenIsSentAgain)
{
    using std::chrono::milliseconds;
    // Builds the server's error body around a code. All cases are 409, so only this code can tell
    // a busy order from a final refusal.
    const auto refusal = [](const char *code) {
        return QByteArray(R"({"errors":[{"message":"x","extensions":{"code":")") + code
               + R"("}}]})";
    };
    const struct
    {
        const char *name;
        int status;
        QByteArray body;
        int refused; // answers of the refusal before the server takes the write
        // For the last two cases a second try would succeed, as refused is 1. That passes is false
        // there shows that no second try was made.
        bool passes;
        std::vector<milliseconds> waits;
    } cases[] = {
        {"busy once", 409, refusal("SALE_BEING_WRITTEN"), 1, true, {milliseconds(250)}},
        {"busy through every try",
         409,
         refusal("SALE_BEING_WRITTEN"),
         4,
         false,
         {milliseconds(250), milliseconds(500), milliseconds(750)}},
        // A judgement of the write is not asked again.
        {"finished", 409, refusal("SALE_ALREADY_FINISHED"), 1, false, {}},
        {"another conflict", 409, refusal("RECORD_NOT_UNIQUE"), 1, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        waits.clear();
        int answered = 0;
        transport.setHandler([&](const HttpRequest &request) {
            // Checked on every try, so a resend must carry the same write.
            EXPECT_EQ(request.body, R"({"qty":2})");
            if (++answered <= c.refused)
                return HttpResponse{c.status, c.body, {}};
            return jsonResponse(200, {{"data", {{"id", "l1"}}}});
        });
        try {
            const Json answer = client.patch(QStringLiteral("/items/OrderItems/l1"), {{"qty", 2}});
            EXPECT_TRUE(c.passes);
            EXPECT_EQ(answer["data"]["id"], "l1");
        } catch (const HttpException &error) {
            EXPECT_FALSE(c.passes);
            EXPECT_EQ(error.status(), 409);
            // The case name is part of the test: those that begin with "busy" must be recognised
            // as busy answers, so renaming a case changes what is expected. Unlike a lasting 429,
            // a busy 409 is not a connection failure.
            EXPECT_EQ(isBusyAnswer(error), QByteArray(c.name).startsWith("busy"));
            EXPECT_FALSE(isConnectionFailure(error));
        }
        EXPECT_EQ(waits, c.waits);
    }
}

// The answer belongs to a session that is already gone. Saving a-late would put one user's tokens
// under another's uid, and clearing on the refusal would sign the next user out, so both cases
// must leave the new session untouched.
TEST_F(DirectusClientTest, ARefreshAnsweredAfterTheSessionChangedSavesAndClearsNothing)
{
    const struct
    {
        const char *name;
        HttpResponse answer;
    } cases[] = {
        {"new tokens", jsonResponse(200, refreshAnswer("a-late", "r-late", 900000))},
        {"refused", rawResponse(401, kExpired)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tokens.save(QStringLiteral("a1"), 5, QStringLiteral("r1"), QStringLiteral("u-1"));
        serve([this, &c](const HttpRequest &) {
            // A sign-out and the next sign-in happen while the refresh is on its way.
            tokens.epoch().advance();
            tokens.clear();
            tokens.save(QStringLiteral("a-next"), 5, QStringLiteral("r-next"),
                        QStringLiteral("u-next"));
            return c.answer;
        });

        EXPECT_EQ(httpStatusOf([this] { client.get(QStringLiteral("/items/Orders")); }), 401);
        EXPECT_EQ(tokens.accessToken(), QStringLiteral("a-next"));
        EXPECT_EQ(tokens.refreshToken(), QStringLiteral("r-next"));
        EXPECT_EQ(tokens.uid(), QStringLiteral("u-next"));
    }
}

// A portal or proxy answers in the server's place, so its status says nothing about the request.
// Such answers must count as connection failures, while a 403 with a JSON body is the server's own
// and must not.
TEST_F(DirectusClientTest, WhatACaptivePortalAnswersIsANetworkFailureNotARefusal)
{
    const QByteArray page = "<html><body>Masuk ke Wi-Fi</body></html>";
    const struct
    {
        const char *name;
        HttpResponse answer;
        DirectusClient::Accept accept;
        bool network;
    } cases[] = {
        {"redirect",
         {302, page, {{"Location", "http://portal.example/"}}},
         DirectusClient::Accept::Success,
         true},
        {"temporary redirect", {307, {}, {}}, DirectusClient::Accept::Success, true},
        {"proxy sign-in", {407, page, {}}, DirectusClient::Accept::Success, true},
        {"proxy sign-in for a file", {407, page, {}}, DirectusClient::Accept::BelowError, true},
        {"a page instead of JSON", {200, page, {}}, DirectusClient::Accept::Success, true},
        {"the server's own refusal", {403, "{}", {}}, DirectusClient::Accept::Success, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        transport.setHandler([&c](const HttpRequest &) { return c.answer; });
        HttpRequest request;
        request.path = QStringLiteral("/items/Orders");
        try {
            // get() parses the body, which is what makes a 200 with a page fail; send() returns
            // the raw response, judged by the accept rule.
            if (c.accept == DirectusClient::Accept::Success)
                (void)client.get(request.path);
            else
                (void)client.send(request, c.accept);
            ADD_FAILURE() << "no failure";
        } catch (const HttpException &error) {
            EXPECT_EQ(isConnectionFailure(error), c.network);
        }
    }

    // A not-modified answer still reaches a caller that takes it.
    transport.setHandler([](const HttpRequest &) { return rawResponse(304, {}); });
    HttpRequest asset;
    asset.path = QStringLiteral("/assets/f1");
    // Here BelowError lets a 3xx through as a normal response, whereas the 302 and 307 above,
    // asked for with Success, are thrown.
    EXPECT_EQ(client.send(asset, DirectusClient::Accept::BelowError).status, 304);
}

TEST(DirectusClientPathTest, IdsStayOneSegmentAndFiltersAreJsonText)
{
    // Each list entry becomes one path segment. The slashes, "?", "#" and space inside the id are
    // percent-encoded, so the ".." cannot climb to another path and nothing after "?" or "#" is
    // read as a query or fragment.
    EXPECT_EQ(DirectusClient::path({QStringLiteral("items"), QStringLiteral("Orders"),
                                    QStringLiteral("../a/b?c#d e")}),
              QStringLiteral("/items/Orders/..%2Fa%2Fb%3Fc%23d%20e"));

    // The quote and braces in the name would end the string early if it were pasted into the
    // filter text. Parsing the value back to an equal object shows that they were escaped.
    const Json filter = {{"name", {{"_eq", "a\"},{\"x"}}}};
    const auto [name, value] = DirectusClient::filterParam(filter);
    EXPECT_EQ(name, QStringLiteral("filter"));
    EXPECT_EQ(Json::parse(value.toStdString()), filter);
}

} // namespace
