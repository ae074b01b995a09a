#pragma once

#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "data/local/app_database.h"
#include "data/local/seed_service.h"
#include "support/test_database.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/sync/sync_status_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "application/onboarding/main_navigation_tour_controller.h"
#include "application/operations/operations_counter_sources.h"
#include "application/settings/feature_flags.h"

#include <QTest>

#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// A platform whose connection the test switches.
class FakeConnectivityWatcher final : public ConnectivityWatcher
{
public:
    QList<ConnectionKind> check() override { return kinds; }
    void setOnline(bool online)
    {
        kinds = {online ? ConnectionKind::Wifi : ConnectionKind::None};
        Q_EMIT kindsChanged(kinds);
    }
    QList<ConnectionKind> kinds{ConnectionKind::Wifi};
};

inline const RoleIds kShellRoles{QStringLiteral("r-owner"), QStringLiteral("r-admin"),
                                 QStringLiteral("r-kasir")};

// A container with a signed-in user whose role, mode, module switches, connection and counter
// sources the test drives. Nothing reaches a server.
class SignedInContainer
{
public:
    // A page's read can still be running on a worker when the test ends; the store it reads is the
    // container's, so the container outlives it.
    ~SignedInContainer() { QThreadPool::globalInstance()->waitForDone(); }

    void setUp()
    {
        prefs->setString(QStringLiteral("app_locale"), QStringLiteral("id"));
        prefs->setBool(QStringLiteral("is_returning_user"), true);
        // The phone bar's first-use tour would cover the shell; the test of the tour clears this.
        prefs->setBool(mainNavigationTourStorageKey(QStringLiteral("u-1")), true);
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue(authControllerProvider, session);
        container.overrideWithValue(roleIdsProvider, kShellRoles);
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider,
            [](const QString &) { return std::optional<SubscriptionInfo>(); });
        container.overrideWithValue(featureFlagsProvider, flags);
        // Pages that read the catalogue (the cashier page) work on a private in-memory store.
        container.overrideWith<std::shared_ptr<AppDatabase>>(
            appDatabaseProvider, [](ProviderRef &) {
                return std::make_shared<AppDatabase>(TestDatabase::openConnection());
            });
        // Opening the home dashboard starts the default-data seed; it fills a scratch store here,
        // so every page opens on the shop the test sets up. The seed keeps its store alive.
        container.overrideWith<std::shared_ptr<SeedService>>(
            seedServiceProvider, [](ProviderRef &) {
                auto scratch = std::make_shared<TestDatabase>();
                return std::shared_ptr<SeedService>(new SeedService(*scratch),
                                                    [scratch](SeedService *seed) { delete seed; });
            });
        container.overrideWith<AppMode>(appModeProvider, [this](ProviderRef &) { return mode; });
        container.overrideWithValue<std::shared_ptr<ConnectivityWatcher>>(
            connectivityWatcherProvider, connectivity);
        readFrom(pendingSyncCountProvider, pending);
        readFrom(deadSyncCountProvider, dead);
        readFrom(unqueuedWritesRepairProvider, repaired);
        readFrom(accessibleBranchesProvider, branches);
        readFrom(incomingSelfOrderCountSourceProvider, incoming);
        readFrom(occupiedTableCountSourceProvider, occupied);
        readFrom(activeJobCountSourceProvider, jobs);
        readFrom(heldOrderCountSourceProvider, held);
        signIn(kShellRoles.owner);
    }

    // The provider gives whatever notifier the slot holds when it is (re)built.
    template<typename T>
    void readFrom(const NotifierProvider<FutureNotifier<T>> &provider,
                  std::shared_ptr<FutureNotifier<T>> &slot)
    {
        container.overrideWith<std::shared_ptr<FutureNotifier<T>>>(
            provider, [&slot](ProviderRef &) { return slot; });
    }

    static DirectusUser user(const QString &roleId, const QString &id = QStringLiteral("u-1"))
    {
        return {id,
                QStringLiteral("sari@toko.id"),
                QStringLiteral("Sari"),
                QStringLiteral("Dewi"),
                QStringLiteral("t-1"),
                roleId};
    }
    void signIn(const QString &roleId, const QString &id = QStringLiteral("u-1"))
    {
        session->set({user(roleId, id), true});
    }
    void setMode(AppMode next)
    {
        mode = next;
        container.invalidate(appModeProvider);
    }
    void enableAll()
    {
        FeatureFlags all;
        for (const QString &key : FeatureKeys::all())
            all.insert(key, true);
        flags->set(all);
    }

    static std::shared_ptr<CountSource> count(int value)
    {
        return std::make_shared<CountSource>(AsyncValue<int>::data(value));
    }
    // Replaces what a notifier provider holds by a notifier in the given state; the slot is the
    // member its override reads.
    template<typename T>
    void publish(const NotifierProvider<FutureNotifier<T>> &provider,
                 std::shared_ptr<FutureNotifier<T>> &slot, AsyncValue<T> state)
    {
        slot = std::make_shared<FutureNotifier<T>>(std::move(state));
        container.invalidate(provider);
    }
    static std::exception_ptr failure()
    {
        return std::make_exception_ptr(std::runtime_error("tidak terbaca"));
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<AuthSessionNotifier> session =
        std::make_shared<AuthSessionNotifier>(AuthSessionState{{}, true});
    std::shared_ptr<FeatureFlagsNotifier> flags = std::make_shared<FeatureFlagsNotifier>();
    std::shared_ptr<FakeConnectivityWatcher> connectivity =
        std::make_shared<FakeConnectivityWatcher>();
    std::shared_ptr<FutureNotifier<int>> pending = count(0);
    std::shared_ptr<FutureNotifier<int>> dead = count(0);
    std::shared_ptr<FutureNotifier<int>> repaired = count(0);
    std::shared_ptr<FutureNotifier<QList<Branch>>> branches =
        std::make_shared<FutureNotifier<QList<Branch>>>(AsyncValue<QList<Branch>>::data({}));
    std::shared_ptr<CountSource> incoming = count(0);
    std::shared_ptr<CountSource> occupied = count(0);
    std::shared_ptr<CountSource> jobs = count(0);
    std::shared_ptr<CountSource> held = count(0);
    AppMode mode = AppMode::Lite;
    ProviderContainer container;
};

class SignedInFixture : public ::testing::Test, public SignedInContainer
{
protected:
    void SetUp() override { setUp(); }
};
