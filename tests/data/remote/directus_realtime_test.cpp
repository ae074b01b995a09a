/*
 * Runs DirectusRealtime against a fake websocket peer that keeps every connection and the messages
 * it received. An attempt asks the token source first, then opens the socket, signs in and
 * subscribes to each collection; a failure on the way or a lost connection schedules the next
 * attempt until dispose(). Most tests swap the retry delay for zero, some recording what the
 * default rule would have given. The work is asynchronous, so each test turns the Qt event loop
 * until a state is reached, and uses staysFalse for things that must not happen.
 */
#include "data/remote/directus_realtime.h"

#include "foundation/utils/json.h"
#include "support/fake_realtime_peer.h"
#include "support/wait.h"

#include <QPromise>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

// An upper limit for a slow machine, not a pause: qWaitFor returns as soon as its condition holds.
constexpr int WaitMs = 15000;

// Gives the same token at every attempt, whichever was refused before, through a future that is
// already finished.
DirectusRealtime::TokenSource tokenOf(std::optional<QString> token)
{
    return [token](const QString &) { return QtFuture::makeReadyFuture(token); };
}

// Records the delay the default rule gives for each scheduled retry, and retries at once.
struct RecordedDelays
{
    std::vector<long long> seconds;

    // The returned function points back to this object, which therefore has to outlive the client:
    // the tests declare it first, so it is destroyed last. Returning zero lets a schedule of
    // minutes run through in moments.
    DirectusRealtime::RetryDelay rule()
    {
        return [this](int attempt) {
            seconds.push_back(std::chrono::duration_cast<std::chrono::seconds>(
                                  DirectusRealtime::defaultRetryDelay(attempt))
                                  .count());
            return 0ms;
        };
    }
};

struct Events
{
    // One entry for each change passed on; nullopt stands for a change whose message named no uid.
    std::vector<std::optional<QString>> uids;

    DirectusRealtime::EventCallback callback()
    {
        return [this](const std::optional<QString> &uid) { uids.push_back(uid); };
    }
};

} // namespace

TEST(DirectusRealtimeTest, AddressAndDefaultDelays)
{
    // The scheme follows the base, http to ws and https to wss, and trailing slashes are dropped
    // before the path is added, however many there are.
    const struct
    {
        const char *base;
        const char *ws;
    } addresses[] = {
        {"http://127.0.0.1:8055", "ws://127.0.0.1:8055/websocket"},
        {"https://cloud.example.id/", "wss://cloud.example.id/websocket"},
        {"http://host:1///", "ws://host:1/websocket"},
    };
    for (const auto &a : addresses) {
        SCOPED_TRACE(a.base);
        EXPECT_EQ(DirectusRealtime::wsUrl(QString::fromLatin1(a.base)).toString(),
                  QString::fromLatin1(a.ws));
    }

    // The delay doubles with each attempt and stops at 60 s: attempt 5 gives 32, and attempt 6
    // would give 64. Attempt 0 is treated like 1. Attempt 40 checks that the doubling does not
    // overflow on a long outage.
    const std::pair<int, std::chrono::milliseconds> delays[] = {
        {0, 2s}, {1, 2s}, {2, 4s}, {3, 8s}, {4, 16s}, {5, 32s}, {6, 60s}, {7, 60s}, {40, 60s}};
    for (const auto &[attempt, delay] : delays) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(DirectusRealtime::defaultRetryDelay(attempt), delay);
    }
}

TEST(DirectusRealtimeTest, SignsInThenSubscribesEachCollectionOfTheTenantInOrder)
{
    FakeRealtimePeer peer;
    DirectusRealtime client(peer.baseUrl(), QStringLiteral("tenant-1"),
                            {QStringLiteral("Orders"), QStringLiteral("DiningTables")},
                            tokenOf(QStringLiteral("access-1")));
    Events events;
    client.connect(events.callback());

    // The count is tested first because last() needs a connection to exist. Three messages are one
    // sign-in and two subscriptions.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.connectionCount() == 1 && peer.last().received.size() == 3; }, WaitMs));
    const FakeRealtimePeer::Connection &c = peer.last();
    EXPECT_EQ(c.path, QStringLiteral("/websocket"));
    // Compared as text, so the order of the keys counts as well.
    EXPECT_EQ(c.received.at(0).dump(), R"({"type":"auth","access_token":"access-1"})");
    // The filter limits the subscription to the tenant's own rows, and only the id is asked for.
    // The collection's name doubles as uid, which is how a later change tells the callback where
    // it happened.
    EXPECT_EQ(c.received.at(1).dump(),
              R"({"type":"subscribe","collection":"Orders","uid":"Orders","query":)"
              R"({"filter":{"subscription":{"_eq":"tenant-1"}},"fields":["id"],"limit":1}})");
    EXPECT_EQ(c.received.at(2).value("collection", std::string()), "DiningTables");
    EXPECT_EQ(c.received.at(2).value("uid", std::string()), "DiningTables");
    EXPECT_EQ(client.attempt(), 0);
}

TEST(DirectusRealtimeTest, AnswersPingsAndPassesOnChangesButNotInitOrJunk)
{
    FakeRealtimePeer peer;
    DirectusRealtime client(peer.baseUrl(), QStringLiteral("tenant-1"), {QStringLiteral("Orders")},
                            tokenOf(QStringLiteral("access-1")));
    Events events;
    client.connect(events.callback());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.connectionCount() == 1 && peer.last().count("subscribe") == 1; },
        WaitMs));
    FakeRealtimePeer::Connection &c = peer.last();

    // None of the first four messages may reach the callback: the answer to the subscription
    // itself, text that is not JSON, JSON that is not an object, and an unknown type.
    peer.send(
        c,
        {{"type", "subscription"}, {"event", "init"}, {"data", Json::array()}, {"uid", "Orders"}});
    peer.sendText(c, QStringLiteral("not json"));
    peer.sendText(c, QStringLiteral("[1,2]"));
    peer.send(c, {{"type", "items"}, {"uid", "Orders"}});
    peer.send(c, {{"type", "ping"}});
    for (const char *event : {"create", "update", "delete"})
        peer.send(c, {{"type", "subscription"}, {"event", event}, {"uid", "Orders"}});
    peer.send(c, {{"type", "subscription"}, {"event", "create"}});
    // Messages on one socket arrive in order, so once the fourth change is here everything sent
    // before it has been handled too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.uids.size() == 4; }, WaitMs));

    const std::vector<std::optional<QString>> expected{
        QStringLiteral("Orders"), QStringLiteral("Orders"), QStringLiteral("Orders"), std::nullopt};
    EXPECT_EQ(events.uids, expected);

    // A second ping, answered too: by then every answer to the first one has arrived.
    peer.send(c, {{"type", "ping"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.count("pong") == 2; }, WaitMs));
    // Two pings must give exactly two pongs, so the count is watched a while longer for a surplus
    // one.
    EXPECT_TRUE(staysFalse([&] { return c.count("pong") > 2; }));
    EXPECT_EQ(c.received.back().dump(), R"({"type":"pong"})");
    // Neither the junk nor the missing uid may cost the connection: it is still the first one and
    // still open.
    EXPECT_EQ(peer.connectionCount(), 1);
    EXPECT_FALSE(c.closed);
}

TEST(DirectusRealtimeTest, WithoutATokenItRetriesWithGrowingDelaysAndNeverConnects)
{
    // A token that is absent and one that is empty must be treated alike. The trace label tests
    // only whether the optional holds a value, not whether the text is empty.
    for (const std::optional<QString> &token :
         {std::optional<QString>(), std::optional(QString())}) {
        SCOPED_TRACE(token ? "empty" : "none");
        FakeRealtimePeer peer;
        RecordedDelays delays;
        int asked = 0;
        DirectusRealtime client(
            peer.baseUrl(), QStringLiteral("tenant-1"), {QStringLiteral("Orders")},
            [&asked, token](const QString &) {
                ++asked;
                return QtFuture::makeReadyFuture(token);
            },
            {}, delays.rule());
        client.connect({});

        ASSERT_TRUE(QTest::qWaitFor([&] { return delays.seconds.size() >= 7; }, WaitMs));
        client.dispose();
        const std::vector<long long> expected{2, 4, 8, 16, 32, 60, 60};
        // Retries go on at once until dispose() stops them, so more than seven may have been
        // recorded; only the first seven are compared.
        EXPECT_EQ(std::vector<long long>(delays.seconds.begin(), delays.seconds.begin() + 7),
                  expected);
        // With no token the attempt ends before a socket is opened.
        EXPECT_EQ(peer.connectionCount(), 0);

        // Disposed with a retry due: the timer opens nothing.
        const int before = asked;
        // Every attempt begins by asking the token source, so an unchanged count shows that none
        // was started.
        EXPECT_TRUE(staysFalse([&] { return asked != before; }));
    }
}

TEST(DirectusRealtimeTest, RefusedSignInsBackOffAndAnAcceptedOneStartsTheSeriesAgain)
{
    FakeRealtimePeer peer;
    // The first two connections are refused, which gives the waits of 2 and 4 s, and the third is
    // accepted.
    peer.refuseNextAuths(2);
    RecordedDelays delays;
    DirectusRealtime client(peer.baseUrl(), QStringLiteral("tenant-1"), {QStringLiteral("Orders")},
                            tokenOf(QStringLiteral("access-1")), {}, delays.rule());
    client.connect({});

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.connectionCount() == 3 && peer.last().count("subscribe") == 1; },
        WaitMs));
    EXPECT_EQ(delays.seconds, (std::vector<long long>{2, 4}));
    EXPECT_EQ(peer.connection(0).count("subscribe"), 0);
    EXPECT_EQ(peer.connection(1).count("subscribe"), 0);
    // The refusals stand until the server confirms the subscription.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.refusal(); }, WaitMs));

    // Lost after the accepted sign-in: 2 s again, and the new connection subscribes anew.
    peer.dropAll();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.connectionCount() == 4 && peer.last().count("subscribe") == 1; },
        WaitMs));
    // Without the new start the third wait would be 8 s.
    EXPECT_EQ(delays.seconds, (std::vector<long long>{2, 4, 2}));
    EXPECT_EQ(peer.last().types(),
              (QStringList{QStringLiteral("auth"), QStringLiteral("subscribe")}));
}

TEST(DirectusRealtimeTest, ADroppedConnectionReconnectsOnTheScheduleWhileTheServerIsGone)
{
    FakeRealtimePeer peer;
    RecordedDelays delays;
    DirectusRealtime client(peer.baseUrl(), QStringLiteral("tenant-1"), {QStringLiteral("Orders")},
                            tokenOf(QStringLiteral("access-1")), {}, delays.rule());
    client.connect({});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.connectionCount() == 1 && peer.last().count("subscribe") == 1; },
        WaitMs));

    // The connection drops and every later attempt is refused.
    peer.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delays.seconds.size() >= 7; }, WaitMs));
    client.dispose();
    // The drop itself counts as the first failure, so the series starts at 2 s and grows with each
    // attempt the stopped server turns away.
    EXPECT_EQ(std::vector<long long>(delays.seconds.begin(), delays.seconds.begin() + 7),
              (std::vector<long long>{2, 4, 8, 16, 32, 60, 60}));
    // Still the one connection from before the stop: later attempts never reached the peer.
    EXPECT_EQ(peer.connectionCount(), 1);
}

TEST(DirectusRealtimeTest, DisposedWhileOpeningClosesTheNewSocketWithoutSigningIn)
{
    FakeRealtimePeer peer;
    bool opening = false;
    // The hook notes that opening has begun and then opens the real channel, so dispose() can be
    // called while the socket is still on its way.
    DirectusRealtime client(peer.baseUrl(), QStringLiteral("tenant-1"), {QStringLiteral("Orders")},
                            tokenOf(QStringLiteral("access-1")), [&opening](const QUrl &url) {
                                opening = true;
                                return DirectusRealtime::defaultConnectChannel(url);
                            });
    Events events;
    client.connect(events.callback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opening; }, WaitMs));

    client.dispose();

    // The socket still reaches the peer after dispose() and must then be closed. The empty list of
    // received messages shows that the token was not sent on it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return peer.connectionCount() == 1 && peer.last().closed; }, WaitMs));
    EXPECT_TRUE(peer.last().received.isEmpty());
    EXPECT_TRUE(client.isDisposed());
}

TEST(DirectusRealtimeTest, DisposeClosesAnOpenConnectionForGood)
{
    FakeRealtimePeer peer;
    RecordedDelays delays;
    DirectusRealtime client(peer.baseUrl(), QStringLiteral("tenant-1"), {QStringLiteral("Orders")},
                            tokenOf(QStringLiteral("access-1")), {}, delays.rule());
    Events events;
    client.connect(events.callback());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.connectionCount() == 1 && peer.last().count("subscribe") == 1; },
        WaitMs));

    client.dispose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.last().closed; }, WaitMs));
    // A close the client asked for is not a lost connection: a recorded delay would mean that a
    // retry had been scheduled.
    EXPECT_TRUE(staysFalse([&] { return !delays.seconds.empty(); }));
    EXPECT_EQ(peer.connectionCount(), 1);
    EXPECT_TRUE(events.uids.empty());
}

// A refused token is handed back to the token source at the next attempt, so it can renew it;
// once signed in, nothing is refused any more.
TEST(DirectusRealtimeTest, TheNextAttemptAfterARefusalNamesTheRefusedToken)
{
    FakeRealtimePeer peer;
    peer.acceptOnly(QStringLiteral("access-2"));
    QStringList refusals;
    QString stored = QStringLiteral("access-1");
    // Like a real token source, it renews only when the refused token is the one it still holds.
    // The first call gets an empty string and gives access-1; after the refusal it is told
    // access-1 and gives access-2.
    DirectusRealtime client(
        peer.baseUrl(), QStringLiteral("tenant-1"), {QStringLiteral("Orders")},
        [&refusals, &stored](const QString &refused) {
            refusals << refused;
            if (refused == stored)
                stored = QStringLiteral("access-2"); // renewed
            return QtFuture::makeReadyFuture(std::optional<QString>(stored));
        },
        {}, [](int) { return 0ms; });
    client.connect({});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.connectionCount() == 2 && peer.last().count("subscribe") == 1; },
        WaitMs));
    EXPECT_EQ(refusals, (QStringList{QString(), QStringLiteral("access-1")}));

    peer.dropAll();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.connectionCount() == 3 && peer.last().count("subscribe") == 1; },
        WaitMs));
    // The connection that was dropped had been accepted, so the next attempt names no token and
    // access-2 is used again.
    EXPECT_EQ(refusals.last(), QString());
}

// What follows a refused sign-in depends on what was refused: a token the server will not take
// is renewed for the next attempt; any other refusal (the account's sockets all in use, also
// told after an "ok", or one without a code) is waited out with the same token. Either way the
// delays grow to their 60 s and the refusal stands.
TEST(DirectusRealtimeTest, OnlyARefusedTokenIsRenewedAndEveryRefusalBacksOff)
{
    const struct
    {
        const char *name;
        std::optional<std::string> code;
        // True when the peer confirms the sign-in and refuses afterwards. The expected delays
        // still grow in those cases, so an "ok" alone must not start the series again.
        bool afterOk;
        bool renews;
    } cases[] = {
        {"token refused at the sign-in", "AUTH_FAILED", false, true},
        {"token lapsed", "TOKEN_EXPIRED", true, true},
        {"token not the server's", "INVALID_TOKEN", false, true},
        {"token unknown", "INVALID_CREDENTIALS", false, true},
        {"every socket of the account in use", "TOO_MANY_SOCKETS", false, false},
        {"every socket in use, told after ok", "TOO_MANY_SOCKETS", true, false},
        {"another refusal", "FORBIDDEN", false, false},
        {"a refusal without a code", std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRealtimePeer peer;
        peer.refuseEveryAuth(c.code, c.afterOk);
        RecordedDelays delays;
        int renewals = 0;
        QString stored = QStringLiteral("access-0");
        DirectusRealtime client(
            peer.baseUrl(), QStringLiteral("tenant-1"), {QStringLiteral("Orders")},
            [&renewals, &stored](const QString &refused) {
                // Counts up from access-0, one step for each time the client names the stored
                // token as refused. For a refusal that is not about the token the client passes an
                // empty string, and access-0 stays.
                if (!refused.isEmpty() && refused == stored)
                    stored = QStringLiteral("access-%1").arg(++renewals);
                return QtFuture::makeReadyFuture(std::optional<QString>(stored));
            },
            {}, delays.rule());
        client.connect({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return delays.seconds.size() >= 7; }, WaitMs));
        client.dispose();

        EXPECT_EQ(std::vector<long long>(delays.seconds.begin(), delays.seconds.begin() + 7),
                  (std::vector<long long>{2, 4, 8, 16, 32, 60, 60}));
        // A refusal without a code is still a refusal: the value is present but empty, unlike the
        // missing value once a subscription is confirmed.
        EXPECT_EQ(client.refusal(), QString::fromStdString(c.code.value_or(std::string())));
        // Each attempt's sign-in: a renewed token every time, or the first one every time.
        QStringList signIns;
        for (int i = 0; i < peer.connectionCount(); ++i) {
            const QList<Json> &received = peer.connection(i).received;
            // Skips a connection that was cut off by dispose() before it had sent its sign-in.
            if (!received.isEmpty())
                signIns << received.first().value("access_token", QString());
        }
        ASSERT_GE(signIns.size(), 7);
        for (qsizetype i = 0; i < signIns.size(); ++i) {
            SCOPED_TRACE(i);
            // With renewal, sign-in number i carries access-i, as each refusal before it brought
            // one new token: access-0, access-1, access-2 and so on.
            EXPECT_EQ(signIns[i],
                      c.renews ? QStringLiteral("access-%1").arg(i) : QStringLiteral("access-0"));
        }
    }
}
