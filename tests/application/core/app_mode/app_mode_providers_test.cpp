/*
 * Tests how the signed-in user and the tenant's subscription record decide the app mode, the role
 * and the active branch. A fixture puts the session, the preferences and the cloud's answer under
 * the test's control; a test signs a user in and then reads the derived providers. The record is
 * fetched on a worker, so tests that depend on its arrival wait for it before they check. The
 * cached record and the branch chosen per user live in the preferences, where several checks look
 * directly.
 */
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "data/remote/token_store.h"
#include "support/wait.h"

#include <QFutureWatcher>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

DirectusUser user(const char *id, const char *roleId, const char *tenant = "t1")
{
    DirectusUser u;
    u.id = QString::fromLatin1(id);
    u.role = QString::fromLatin1(roleId);
    u.subscription = QString::fromLatin1(tenant);
    return u;
}

// The overrides have to be in place before the first read, and a cloud answer has to be set before
// the sign-in whose fetch should see it. Until setRemote is called the cloud counts as
// unreachable.
struct Fixture
{
    Fixture()
    {
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        // The session is set by hand; the real controller would try to restore one.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider,
            [](ProviderRef &) { return std::make_shared<AuthSessionNotifier>(); });
        // Roles are matched by position: "ro" is an owner, "ra" an admin and "rk" a kasir.
        container.overrideWithValue(
            roleIdsProvider,
            RoleIds{QStringLiteral("ro"), QStringLiteral("ra"), QStringLiteral("rk")});
        // The fetch runs on a worker, also after the test has moved on or ended: it reads the
        // cloud's answer from a holder of its own, under its lock.
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider, [cloud = cloud](const QString &) {
                const std::lock_guard lock(cloud->mutex);
                // An empty holder becomes an exception, because an empty return value would be an
                // answer and not a failure to reach the cloud.
                if (!cloud->record)
                    throw std::runtime_error("offline");
                return cloud->record;
            });
    }
    // What the cloud answers from now on; none: it cannot be reached.
    void setRemote(std::optional<SubscriptionInfo> record)
    {
        const std::lock_guard lock(cloud->mutex);
        cloud->record = std::move(record);
    }
    void signIn(std::optional<DirectusUser> u)
    {
        container.read(authControllerProvider)->set({std::move(u), true});
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    struct Cloud
    {
        std::mutex mutex;
        std::optional<SubscriptionInfo> record;
    };
    std::shared_ptr<Cloud> cloud = std::make_shared<Cloud>();
    // Declared last, so it is destroyed first, while the preferences and the cloud holder still
    // exist.
    ProviderContainer container;
};

} // namespace

TEST(AppModeProvidersTest, SharedPrefsMustBeOverridden)
{
    ProviderContainer container;
    try {
        (void)container.read(sharedPrefsProvider);
        // Without this a read that succeeds would pass the test, as the catch block would never
        // run.
        FAIL() << "expected a failure";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "sharedPrefsProvider harus di-override");
    }
}

TEST(AppModeProvidersTest, StaffOfflineWorksInProAndOwnerRecordArrivesLater)
{
    Fixture f;
    EXPECT_EQ(f.container.read(appModeProvider), AppMode::Lite);
    EXPECT_EQ(f.container.read(effectiveRoleProvider), StaffRole::Owner);
    EXPECT_FALSE(f.container.read(cloudDirectProvider));

    // "rk" gives Kasir, staff with a tenant but no record get Pro, and Pro without a record means
    // cloud direct.
    f.signIn(user("u1", "rk"));
    EXPECT_EQ(f.container.read(appModeProvider), AppMode::Pro);
    EXPECT_TRUE(f.container.read(cloudDirectProvider));

    f.setRemote(SubscriptionInfo{QStringLiteral("Toko"), QStringLiteral("Pro"), false});
    f.signIn(user("u2", "ro"));
    QList<AppMode> modes;
    // The last argument delivers the current value at once. The owner has no record yet, so the
    // list starts with Lite; the fetched record then adds Pro, which makes the two entries waited
    // for.
    f.container.listen<AppMode>(
        appModeProvider, nullptr, [&modes](const AppMode &m) { modes << m; }, true);
    ASSERT_TRUE(waitUntil([&] { return modes.size() == 2; }));
    EXPECT_TRUE(f.prefs->contains(QStringLiteral("bd_cached_subscription")));
    EXPECT_EQ(modes, (QList<AppMode>{AppMode::Lite, AppMode::Pro}));
    EXPECT_FALSE(f.container.read(cloudDirectProvider));
}

TEST(AppModeProvidersTest, EachUserGetsTheirOwnBranchBack)
{
    Fixture f;
    // Lite yields no operational or stock branch, so the cached record has to put the container in
    // Pro before the first sign-in.
    f.prefs->setString(QStringLiteral("bd_cached_subscription"),
                       QStringLiteral(R"({"package":"Pro"})"));
    f.signIn(user("u1", "ro"));
    f.container.read(activeBranchProvider)->setBranch(QStringLiteral("b1"));
    EXPECT_EQ(f.container.read(stockBranchProvider), QStringLiteral("b1"));
    f.signIn(user("u2", "ro"));
    EXPECT_EQ(f.container.read(activeBranchProvider)->state(), std::nullopt);
    // The marker for all branches is stored like an ordinary choice but yields no operational
    // branch.
    f.container.read(activeBranchProvider)->setBranch(QStringLiteral("__all_branches__"));
    EXPECT_EQ(f.container.read(operationalBranchProvider), std::nullopt);
    f.signIn(user("u1", "ro"));
    EXPECT_EQ(f.container.read(operationalBranchProvider), QStringLiteral("b1"));
    // An empty branch removes the stored key of the signed-in user, here u1, and leaves that of u2
    // alone.
    f.container.read(activeBranchProvider)->setBranch(QString());
    EXPECT_FALSE(f.prefs->contains(QStringLiteral("active_branch_id_u1")));
    EXPECT_EQ(f.prefs->getString(QStringLiteral("active_branch_id_u2")),
              QStringLiteral("__all_branches__"));
}

TEST(AppModeProvidersTest, ATenantRecordArrivingAfterSignOutBeganIsDropped)
{
    Fixture f;
    QSemaphore answered;
    QSemaphore release;
    // The lambda uses both semaphores by reference, so the test has to wait for the worker before
    // they go out of scope.
    f.container.overrideWithValue<SubscriptionFetcher>(
        subscriptionFetcherProvider, [&](const QString &) -> std::optional<SubscriptionInfo> {
            answered.release();
            release.acquire(); // held until the sign-out has begun
            return SubscriptionInfo{QStringLiteral("Toko Lama"), QStringLiteral("Pro"), true};
        });
    f.signIn(user("u1", "ro"));
    const std::shared_ptr<SubscriptionRecordNotifier> record =
        f.container.read(subscriptionRecordProvider);
    // One permit means the worker is inside the fetcher, so the epoch below changes while the
    // answer is pending.
    ASSERT_TRUE(waitUntil([&] { return answered.available() == 1; }));

    // What a sign-out does first, while the user is still shown: a new session epoch.
    f.container.read(tokenStoreProvider)->epoch().advance();
    release.release();
    // The answer has been handled once the notifier's watcher of it is gone.
    ASSERT_TRUE(waitUntil([&] { return record->findChildren<QFutureWatcherBase *>().isEmpty(); }));

    // Had the answer been kept, its Pro package would show in the state, in the cached record and
    // as Pro mode.
    EXPECT_EQ(record->state(), std::nullopt);
    EXPECT_FALSE(f.prefs->contains(QStringLiteral("bd_cached_subscription")));
    EXPECT_EQ(f.container.read(appModeProvider), AppMode::Lite);
}

TEST(AppModeProvidersTest, TheEndOfTheFetchIsAnnouncedWhateverItBrings)
{
    const struct
    {
        const char *name;
        std::optional<SubscriptionInfo> remote; // none: the cloud cannot be reached
        std::optional<SubscriptionInfo> after;
    } cases[] = {
        {"offline", std::nullopt, std::nullopt},
        {"answered", SubscriptionInfo{QStringLiteral("Toko"), QStringLiteral("Pro"), false},
         SubscriptionInfo{QStringLiteral("Toko"), QStringLiteral("Pro"), false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.setRemote(c.remote);
        f.signIn(user("u1", "ra"));
        const std::shared_ptr<SubscriptionRecordNotifier> record =
            f.container.read(subscriptionRecordProvider);
        EXPECT_TRUE(record->isFetching());
        int changes = 0;
        // Connected before the event loop runs again, so the announcement that ends the fetch is
        // not missed.
        QObject::connect(record.get(), &ChangeNotifier::changed, [&changes] { ++changes; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !record->isFetching(); }, 10000));
        // Offline the state stays empty, yet the end of the fetch is still announced once; a
        // listener that shows isFetching depends on that.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(record->state(), c.after);
    }
}
