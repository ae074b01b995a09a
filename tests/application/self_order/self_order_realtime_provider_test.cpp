/*
 * Drives the live connection for a tenant's orders against a fake peer that speaks the realtime
 * protocol over a socket. Session sets up a container in which mode, feature switch, online state
 * and signed-in user can be changed while it runs. The provider gives a client while all of these
 * allow a connection and null otherwise, so a test changes one of them and then looks at both
 * ends: the client in the container and the socket at the peer. Subscription events come back out
 * as bumps of the revision of Orders.
 */
#include "application/self_order/self_order_realtime_provider.h"
#include "application/sync/sync_status_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_secure_storage.h"
#include "data/remote/directus_realtime.h"
#include "application/settings/feature_flags.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "support/fake_http_transport.h"
#include "support/fake_realtime_peer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An upper bound, not a delay: the waits return as soon as their condition holds. It has to stay
// well above the 2 s pause before a retry in the last test.
constexpr int WaitMs = 15000;

// This and the two providers below are the levers of the tests. The session's overrides watch
// them, so setting one recomputes what depends on it. Their state belongs to a container, so a new
// session starts again in pro, switched on and online.
const NotifierProvider<ValueNotifier<AppMode>>
    testModeProvider(QStringLiteral("testModeProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<AppMode>>(AppMode::Pro);
    });
const NotifierProvider<ValueNotifier<bool>>
    testSwitchProvider(QStringLiteral("testSwitchProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });
const NotifierProvider<ValueNotifier<bool>>
    testOnlineProvider(QStringLiteral("testOnlineProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });

DirectusUser userOf(const QString &id, const std::optional<QString> &tenant)
{
    DirectusUser user;
    user.id = id;
    // The tenant is the user's subscription, and it is the value the orders are filtered by.
    user.subscription = tenant;
    return user;
}

// A signed-in owner of tenant-1 in pro with the self-order module on, against the fake peer. The
// cloud renews an access token for "access-2".
struct Session
{
    // The peer has to outlive the session, which is why the tests declare it first. Everything the
    // provider depends on is overridden before the listen at the end, so the first connection
    // already sees it.
    explicit Session(const FakeRealtimePeer &peer, bool expired = false)
    {
        storage->write(QStringLiteral("bd_access_token"), QStringLiteral("access-1"));
        storage->write(QStringLiteral("bd_refresh_token"), QStringLiteral("refresh-1"));
        // An expiry far in the past makes the stored token count as lapsed. Without this entry
        // access-1 is used as it is.
        if (expired)
            storage->write(QStringLiteral("bd_token_expiry"), QStringLiteral("1000"));
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(secureStorageProvider, storage);
        // Only the renewal of a token is answered; other paths get 404. The tests also count the
        // calls to this path to see whether a renewal took place.
        http->setHandler([](const HttpRequest &request) {
            if (request.path != QLatin1String("/auth/refresh"))
                return jsonResponse(404, Json::object());
            return jsonResponse(200, {{"data",
                                       {{"access_token", "access-2"},
                                        {"refresh_token", "refresh-2"},
                                        {"expires", 900000}}}});
        });
        container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider, http);
        container.overrideWith<bool>(isOnlineProvider, [](ProviderRef &ref) {
            return ref.watch(testOnlineProvider)->state();
        });
        CloudSettings settings;
        settings.baseUrl = peer.baseUrl();
        container.overrideWithValue(cloudSettingsProvider, settings);
        container.overrideWithValue(authControllerProvider, auth);
        container.overrideWith<AppMode>(
            appModeProvider, [](ProviderRef &ref) { return ref.watch(testModeProvider)->state(); });
        container.overrideWith<bool>(
            featureEnabledProvider(QStringLiteral("feature_self_order_enabled")),
            [](ProviderRef &ref) { return ref.watch(testSwitchProvider)->state(); });
        // The shell's watch: what keeps the connection alive.
        listener = container.listen<std::shared_ptr<DirectusRealtime>>(
            selfOrderRealtimeProvider, &container, [](const auto &) {});
    }

    // Null while no connection should exist, so callers check it before they use it.
    [[nodiscard]] std::shared_ptr<DirectusRealtime> client()
    {
        return container.read(selfOrderRealtimeProvider);
    }
    // Rises by one for each event that concerns the orders, and starts at 0 in a new session.
    [[nodiscard]] int ordersRevision()
    {
        return container.read(collectionRevisionProvider(QStringLiteral("Orders")))->state();
    }

    // These three come before the container so that they outlive it. They are also filled before
    // the constructor's body, which hands them over.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<FakeHttpTransport> http = std::make_shared<FakeHttpTransport>();
    std::shared_ptr<AuthSessionNotifier> auth = std::make_shared<AuthSessionNotifier>(
        AuthSessionState{userOf(QStringLiteral("u-1"), QStringLiteral("tenant-1")), true});
    ProviderContainer container;
    // Handle of the constructor's listen, kept so that a test can take that watch away.
    int listener = 0;
};

// Waits for an exact number of connections, so an unexpected extra one fails too. The number is
// compared first, which keeps last() from being asked before there is a connection.
bool subscribed(FakeRealtimePeer &peer, int connections)
{
    return QTest::qWaitFor(
        [&] {
            return peer.connectionCount() == connections && peer.last().count("subscribe") == 1;
        },
        WaitMs);
}

} // namespace

TEST(SelfOrderRealtimeProviderTest, SubscribesTheTenantsOrdersAndBumpsTheirSignalOnEvents)
{
    FakeRealtimePeer peer;
    Session session(peer);

    ASSERT_NE(session.client(), nullptr);
    ASSERT_TRUE(subscribed(peer, 1));
    // Kept as a reference, because last() moves on to the second connection further down.
    FakeRealtimePeer::Connection &first = peer.last();
    // The order of messages is fixed: the first one signs in, the second subscribes.
    EXPECT_EQ(first.received.at(0).value("access_token", std::string()), "access-1");
    EXPECT_EQ(first.received.at(1)["query"]["filter"].dump(),
              R"({"subscription":{"_eq":"tenant-1"}})");
    EXPECT_EQ(first.received.at(1).value("uid", std::string()), "Orders");

    // Four messages but two bumps: the init message reports no change and "Other" is not this
    // subscription's uid. The create and the delete count.
    peer.send(first, {{"type", "subscription"}, {"event", "init"}, {"uid", "Orders"}});
    peer.send(first, {{"type", "subscription"}, {"event", "create"}, {"uid", "Other"}});
    peer.send(first, {{"type", "subscription"}, {"event", "create"}, {"uid", "Orders"}});
    peer.send(first, {{"type", "subscription"}, {"event", "delete"}, {"uid", "Orders"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.ordersRevision() == 2; }, WaitMs));

    // Another tenant signs in: the old socket closes and a new one subscribes to its orders.
    session.auth->set({userOf(QStringLiteral("u-2"), QStringLiteral("tenant-2")), true});
    // The second connection is counted from the start of the peer, so the closed first one is
    // still included.
    ASSERT_TRUE(subscribed(peer, 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.closed; }, WaitMs));
    EXPECT_EQ(peer.last().received.at(1)["query"]["filter"].dump(),
              R"({"subscription":{"_eq":"tenant-2"}})");
}

TEST(SelfOrderRealtimeProviderTest, LeavingProSwitchingOffOrSigningOutClosesTheSocket)
{
    // Four ways to lose the right to a connection, all with the same outcome. The last one still
    // has a user, but with an empty tenant: the optional holds a value, so checking that it is set
    // would not be enough.
    const struct
    {
        const char *name;
        std::function<void(Session &)> leave;
    } cases[] = {
        {"lite", [](Session &s) { s.container.read(testModeProvider)->set(AppMode::Lite); }},
        {"switch off", [](Session &s) { s.container.read(testSwitchProvider)->set(false); }},
        {"signed out",
         [](Session &s) {
             s.auth->set({std::nullopt, true});
         }},
        {"no tenant",
         [](Session &s) {
             s.auth->set({userOf(QStringLiteral("u-1"), QString()), true});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRealtimePeer peer;
        Session session(peer);
        // A second owner, so that the client can still be asked whether it was disposed after the
        // provider has let go of it.
        const std::shared_ptr<DirectusRealtime> open = session.client();
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(subscribed(peer, 1));

        c.leave(session);

        // Checked without waiting: the container must drop and dispose the client as part of the
        // change. The peer learns of it over the socket, so that check has to wait.
        EXPECT_EQ(session.client(), nullptr);
        EXPECT_TRUE(open->isDisposed());
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.last().closed; }, WaitMs));
        // Still one connection: the closed socket must not be taken for an outage and opened
        // again.
        EXPECT_EQ(peer.connectionCount(), 1);
    }
}

TEST(SelfOrderRealtimeProviderTest, ReleasingTheProviderClosesTheSocket)
{
    FakeRealtimePeer peer;
    Session session(peer);
    const std::shared_ptr<DirectusRealtime> open = session.client();
    ASSERT_TRUE(subscribed(peer, 1));

    // The shell is gone: nothing watches the connection any more.
    session.container.removeListener(session.listener);

    // Holding the client here does not keep it open. What counts is whether the provider is
    // watched.
    EXPECT_TRUE(open->isDisposed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.last().closed; }, WaitMs));
}

// After an outage the stored token has lapsed, and the server refuses it. The connection renews
// it through the cloud client before it signs in, so it is live at its first attempt. Offline
// there is no socket, and the link back opens a new one at once.
TEST(SelfOrderRealtimeProviderTest, AReconnectSignsInWithARenewedToken)
{
    FakeRealtimePeer peer;
    // Signing in with access-1 would be refused, so the subscription below proves that the renewal
    // came first.
    peer.acceptOnly(QStringLiteral("access-2"));
    Session session(peer, /*expired=*/true);

    ASSERT_TRUE(subscribed(peer, 1));
    EXPECT_EQ(peer.last().received.at(0).value("access_token", std::string()), "access-2");
    // The renewed token is also written back, so the next connection can use it.
    EXPECT_EQ(session.storage->read(QStringLiteral("bd_access_token")), QStringLiteral("access-2"));

    session.container.read(testOnlineProvider)->set(false);
    EXPECT_EQ(session.client(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.last().closed; }, WaitMs));
    session.container.read(testOnlineProvider)->set(true);
    ASSERT_NE(session.client(), nullptr);
    // A new client starts with no failed attempts behind it, so it does not inherit a waiting
    // time.
    EXPECT_EQ(session.client()->attempt(), 0);
    ASSERT_TRUE(subscribed(peer, 2));
    EXPECT_EQ(peer.last().received.at(0).value("access_token", std::string()), "access-2");
    // One renewal for two connections: the second found access-2 in the storage.
    EXPECT_EQ(session.http->requestsTo(QStringLiteral("/auth/refresh")).size(), 1);
}

// A fifth device of one user: the server refuses its socket because the account's are all in
// use. It renews no token and waits (2 s first, longer after each refusal) rather than loop, and
// says so, until a socket is free again.
TEST(SelfOrderRealtimeProviderTest, WithEveryConnectionOfTheAccountInUseItWaitsAndSaysSo)
{
    FakeRealtimePeer peer;
    // The refusal further down leaves the second argument at its default, so the two calls test
    // different kinds of refusal.
    peer.refuseEveryAuth("TOO_MANY_SOCKETS", /*afterOk=*/true);
    Session session(peer);
    const auto full = [&] { return session.container.read(socketsFullProvider)->state(); };
    // Keeps the flag's provider watched for the whole test, so its state carries over from one
    // read to the next.
    session.container.listen<std::shared_ptr<ValueNotifier<bool>>>(
        socketsFullProvider, &session.container, [](const auto &) {});

    ASSERT_TRUE(QTest::qWaitFor(full, WaitMs));
    // The refusal counts as a failed attempt, which is what sets the pause before the next one.
    EXPECT_EQ(session.client()->attempt(), 1);
    // The token itself is fine, so renewing it would not free a socket.
    EXPECT_TRUE(session.http->requestsTo(QStringLiteral("/auth/refresh")).isEmpty());

    peer.acceptAgain();
    // Both conditions in one wait: the connection has to be live and the flag cleared. This spans
    // the pause before the retry.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return peer.last().count("subscribe") == 1 && !full(); }, WaitMs));
    // Success sets the count back to 0, so a later outage begins with the short pause again.
    EXPECT_EQ(session.client()->attempt(), 0);
    EXPECT_EQ(peer.last().received.at(0).value("access_token", std::string()), "access-1");
    EXPECT_TRUE(session.http->requestsTo(QStringLiteral("/auth/refresh")).isEmpty());

    // Offline there is no connection, and nothing to say.
    peer.refuseEveryAuth("TOO_MANY_SOCKETS");
    // The refusal has to be set before the connections are dropped, or the reconnect could get
    // through and the flag would not be raised.
    peer.dropAll();
    ASSERT_TRUE(QTest::qWaitFor(full, WaitMs));
    session.container.read(testOnlineProvider)->set(false);
    EXPECT_FALSE(full());
}
