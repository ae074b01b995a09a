// Sign-in and session restore against the real local server (scripts/cloud-peer start test).
// Skipped unless BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS are set.

#include "application/core/session/auth_controller.h"
#include "application/core/session/demo_mode_controller.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/json.h"
#include "data/remote/auth_repository.h"
#include "data/remote/curl_transport.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The stores of one device, kept across "restarts" of the session.
struct Device
{
    explicit Device(const QString &url)
        : transport(url)
    {}

    std::shared_ptr<AuthController> start()
    {
        return std::make_shared<AuthController>(
            std::make_shared<AuthRepository>(api, tokens, cache),
            std::make_shared<DemoModeController>(prefs), AuthControllerHooks{});
    }

    MemorySecureStorage storage;
    WriteQueue queue;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>(storage, queue);
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<SessionCache> cache = std::make_shared<SessionCache>(*prefs);
    CurlTransport transport;
    DirectusClient client{transport, *tokens};
    std::shared_ptr<DirectusAuthApi> api = std::make_shared<DirectusAuthApi>(client);
};

} // namespace

TEST(AuthSessionPeerTest, SignsInAndRestoresTheSessionWithAndWithoutTheCachedUser)
{
    const QString url = qEnvironmentVariable("BRINDO_TEST_CLOUD_URL");
    const QString credentials = qEnvironmentVariable("BRINDO_TEST_CLOUD_CREDENTIALS");
    if (url.isEmpty() || credentials.isEmpty())
        GTEST_SKIP() << "the local cloud server is not running (see scripts/cloud-peer)";
    QFile file(credentials);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << credentials.toStdString();
    const Json accounts = Json::parse(file.readAll().toStdString());
    const Json &owner = accounts["tenants"]["demo"]["users"]["owner"];

    Device device(url);
    {
        const std::shared_ptr<AuthController> controller = device.start();
        QFuture<void> signedIn = controller->login(owner.at("email").get<QString>(),
                                                   owner.at("password").get<QString>());
        ASSERT_TRUE(QTest::qWaitFor([&] { return signedIn.isFinished(); }, 15000));
        ASSERT_TRUE(controller->state().user);
        EXPECT_FALSE(controller->state().error);
        EXPECT_EQ(controller->state().user->id, owner.at("id").get<QString>());
        EXPECT_EQ(controller->state().interactiveLogins, 1);
        QThreadPool::globalInstance()->waitForDone(); // before the next start reads the stores
    }
    const DirectusUser signedInUser = *device.cache->user();

    // A restart with the cached user: signed in at once, then confirmed online.
    {
        const std::shared_ptr<AuthController> controller = device.start();
        EXPECT_EQ(controller->state().user, signedInUser);
        // Taken before the start-up check, which then finds this one running.
        const QFuture<void> confirmed = controller->revalidate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed.isFinished(); }, 15000));
        EXPECT_TRUE(controller->state().restored);
        EXPECT_EQ(controller->state().user, signedInUser);
        EXPECT_FALSE(controller->state().offline);
    }

    // A restart with tokens but no cached user: the server answers who it is.
    device.prefs->remove(StorageKey::CachedUser);
    {
        const std::shared_ptr<AuthController> controller = device.start();
        EXPECT_FALSE(controller->state().user);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().user.has_value(); }, 15000));
        EXPECT_EQ(controller->state().user, signedInUser);
        EXPECT_EQ(device.cache->user(), signedInUser);
        QThreadPool::globalInstance()->waitForDone();
    }
}
