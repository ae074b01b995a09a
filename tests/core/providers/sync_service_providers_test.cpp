/*
 * Checks which sync service and recorder a provider container hands out for a given mode, session
 * and connection state, and what their writes do to the queue and the container's signals. Fixture
 * wires a container to in-memory databases, a scripted transport and fake notifications. The mode,
 * direct and online overrides watch switchable notifiers, so a test reads a provider, flips a
 * switch and reads again. Recorder writes run on a worker, and the signals they move are awaited
 * by running the event loop on the test's thread. The queue is inspected through a SyncStore on
 * the same SyncDatabase that the container is given.
 */
#include "core/providers/sync_service_providers.h"

#include "core/pro/app_mode_providers.h"
#include "core/providers/app_providers.h"
#include "core/providers/connectivity_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/revision_providers.h"
#include "core/providers/session_providers.h"
#include "core/providers/sync_database_providers.h"
#include "core/storage/memory_preferences.h"
#include "core/storage/memory_secure_storage.h"
#include "core/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_signals.h"
#include "data/sync/sync_store.h"
#include "services/notifications/push_notification_providers.h"
#include "support/fake_http_transport.h"
#include "support/fake_push_platform.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tenant is stored as given: nullopt and an engaged but empty string stay two separate cases,
// which the test of sessions without a service relies on.
DirectusUser userOf(const char *id, const std::optional<QString> &tenant)
{
    DirectusUser user;
    user.id = QString::fromLatin1(id);
    user.subscription = tenant;
    return user;
}

// Switches the tests flip after the first read.
const NotifierProvider<ValueNotifier<AppMode>>
    testModeProvider(QStringLiteral("testModeProvider"), [](ProviderRef &) {
        // The factory makes a fresh notifier, so a switch flipped in one Fixture does not carry
        // over to the container of the next.
        return std::make_shared<ValueNotifier<AppMode>>(AppMode::Pro);
    });
const NotifierProvider<ValueNotifier<bool>>
    testDirectProvider(QStringLiteral("testDirectProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });
const NotifierProvider<ValueNotifier<bool>>
    testOnlineProvider(QStringLiteral("testOnlineProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });

// A signed-in session in a container whose cloud is the scripted transport.
struct Fixture
{
    // Without an argument the session belongs to u1 of tenant t1; nullopt stands for a signed-out
    // session.
    explicit Fixture(std::optional<DirectusUser> user = userOf("u1", QStringLiteral("t1")))
    {
        // The overrides go in before a test's first read, so what is built by that read already
        // sees the fakes.
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(
            secureStorageProvider, std::make_shared<MemorySecureStorage>());
        container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider,
                                                                    transport);
        container.overrideWithValue<std::shared_ptr<NotificationCenter>>(notificationCenterProvider,
                                                                         notices);
        container.overrideWithValue(syncDatabaseProvider, syncDb);
        container.overrideWithValue(
            appDatabaseProvider, std::make_shared<AppDatabase>(std::make_unique<DatabaseConnection>(
                                     QStringLiteral(":memory:"))));
        // The user is captured by value because the factory can run after this constructor has
        // returned, when a reference to the parameter would dangle.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider, [user](ProviderRef &) {
                return std::make_shared<AuthSessionNotifier>(AuthSessionState{user, true});
            });
        // Watching the switch, rather than overriding with a fixed value, is what lets a later
        // setMode() reach the providers that depend on the mode.
        container.overrideWith<AppMode>(
            appModeProvider, [](ProviderRef &ref) { return ref.watch(testModeProvider)->state(); });
        container.overrideWith<bool>(cloudDirectProvider, [](ProviderRef &ref) {
            return ref.watch(testDirectProvider)->state();
        });
        container.overrideWith<bool>(isOnlineProvider, [](ProviderRef &ref) {
            return ref.watch(testOnlineProvider)->state();
        });
        container.overrideWithValue<std::optional<QString>>(operationalBranchProvider,
                                                            QStringLiteral("B1"));
        // A GET finds an empty collection, and other requests are answered with the id cloud-1,
        // which the recorder test later looks up as the cloud id of c1.
        transport->setHandler([](const HttpRequest &request) {
            if (request.method == "GET")
                return jsonResponse(200, {{"data", Json::array()}});
            return jsonResponse(200, {{"data", {{"id", "cloud-1"}}}});
        });
    }

    void setMode(AppMode mode) { container.read(testModeProvider)->set(mode); }
    void signIn(std::optional<DirectusUser> user)
    {
        container.read(authControllerProvider)->set({std::move(user), true});
    }
    // The tests compare this counter with absolute values: 1 after one write sent directly, still
    // 0 for a collection whose write was only queued.
    [[nodiscard]] int collectionRevision(const char *collection)
    {
        return container.read(collectionRevisionProvider(QString::fromLatin1(collection)))->state();
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<FakeHttpTransport> transport = std::make_shared<FakeHttpTransport>();
    std::shared_ptr<FakeNotificationCenter> notices =
        std::make_shared<FakeNotificationCenter>(true);
    std::shared_ptr<SyncDatabase> syncDb = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    // Built from *syncDb, so it has to stay declared after it; members are initialised in
    // declaration order.
    SyncStore store{*syncDb};
    // Declared last and therefore destroyed first, while the databases and fakes above still
    // exist.
    ProviderContainer container;
};

} // namespace

TEST(SyncServiceProvidersTest, LiteHasNoWriteServiceButKeepsOneForLoyaltyRecovery)
{
    Fixture f;
    f.setMode(AppMode::Lite);

    // The recovery provider gives a service even in Lite, with tenant and actor taken from the
    // session, while the two write providers below give null.
    const std::shared_ptr<SyncService> recovery = f.container.read(loyaltyRecoverySyncProvider);
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->tenantId(), QStringLiteral("t1"));
    EXPECT_EQ(recovery->actorId(), QStringLiteral("u1"));
    EXPECT_EQ(recovery->sources().size(), 26);
    EXPECT_EQ(f.container.read(syncServiceProvider), nullptr);
    EXPECT_EQ(f.container.read(syncRecorderProvider), nullptr);

    f.setMode(AppMode::Pro);
    // Equal pointers show that both providers share one instance for the session instead of
    // building a second service once writing is allowed.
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
        for (const AppMode mode : {AppMode::Pro, AppMode::Lite}) {
            // A new container for each pair of case and mode keeps a service from an earlier pair
            // from being returned here.
            Fixture f(c.user);
            f.setMode(mode);
            EXPECT_EQ(f.container.read(loyaltyRecoverySyncProvider), nullptr);
            EXPECT_EQ(f.container.read(syncServiceProvider), nullptr);
        }
    }
}

TEST(SyncServiceProvidersTest, TheServiceFollowsTheTenantAndUserOnly)
{
    Fixture f;
    const std::shared_ptr<SyncService> first = f.container.read(syncServiceProvider);

    // Only firstName differs from the session before, so the same pointer below proves that a new
    // user object with the same ids does not replace the service.
    DirectusUser renamed = userOf("u1", QStringLiteral("t1"));
    renamed.firstName = QStringLiteral("Budi");
    f.signIn(renamed);
    EXPECT_EQ(f.container.read(syncServiceProvider), first);

    // The tenant stays t1 and only the user changes. The service carries the actor id, so the one
    // made for u1 cannot go on serving u2.
    f.signIn(userOf("u2", QStringLiteral("t1")));
    const std::shared_ptr<SyncService> second = f.container.read(syncServiceProvider);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->actorId(), QStringLiteral("u2"));
}

TEST(SyncServiceProvidersTest, TheRecordersWritesMoveTheContainersSignalsFromAnyThread)
{
    Fixture f;
    // The switches start as Pro, direct and online, so this recorder sends its write instead of
    // queueing it.
    const std::shared_ptr<SyncRecorder> direct = f.container.read(syncRecorderProvider);

    // Sent at once from a worker: the collection signal moves on the container's thread.
    runAsync([direct] {
        direct->enqueue("Customers", "c1", "create", std::nullopt, {{"name", "Budi"}});
    }).waitForFinished();
    // The finished future only means that the worker is done; the signal arrives through this
    // thread's event loop, so the loop has to run until the count moves.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.collectionRevision("Customers") == 1; }));
    EXPECT_EQ(f.store.cloudIdFor("Customers", "c1"), QStringLiteral("cloud-1"));

    // A new flag gives a new recorder; offline, the write is queued with the operational branch.
    f.container.read(testOnlineProvider)->set(false);
    const std::shared_ptr<SyncRecorder> offline = f.container.read(syncRecorderProvider);
    ASSERT_NE(offline, direct);
    runAsync([offline] { offline->enqueue("Stocks", "41", "create"); }).waitForFinished();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return f.container.read(localWriteSignalProvider)->state() == 1; }));
    // One entry is the Stocks write alone: the Customers write sent before left nothing pending.
    EXPECT_EQ(f.store.pendingCount(), 1);
    // The enqueue call names no branch, so B1 can only come from the operationalBranchProvider
    // override.
    EXPECT_EQ(f.store.pending(0).value(0).branch, QStringLiteral("B1"));
    // A queued write moves the local write signal and not the collection's revision.
    EXPECT_EQ(f.collectionRevision("Stocks"), 0);
}

TEST(SyncServiceProvidersTest, AGivenUpEntryIsNotifiedOnlyWhilePushNotificationsAreOn)
{
    Fixture f;
    // Replaces the fixture's handler so that writes get a 422, on which a single push already
    // gives the entry up.
    f.transport->setHandler([](const HttpRequest &request) {
        if (request.method == "GET")
            return jsonResponse(200, {{"data", Json::array()}});
        return jsonResponse(422, {{"errors", Json::array()}});
    });
    // Put into the store directly, so the entry id e1 is known and the notice key sync-failed-e1
    // can be compared.
    f.store.enqueue("e1", "Suppliers", "create", "s1", "{}", std::nullopt, 1);
    const std::shared_ptr<SyncService> service = f.container.read(syncServiceProvider);

    service->outboxPusher().push();
    EXPECT_EQ(f.store.deadCount(), 1);
    // The preference was not set yet, and a missing value counts as off.
    EXPECT_TRUE(f.notices->shown.isEmpty());

    f.prefs->setBool(QStringLiteral("push_notifications_enabled"), true);
    // The first push left the entry dead, so it is revived for the second push to send it and fail
    // again.
    f.store.reviveDead();
    service->outboxPusher().push();
    // The list holds one notice: the changed preference is taken up by the same service, and the
    // failure from before is not announced afterwards.
    EXPECT_EQ(f.notices->shown,
              (QList<std::pair<QString, QString>>{
                  {"sync-failed-e1",
                   "Data Suppliers gagal dikirim. Ketuk untuk memeriksa dan mencoba ulang."}}));
}
