// Sign-in and session restore against the real local server (scripts/cloud-peer start test).
// Skipped unless BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS are set.

#include "core/providers/auth_controller.h"
#include "core/utils/app_constants.h"
#include "data/remote/curl_transport.h"
#include "support/auth_stores.h"
#include "support/cloud_peer.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Lets the background checks finish and reach the controller.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(AuthSessionPeerTest, SignsInAndRestoresTheSessionWithAndWithoutTheCachedUser)
{
    const std::optional<CloudPeer> peer = CloudPeer::fromEnvironment();
    if (!peer)
        GTEST_SKIP() << CloudPeer::notRunning;
    const Json &owner = peer->user("demo", "owner");

    // The stores of one device, kept across "restarts" of the session.
    AuthStores<CurlTransport> device(peer->url);
    {
        const std::shared_ptr<AuthController> controller = device.startController();
        QFuture<void> signedIn = controller->login(owner.at("email").get<QString>(),
                                                   owner.at("password").get<QString>());
        ASSERT_TRUE(QTest::qWaitFor([&] { return signedIn.isFinished(); }, 15000));
        ASSERT_TRUE(controller->state().user);
        EXPECT_FALSE(controller->state().error);
        EXPECT_EQ(controller->state().user->id, owner.at("id").get<QString>());
        EXPECT_EQ(controller->state().interactiveLogins, 1);
        settle();
    }
    const DirectusUser signedInUser = *device.cache->user();

    // A restart with the cached user: signed in at once, then confirmed online.
    {
        const std::shared_ptr<AuthController> controller = device.startController();
        EXPECT_EQ(controller->state().user, signedInUser);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().restored; }, 15000));
        settle();
        EXPECT_EQ(controller->state().user, signedInUser);
        EXPECT_FALSE(controller->state().offline);
    }

    // A restart with tokens but no cached user: the server answers who it is.
    device.prefs->remove(StorageKey::CachedUser);
    {
        const std::shared_ptr<AuthController> controller = device.startController();
        EXPECT_FALSE(controller->state().user);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().user.has_value(); }, 15000));
        EXPECT_EQ(controller->state().user, signedInUser);
        EXPECT_EQ(device.cache->user(), signedInUser);
        settle();
    }
}
