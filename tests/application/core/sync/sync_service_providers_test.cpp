/*
 * Checks when the sync service and its recorder exist, when they are replaced, and how their
 * results come back to the container. Both depend on mode and signed-in user, so the tests change
 * one of these and compare the pointers read before and after. The last two tests follow a write
 * through the recorder, direct or queued, and a refused entry through the pusher to a notice.
 */
#include "application/core/sync/sync_service_providers.h"

#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "support/cloud_session_container.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Fixture = CloudSessionContainer;

} // namespace

TEST(SyncServiceProvidersTest, LiteHasNoWriteServiceButKeepsOneForLoyaltyRecovery)
{
    Fixture f;
    f.setMode(AppMode::Lite);

    const std::shared_ptr<SyncService> recovery = f.container.read(loyaltyRecoverySyncProvider);
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->tenantId(), QStringLiteral("t1"));
    EXPECT_EQ(recovery->actorId(), QStringLiteral("u1"));
    // The count is exact, so adding or dropping a source means changing this number too.
    EXPECT_EQ(recovery->sources().size(), 26);
    EXPECT_EQ(f.container.read(syncServiceProvider), nullptr);
    EXPECT_EQ(f.container.read(syncRecorderProvider), nullptr);

    // Comparing shared pointers compares identity: after the switch both providers must hand out
    // the very same service, not a second one for the same tenant.
    f.setMode(AppMode::Pro);
    EXPECT_EQ(f.container.read(syncServiceProvider), recovery);
    EXPECT_NE(f.container.read(syncRecorderProvider), nullptr);
}

TEST(SyncServiceProvidersTest, WithoutAUserOfATenantThereIsNoService)
{
    const struct
    {
        const char *name;
        std::optional<DirectusUser> user;
    } cases[] = {
        {"signed out", std::nullopt},
        {"no tenant", userOf("u1", std::nullopt)},
        {"empty tenant", userOf("u1", QString())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each of the six user and mode pairs gets a fresh fixture, so no result cached under
        // another mode can leak in.
        for (const AppMode mode : {AppMode::Pro, AppMode::Lite}) {
            Fixture f(c.user);
            f.setMode(mode);
            EXPECT_EQ(f.container.read(loyaltyRecoverySyncProvider), nullptr);
            EXPECT_EQ(f.container.read(syncServiceProvider), nullptr);
        }
    }
}

// A new first name leaves the service alone, while a new user id replaces it. Holding the first
// pointer keeps its address from being reused, which makes the inequality check reliable.
TEST(SyncServiceProvidersTest, TheServiceFollowsTheTenantAndUserOnly)
{
    Fixture f;
    const std::shared_ptr<SyncService> first = f.container.read(syncServiceProvider);

    DirectusUser renamed = userOf("u1", QStringLiteral("t1"));
    renamed.firstName = QStringLiteral("Budi");
    f.signIn(renamed);
    EXPECT_EQ(f.container.read(syncServiceProvider), first);

    f.signIn(userOf("u2", QStringLiteral("t1")));
    const std::shared_ptr<SyncService> second = f.container.read(syncServiceProvider);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->actorId(), QStringLiteral("u2"));
}

TEST(SyncServiceProvidersTest, TheRecordersWritesMoveTheContainersSignalsFromAnyThread)
{
    Fixture f;
    const std::shared_ptr<SyncRecorder> direct = f.container.read(syncRecorderProvider);

    // Sent at once from a worker: the collection signal moves on the container's thread.
    runAsync([direct] {
        direct->enqueue("Customers", "c1", "create", std::nullopt, {{"name", "Budi"}});
    }).waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return f.collectionRevision("Customers") == 1; }));
    EXPECT_EQ(f.store.cloudIdFor("Customers", "c1"), QStringLiteral("cloud-1"));

    // A new flag gives a new recorder; offline, the write is queued with the operational branch.
    f.container.read(testOnlineProvider)->set(false);
    const std::shared_ptr<SyncRecorder> offline = f.container.read(syncRecorderProvider);
    ASSERT_NE(offline, direct);
    const auto localWrite = f.container.read(localWriteSignalProvider);
    runAsync([offline] { offline->enqueue("Stocks", "41", "create"); }).waitForFinished();
    // A queued write moves the local write signal but leaves the Stocks revision at 0; in the
    // direct case above it was the collection revision that moved.
    EXPECT_TRUE(waitUntil([&] { return localWrite->state() == 1; }));
    EXPECT_EQ(f.store.pendingCount(), 1);
    EXPECT_EQ(f.store.pending(0).value(0).branch, QStringLiteral("B1"));
    EXPECT_EQ(f.collectionRevision("Stocks"), 0);
}

TEST(SyncServiceProvidersTest, AGivenUpEntryIsNotifiedOnlyWhilePushNotificationsAreOn)
{
    Fixture f;
    // Reads succeed and every other method is refused with 422, so a single push is enough to give
    // the entry up.
    f.transport->setHandler([](const HttpRequest &request) {
        if (request.method == "GET")
            return jsonResponse(200, {{"data", Json::array()}});
        return jsonResponse(422, {{"errors", Json::array()}});
    });
    f.store.enqueue("e1", "Suppliers", "create", "s1", "{}", std::nullopt, 1);
    const std::shared_ptr<SyncService> service = f.container.read(syncServiceProvider);

    service->outboxPusher().push();
    EXPECT_EQ(f.store.deadCount(), 1);
    EXPECT_TRUE(f.notices->shown.isEmpty());

    // The service is not read again after the preference changes, so the setting has to be looked
    // up when an entry fails. Reviving e1 lets the same entry fail a second time, and its id ends
    // up in the notice key.
    f.prefs->setBool(QStringLiteral("push_notifications_enabled"), true);
    f.store.reviveDead();
    service->outboxPusher().push();
    EXPECT_EQ(f.notices->shown,
              (QList<std::pair<QString, QString>>{
                  {"sync-failed-e1",
                   "Data Suppliers gagal dikirim. Ketuk untuk memeriksa dan mencoba ulang."}}));
}
