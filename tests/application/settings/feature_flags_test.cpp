/*
 * Checks how a notifier loads the five feature switches, publishes them as one map and writes
 * changes back. The smaller tests drive the notifier over a fresh database with a recording sync
 * recorder; the larger ones go through a provider container whose session, connectivity and cloud
 * are overridden. Loads run beside the test's thread, so the tests poll until the five-key map
 * appears before they change a switch or the session. An empty map means that nothing has been
 * read yet and counts as off, while five offs are the result of a finished load.
 */
#include "application/settings/feature_flags.h"

#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/daos/setting_dao.h"
#include "data/sync/sync_signals.h"
#include "application/settings/settings_providers.h"
#include "application/settings/data/settings_repository.h"
#include "support/fake_cloud_read_api.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QHash>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <stdexcept>

namespace {

const QString kTables = QStringLiteral("feature_tables_enabled");
const QString kSelfOrder = QStringLiteral("feature_self_order_enabled");
const QString kProduction = QStringLiteral("feature_production_enabled");

DirectusUser userOf(const char *id, const char *tenant)
{
    DirectusUser user;
    user.id = QString::fromLatin1(id);
    user.subscription = QString::fromLatin1(tenant);
    return user;
}

// Switches stored in a database, written through a pro settings store that records its writes.
struct Switches
{
    // The members' default initialisers run before this body, so dao is usable here although it is
    // declared further down. Writing through dao and not the repository keeps the starting rows
    // out of written().
    explicit Switches(const QHash<QString, QString> &stored = {})
    {
        for (auto it = stored.begin(); it != stored.end(); ++it)
            dao->setValue(it.key(), it.value());
    }

    // The functions hold their own shared pointers, so the returned store does not refer to this
    // object. storeLocal goes to the dao alone and bypasses the recorder; a change has to pass
    // through the repository to appear in written().
    [[nodiscard]] FeatureFlagStore store()
    {
        FeatureFlagStore store;
        store.read = [dao = dao](const QString &key) { return dao->getValue(key); };
        store.storeLocal = [dao = dao](const QString &key, const QString &value) {
            dao->setValue(key, value);
        };
        store.repository = [repository = repository] { return repository; };
        return store;
    }
    // The (key, value) of every setting handed to the recorder, in order.
    [[nodiscard]] QList<std::pair<QString, QString>> written() const
    {
        QList<std::pair<QString, QString>> found;
        for (const SyncWriteOperation &write : recorder->writes())
            found.append({write.localPk, write.payload["value"].get<QString>()});
        return found;
    }

    // Declaration order matters: dao is built from db, and repository from dao and recorder. Moved
    // above them, repository would copy pointers that are not initialised yet.
    TestDatabase db;
    std::shared_ptr<SettingDao> dao = std::make_shared<SettingDao>(db);
    std::shared_ptr<FakeSyncRecorder> recorder = std::make_shared<FakeSyncRecorder>();
    std::shared_ptr<SettingsRepository> repository =
        std::make_shared<SettingsRepository>(dao, recorder);
};

// A finished load publishes all five keys together, so the size tells a loaded map from an empty
// one. It cannot tell whether a second load has finished over a map that is already full.
bool loaded(const FeatureFlagsNotifier &flags)
{
    return waitUntil([&] { return flags.state().size() == 5; });
}

// Expected maps list the off switches too, because a loaded map holds all five keys and the
// comparison covers them. mapOf({}) is therefore five times false, which is not equal to an empty
// FeatureFlags.
FeatureFlags mapOf(std::initializer_list<std::pair<QString, bool>> on)
{
    FeatureFlags flags;
    for (const QString &key : FeatureKeys::all())
        flags.insert(key, false);
    for (const auto &[key, value] : on)
        flags.insert(key, value);
    return flags;
}

} // namespace

// The match is exact and case-sensitive. An unfamiliar value such as yes or TRUE, like a missing
// row, leaves a module off instead of showing it.
TEST(FeatureFlagsTest, OnlyOneAndTrueSwitchAModuleOn)
{
    const struct
    {
        const char *name;
        std::optional<QString> stored;
        bool on;
    } cases[] = {
        {"one", QStringLiteral("1"), true},      {"true", QStringLiteral("true"), true},
        {"TRUE", QStringLiteral("TRUE"), false}, {"zero", QStringLiteral("0"), false},
        {"yes", QStringLiteral("yes"), false},   {"empty", QString(), false},
        {"absent", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSwitchOn(c.stored), c.on);
    }
}

TEST(FeatureFlagsTest, SwitchesFollowTheTenantNotTheUser)
{
    QHash<QString, QString> stored{{kTables, QStringLiteral("1")},
                                   {kSelfOrder, QStringLiteral("0")},
                                   {QStringLiteral("feature_unknown"), QStringLiteral("1")}};
    // Counts reads of single keys, five to a load, which is how a load that should not happen is
    // noticed. Atomic because loads run off the test's thread.
    std::atomic<int> reads = 0;
    auto session =
        std::make_shared<AuthSessionNotifier>(AuthSessionState{userOf("u-1", "t-1"), true});
    ProviderContainer container;
    container.overrideWithValue(authControllerProvider, session);
    FeatureFlagStore store;
    store.read = [&stored, &reads](const QString &key) -> std::optional<QString> {
        ++reads;
        return stored.contains(key) ? std::optional<QString>(stored.value(key)) : std::nullopt;
    };
    container.overrideWithValue(featureFlagStoreProvider, store);
    const auto enabled = [&container](const QString &key) {
        return container.read(featureEnabledProvider(key));
    };

    // Asking starts the load but is answered from the still empty map, hence false here and true
    // after the wait.
    EXPECT_FALSE(enabled(kTables));
    ASSERT_TRUE(waitUntil([&] { return enabled(kTables); }));
    EXPECT_FALSE(enabled(kSelfOrder));
    // The store does hold 1 for this key, yet a load asks for its own five keys; the count of 5
    // below confirms that this one was not looked up.
    EXPECT_FALSE(enabled(QStringLiteral("feature_unknown")));
    EXPECT_EQ(reads, 5);

    // Another user of the same tenant keeps the map.
    stored.insert(kTables, QStringLiteral("0"));
    // Tables is 0 in the store by now, so a reload would show itself twice: the count would pass 5
    // and the switch would go off.
    session->set({userOf("u-2", "t-1"), true});
    EXPECT_TRUE(staysFalse([&] { return reads != 5 || !enabled(kTables); }));

    // Another tenant's switches: off until they are read.
    session->set({userOf("u-3", "t-9"), true});
    EXPECT_FALSE(enabled(kTables));
    // Five more reads make 10. They find tables at 0, so the switch must stay off after the load
    // as well.
    ASSERT_TRUE(waitUntil([&] { return reads == 10; }));
    EXPECT_TRUE(staysFalse([&] { return enabled(kTables); }));
}

TEST(FeatureFlagsTest, AFailedReadKeepsThePreviousMap)
{
    std::atomic<bool> failing = true;
    FeatureFlagStore store;
    store.read = [&failing](const QString &) -> std::optional<QString> {
        if (failing)
            throw std::runtime_error("database is locked");
        return QStringLiteral("1");
    };
    FeatureFlagsNotifier flags(store);
    flags.reload();
    // A throwing read ends the load without a map: the state stays empty and does not turn into
    // five offs.
    EXPECT_TRUE(staysFalse([&] { return !flags.state().isEmpty(); }));
    failing = false;
    flags.reload();
    ASSERT_TRUE(loaded(flags));
    failing = true;
    flags.reload(); // empties the map until the next good read
    EXPECT_TRUE(staysFalse([&] { return !flags.state().isEmpty(); }));
}

// The dependency works in both directions: turning self-ordering on without tables is refused, and
// turning tables off takes self-ordering down with it. A refused change still finishes its future,
// but writes nothing and leaves the map as it was.
TEST(FeatureFlagsTest, SelfOrderingNeedsTables)
{
    const struct
    {
        const char *name;
        QHash<QString, QString> before;
        QString key;
        bool on;
        // Compared whole and in order, so an extra write fails too. Turning tables off writes its
        // own 0 before the one for self-order; if self-order was off already, there is just the
        // first write.
        QList<std::pair<QString, QString>> writes;
        FeatureFlags published;
    } cases[] = {
        {"self-order on while tables off", {}, kSelfOrder, true, {}, mapOf({})},
        {"tables off while self-order on",
         {{kTables, "1"}, {kSelfOrder, "1"}},
         kTables,
         false,
         {{kTables, "0"}, {kSelfOrder, "0"}},
         mapOf({})},
        {"tables off while self-order off",
         {{kTables, "true"}},
         kTables,
         false,
         {{kTables, "0"}},
         mapOf({})},
        {"self-order on with tables",
         {{kTables, "1"}},
         kSelfOrder,
         true,
         {{kSelfOrder, "1"}},
         mapOf({{kTables, true}, {kSelfOrder, true}})},
        {"production on",
         {},
         kProduction,
         true,
         {{kProduction, "1"}},
         mapOf({{kProduction, true}})},
        {"an unreleased key on", {}, QStringLiteral("feature_kiosk_enabled"), true, {}, mapOf({})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Switches switches(c.before);
        FeatureFlagsNotifier flags(switches.store());
        flags.reload();
        ASSERT_TRUE(loaded(flags));
        // The change comes after the load, so the rule is judged against the stored switches and
        // not against an empty map, in which tables would count as off.
        const QFuture<void> done = flags.setEnabled(c.key, c.on);
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
        EXPECT_EQ(switches.written(), c.writes);
        EXPECT_EQ(flags.state(), c.published);
    }
}

TEST(FeatureFlagsTest, AFailedWriteReachesTheCallerAndPublishesNothing)
{
    Switches switches;
    switches.recorder->failWith(std::make_exception_ptr(AppException(QStringLiteral("penuh"))));
    FeatureFlagsNotifier flags(switches.store());
    flags.reload();
    ASSERT_TRUE(loaded(flags));
    // The future finishes although the write failed, and keeps the exception until waitForFinished
    // rethrows it below.
    QFuture<void> done = flags.setEnabled(kTables, true);
    ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    EXPECT_THROW(done.waitForFinished(), AppException);
    // The map still holds the five offs it had before the call, so the caller learns of the
    // failure from the future alone.
    EXPECT_EQ(flags.state(), mapOf({}));
    EXPECT_EQ(switches.dao->getValue(kTables), QStringLiteral("1")); // stored before the hand-over
}

TEST(FeatureFlagsTest, ASlowLoadNeverOverwritesALaterSwitch)
{
    Switches switches;
    // Holds the reads back until the test lets go, which fixes the order: the load begins, the
    // switch changes, the load ends.
    std::atomic<bool> release = false;
    FeatureFlagStore store = switches.store();
    store.read = [&release, dao = switches.dao](const QString &key) {
        while (!release)
            QThread::msleep(5);
        return dao->getValue(key);
    };
    FeatureFlagsNotifier flags(store);
    flags.reload();
    QTest::qWait(0); // the load starts and blocks in its first read
    const QFuture<void> done = flags.setEnabled(kProduction, true);
    ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    // One entry and not five: no load has finished, so the change was published on top of an empty
    // map.
    EXPECT_EQ(flags.state(), (FeatureFlags{{kProduction, true}}));

    // With 0 in the table, the blocked load would bring production back as off and add the four
    // other keys. Either difference would fail the comparison, so the unchanged one-entry map
    // shows that the outdated result was dropped.
    switches.dao->setValue(kProduction, QStringLiteral("0"));
    release = true;
    EXPECT_TRUE(staysFalse([&] { return flags.state() != FeatureFlags{{kProduction, true}}; }));
}

TEST(FeatureFlagsTest, ANewTenantSeesNothingThenItsLocalThenItsCloudSwitches)
{
    const auto session =
        std::make_shared<AuthSessionNotifier>(AuthSessionState{userOf("u-1", "t-1"), true});
    // Both tenants share this local database, so the second tenant's local stage reads tables as 1
    // and production as 0.
    Switches switches({{kTables, "1"}, {kProduction, "0"}});
    // The second tenant's data lives in the cloud, which knows only its production switch.
    const auto cloud = std::make_shared<FakeCloudReadApi>();
    // The other four keys get an empty answer, as settings the cloud does not know. The local
    // value then counts, which is why tables stays on after the cloud read.
    for (const QString &key : FeatureKeys::all()) {
        QList<Json> rows;
        if (key == kProduction)
            rows.append(Json{{"name", key}, {"value", "1"}});
        cloud->onList({QStringLiteral("SettingGeneral"), QStringLiteral("name,value"),
                       Json{{"name", {{"_eq", key}}}}, QString(), 1},
                      rows);
    }
    ProviderContainer container;
    container.overrideWithValue(authControllerProvider, session);
    container.overrideWithValue(settingDaoProvider, switches.dao);
    // The type is spelled out because the provider holds the interface while the value points to
    // the fake.
    container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider,
                                                               switches.recorder);
    container.overrideWithValue(isOnlineProvider, true);
    container.overrideWith<std::shared_ptr<CloudReadApi>>(
        cloudReadApiProvider, [cloud](ProviderRef &ref) -> std::shared_ptr<CloudReadApi> {
            // Watching the user ties the cloud to the session: the change to t-2 rebuilds this
            // provider, while the first tenant gets no cloud at all.
            const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
            return user && user->subscription == QStringLiteral("t-2") ? cloud : nullptr;
        });
    // The first tenant's load has to finish before listening starts, or its map would land in the
    // list and upset the count of three.
    ASSERT_TRUE(loaded(*container.read(featureFlagsProvider)));

    QList<FeatureFlags> published;
    QObject context;
    container.listen<std::shared_ptr<FeatureFlagsNotifier>>(
        featureFlagsProvider, &context,
        [&published](const std::shared_ptr<FeatureFlagsNotifier> &flags) {
            published.append(flags->state());
        });
    session->set({userOf("u-2", "t-2"), true});
    ASSERT_TRUE(waitUntil([&] { return published.size() == 3; }));
    // One change of tenant gives three maps: empty at once, then tables from the local rows, then
    // production too, when the cloud's 1 replaces the local 0.
    EXPECT_EQ(published,
              (QList<FeatureFlags>{
                  {}, mapOf({{kTables, true}}), mapOf({{kTables, true}, {kProduction, true}})}));
    EXPECT_EQ(cloud->lists().size(), 5);
    // Kept locally, but neither queued nor signalled.
    EXPECT_EQ(switches.dao->getValue(kProduction), QStringLiteral("1"));
    EXPECT_EQ(switches.dao->getValue(kTables), QStringLiteral("1"));
    EXPECT_TRUE(switches.recorder->writes().isEmpty());
    EXPECT_EQ(container.read(dataRevisionProvider)->state(), 0);
    EXPECT_EQ(container.read(collectionRevisionProvider(QStringLiteral("SettingGeneral")))->state(),
              0);
}

TEST(FeatureFlagsTest, SwitchesFollowTheirTableAndStoreACloudValueOnlyOnce)
{
    // The container gets the database itself and not just a dao, because this test depends on the
    // switches following its commits.
    const auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    const auto cloud = std::make_shared<FakeCloudReadApi>();
    for (const QString &key : FeatureKeys::all()) {
        QList<Json> rows;
        if (key == kProduction)
            rows.append(Json{{"name", key}, {"value", "1"}});
        cloud->onList({QStringLiteral("SettingGeneral"), QStringLiteral("name,value"),
                       Json{{"name", {{"_eq", key}}}}, QString(), 1},
                      rows);
    }
    ProviderContainer container;
    container.overrideWithValue(appDatabaseProvider, db);
    container.overrideWithValue(
        authControllerProvider,
        std::make_shared<AuthSessionNotifier>(AuthSessionState{userOf("u-1", "t-1"), true}));
    // Keeping a cloud value needs no recorder. The type is written out since a bare nullptr would
    // not supply it.
    container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, nullptr);
    container.overrideWithValue(isOnlineProvider, true);
    container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, cloud);
    bool production = false;
    bool tables = false;
    QObject context;
    container.listen<bool>(
        featureEnabledProvider(QString(kProduction)), &context,
        [&](const bool &on) { production = on; }, true);
    container.listen<bool>(
        featureEnabledProvider(QString(kTables)), &context, [&](const bool &on) { tables = on; },
        true);

    // The cloud's value is kept locally; that commit reads the switches once more and stores
    // nothing again, so the reads come to rest.
    ASSERT_TRUE(waitUntil([&] { return production; }));
    // One read of the five keys, then one more after the commit of the kept value.
    EXPECT_TRUE(waitUntil([&] { return cloud->lists().size() == 10; }));
    // If the same value were stored on each pass, every store would commit and cause another read.
    // Ten reads that stay ten show that an unchanged value is not written again.
    EXPECT_TRUE(staysFalse([&] { return cloud->lists().size() > 10; }, 500));

    // A commit by anyone else (a restore, the seed) is followed without a reload by hand.
    runAsync([db] {
        db->connection().execute(QStringLiteral(
            "INSERT INTO setting_general (name, value) VALUES ('feature_tables_enabled', '1')"));
    }).waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return tables; }));
    EXPECT_TRUE(production);
}

TEST(FeatureFlagsTest, CloudSwitchesAreReadOnceTheCloudReadIsReadyAndOnARefresh)
{
    // A device's first sign-in: the user is there before the tenant's record has said that its
    // data lives in the cloud, so the cloud read comes only later.
    Switches switches;
    const auto cloud = std::make_shared<FakeCloudReadApi>();
    // The cloud's switches, read on workers.
    std::mutex guard;
    // Shared by the workers that answer cloud reads and by the test, which adds a key later; both
    // take the lock.
    std::map<std::string, std::string> cloudSwitches{{kTables.toStdString(), "1"},
                                                     {kSelfOrder.toStdString(), "1"}};
    cloud->onAnyList([&](const FakeCloudReadApi::Read &read) {
        const std::string key = read.filter["name"]["_eq"].get<std::string>();
        const std::lock_guard lock(guard);
        const auto found = cloudSwitches.find(key);
        return found == cloudSwitches.end()
                   ? QList<Json>()
                   : QList<Json>{Json{{"name", key}, {"value", found->second}}};
    });
    // Stands for the moment the tenant's record arrives. It is wrapped in a provider so that the
    // cloud override can watch it, and readyProvider is declared before the container because that
    // override refers to it and the container must be destroyed first.
    const auto ready = std::make_shared<ValueNotifier<bool>>(false);
    const NotifierProvider<ValueNotifier<bool>> readyProvider(
        QStringLiteral("cloudReadReadyForTest"), [ready](ProviderRef &) { return ready; });
    ProviderContainer container;
    container.overrideWithValue(
        authControllerProvider,
        std::make_shared<AuthSessionNotifier>(AuthSessionState{userOf("u-1", "t-1"), true}));
    container.overrideWithValue(settingDaoProvider, switches.dao);
    container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider,
                                                               switches.recorder);
    container.overrideWithValue(isOnlineProvider, true);
    container.overrideWith<std::shared_ptr<CloudReadApi>>(
        cloudReadApiProvider,
        [cloud, &readyProvider](ProviderRef &ref) -> std::shared_ptr<CloudReadApi> {
            return ref.watch(readyProvider)->state() ? cloud : nullptr;
        });
    bool tables = false;
    bool selfOrder = false;
    bool jobs = false;
    QObject context;
    container.listen<bool>(
        featureEnabledProvider(kTables), &context, [&](const bool &on) { tables = on; }, true);
    container.listen<bool>(
        featureEnabledProvider(kSelfOrder), &context, [&](const bool &on) { selfOrder = on; },
        true);
    const QString kJobs = QStringLiteral("feature_job_status_enabled");
    container.listen<bool>(
        featureEnabledProvider(kJobs), &context, [&](const bool &on) { jobs = on; }, true);
    ASSERT_TRUE(loaded(*container.read(featureFlagsProvider)));
    // The local table is empty, so the finished load gave five offs, and the empty list shows that
    // no cloud request went out early.
    EXPECT_TRUE(staysFalse([&] { return tables || !cloud->lists().isEmpty(); }));

    // This rebuilds the cloud provider, and that alone has to start the cloud read: no reload is
    // called here.
    ready->set(true);
    ASSERT_TRUE(waitUntil([&] { return tables && selfOrder; }));
    EXPECT_EQ(switches.dao->getValue(kSelfOrder), QStringLiteral("1"));

    // Switched on on another device meanwhile: the pages' refresh reads the cloud again, and
    // the switches on show stay on while it does.
    {
        const std::lock_guard lock(guard);
        cloudSwitches[kJobs.toStdString()] = "1";
    }
    refreshFeatureFlags(container);
    // Checked with no waiting in between: a refresh, unlike a change of tenant, must not pass
    // through an empty map.
    EXPECT_TRUE(tables);
    EXPECT_TRUE(waitUntil([&] { return jobs; }));
    EXPECT_TRUE(tables && selfOrder);
}
