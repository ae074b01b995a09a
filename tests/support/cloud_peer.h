#pragma once

#include "foundation/storage/memory_secure_storage.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "foundation/utils/app_exception.h"
#include "data/remote/curl_transport.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "support/fake_http_transport.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The local cloud server ./scripts/test starts (scripts/cloud-peer start test): its address and
// the accounts it seeded. The peer tests skip when it is not running.
struct CloudPeer
{
    static constexpr const char *notRunning =
        "the local cloud server is not running (see scripts/cloud-peer)";

    // The server BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS name, or none when
    // either is unset. Throws when the credentials file cannot be read.
    [[nodiscard]] static std::optional<CloudPeer> fromEnvironment()
    {
        const QString url = qEnvironmentVariable("BRINDO_TEST_CLOUD_URL");
        const QString credentials = qEnvironmentVariable("BRINDO_TEST_CLOUD_CREDENTIALS");
        if (url.isEmpty() || credentials.isEmpty())
            return std::nullopt;
        QFile file(credentials);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + credentials.toStdString());
        return CloudPeer{url, Json::parse(file.readAll().toStdString())};
    }

    [[nodiscard]] const Json &tenant(const char *name) const { return accounts["tenants"][name]; }
    [[nodiscard]] const Json &user(const char *tenantName, const char *role) const
    {
        return tenant(tenantName)["users"][role];
    }

    QString url;
    Json accounts;
};

// One device against the local cloud server: its own secure store, token store and client.
struct PeerDevice
{
    explicit PeerDevice(const QString &url)
        : curl(url)
    {}

    MemorySecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    CurlTransport curl;
    // Every request goes through to the server and is kept, so tests can read what was sent.
    FakeHttpTransport transport{
        [this](const HttpRequest &request) { return curl.perform(request); }};
    DirectusClient client{transport, tokens};
    DirectusAuthApi auth{client};

    void signIn(const Json &account)
    {
        const AuthTokens signedIn =
            auth.login(account.at("email").get<QString>(), account.at("password").get<QString>());
        tokens.save(signedIn.accessToken, signedIn.expiresAtMs, signedIn.refreshToken);
    }
};

// Tests against the server that ./scripts/test starts (scripts/cloud-peer start test), with the
// accounts it was seeded with. Skipped unless BRINDO_TEST_CLOUD_URL and
// BRINDO_TEST_CLOUD_CREDENTIALS are set.
class CloudPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::optional<CloudPeer> peer = CloudPeer::fromEnvironment();
        if (!peer)
            GTEST_SKIP() << CloudPeer::notRunning;
        m_url = peer->url;
        m_accounts = peer->accounts;
    }

    [[nodiscard]] const Json &tenant(const char *name) const { return m_accounts["tenants"][name]; }
    [[nodiscard]] const Json &user(const char *tenantName, const char *role) const
    {
        return tenant(tenantName)["users"][role];
    }
    [[nodiscard]] std::unique_ptr<PeerDevice> device() const
    {
        return std::make_unique<PeerDevice>(m_url);
    }
    [[nodiscard]] std::unique_ptr<PeerDevice> signedIn(const char *tenantName,
                                                       const char *role) const
    {
        auto made = device();
        made->signIn(user(tenantName, role));
        return made;
    }

    // The status of the refusal the call met, 0 when it succeeded.
    static int statusOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const HttpException &error) {
            return error.status();
        }
        return 0;
    }

    QString m_url;
    Json m_accounts;
};
