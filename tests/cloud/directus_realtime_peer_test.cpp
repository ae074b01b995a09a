// The realtime client against the real local server. Skipped unless BRINDO_TEST_CLOUD_URL and
// BRINDO_TEST_CLOUD_CREDENTIALS are set, as ./scripts/test sets them.

#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/remote/curl_transport.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/directus_realtime.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/cloud_peer.h"

#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int WaitMs = 10000;

// Other tests may hold the owner's sockets for a moment, and the server then refuses a fifth:
// these retry soon rather than on the growing delays, which the client's own tests cover.
std::chrono::milliseconds soon(int)
{
    return 250ms;
}

class DirectusRealtimePeerTest : public CloudPeerTest
{
protected:
    // Opens sockets as the client does, and also records what the server sends on them.
    DirectusRealtime::ConnectChannel recordingChannel()
    {
        return [this](const QUrl &url) {
            QFuture<std::shared_ptr<QWebSocket>> opening =
                DirectusRealtime::defaultConnectChannel(url);
            whenFinished(opening, &m_context, [this](auto opened) {
                if (opened.resultCount() == 0)
                    return;
                QObject::connect(opened.result().get(), &QWebSocket::textMessageReceived,
                                 &m_context, [this](const QString &text) {
                                     m_fromServer.push_back(Json::parse(text.toStdString()));
                                 });
            });
            return opening;
        };
    }

    [[nodiscard]] bool heard(const char *type, const char *key, const char *value) const
    {
        for (const Json &message : m_fromServer) {
            if (message.value("type", std::string()) == type
                && message.value(key, std::string()) == value)
                return true;
        }
        return false;
    }

    QObject m_context;
    std::vector<Json> m_fromServer;
};

TEST_F(DirectusRealtimePeerTest, SignsInSubscribesAndHearsANewOrderOfItsTenant)
{
    const Json &tenant = m_accounts["tenants"]["demo"];
    const Json &owner = tenant["users"]["owner"];
    MemorySecureStorage storage;
    WriteQueue queue;
    TokenStore tokens(storage, queue);
    CurlTransport transport(m_url);
    DirectusClient client(transport, tokens);
    DirectusAuthApi auth(client);
    const AuthTokens signedIn =
        auth.login(owner.at("email").get<QString>(), owner.at("password").get<QString>());

    std::vector<std::optional<QString>> events;
    DirectusRealtime realtime(
        m_url, tenant.at("subscription").get<QString>(), {QStringLiteral("Orders")},
        [token = signedIn.accessToken](const QString &) {
            return QtFuture::makeReadyFuture(std::optional<QString>(token));
        },
        recordingChannel(), soon);
    realtime.connect([&events](const std::optional<QString> &uid) { events.push_back(uid); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return heard("subscription", "event", "init"); }, WaitMs));
    EXPECT_TRUE(heard("auth", "status", "ok"));
    EXPECT_TRUE(heard("subscription", "uid", "Orders"));

    tokens.save(signedIn.accessToken, signedIn.expiresAtMs, signedIn.refreshToken);
    client.post(QStringLiteral("/items/Orders"),
                {{"number", "SO-RT-1"}, {"status", "Saved"}, {"branch", tenant["branch"]}});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, WaitMs));
    EXPECT_EQ(events.front(), QStringLiteral("Orders"));
    EXPECT_EQ(realtime.attempt(), 0);
}

// After an outage the stored token has lapsed: the socket renews it through the cloud client,
// as the application's token source does, and the server takes the renewed one.
TEST_F(DirectusRealtimePeerTest, ALapsedTokenIsRenewedBeforeTheSocketSignsIn)
{
    const Json &tenant = m_accounts["tenants"]["demo"];
    const Json &owner = tenant["users"]["owner"];
    MemorySecureStorage storage;
    WriteQueue queue;
    TokenStore tokens(storage, queue);
    CurlTransport transport(m_url);
    DirectusClient client(transport, tokens);
    const AuthTokens signedIn = DirectusAuthApi(client).login(owner.at("email").get<QString>(),
                                                              owner.at("password").get<QString>());
    tokens.save(signedIn.accessToken, 1, signedIn.refreshToken);

    DirectusRealtime realtime(
        m_url, tenant.at("subscription").get<QString>(), {QStringLiteral("Orders")},
        [&client](const QString &refused) {
            return runAsync([&client, refused] { return client.freshAccessToken(refused); });
        },
        recordingChannel(), soon);
    realtime.connect({});

    ASSERT_TRUE(QTest::qWaitFor([&] { return heard("subscription", "event", "init"); }, WaitMs));
    EXPECT_TRUE(heard("auth", "status", "ok"));
    // Renewed: a new refresh token (the access token may read the same within one second).
    EXPECT_NE(tokens.refreshToken(), signedIn.refreshToken);
    EXPECT_GT(tokens.expiresAtMs().value_or(0), 1);
    realtime.dispose();
}

TEST_F(DirectusRealtimePeerTest, AnUnknownTokenIsRefusedAndRetriedLater)
{
    std::vector<int> attempts;
    DirectusRealtime realtime(
        m_url, m_accounts["tenants"]["demo"].at("subscription").get<QString>(),
        {QStringLiteral("Orders")},
        [](const QString &) {
            return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("x.y.z")));
        },
        recordingChannel(),
        [&attempts](int attempt) {
            attempts.push_back(attempt);
            return std::chrono::milliseconds(1h);
        });
    realtime.connect({});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !attempts.empty(); }, WaitMs));
    EXPECT_EQ(attempts, std::vector<int>{1});
    EXPECT_TRUE(heard("auth", "status", "error"));
}

} // namespace
