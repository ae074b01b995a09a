/*
 * Checks that restoring a backup reaches reads that are already open, without any screen asking
 * again. The test exports an archive, changes the same database, and waits until the watched
 * providers show the changed data. It then restores the archive and waits for those providers to
 * return to what the archive held. A feature switch and two lists are followed, so both plain
 * values and asynchronous reads are covered.
 */
#include "application/backup/backup_runner.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "data/backup/backup_service.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/app_database.h"
#include "application/dining_tables/dining_table_providers.h"
#include "application/settings/feature_flags.h"
#include "application/settings/settings_providers.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace {

QStringList tableNames(const QList<DiningTable> &tables)
{
    QStringList names;
    for (const DiningTable &table : tables)
        names << table.name;
    return names;
}

QStringList methodNames(const QList<SettingPaymentMethod> &methods)
{
    QStringList names;
    for (const SettingPaymentMethod &method : methods)
        names << method.name;
    return names;
}

// A lite shop's container over one database, with the screens' reads watched as a page would.
class BackupRestoreTest : public ::testing::Test
{
protected:
    // Offline, with a null cloud API and a null sync recorder, the reads have only the local
    // database to draw on. "t-1" is also what the test passes to exportArchive, and "b-1" is the
    // branch of the dining table it inserts, so the values must stay in step.
    BackupRestoreTest()
    {
        container.overrideWithValue(appDatabaseProvider, db);
        container.overrideWithValue<std::shared_ptr<Preferences>>(
            sharedPrefsProvider, std::make_shared<MemoryPreferences>());
        container.overrideWithValue(signedInUserProvider,
                                    std::optional(DirectusUser{"u-1", {}, {}, {}, "t-1", {}}));
        container.overrideWithValue(isOnlineProvider, false);
        container.overrideWithValue(cloudReadApiProvider, std::shared_ptr<CloudReadApi>());
        container.overrideWithValue(syncRecorderProvider, std::shared_ptr<SyncRecorder>());
        container.overrideWithValue(operationalBranchProvider, std::optional<QString>("b-1"));
    }

    void sql(const QString &script) { db->connection().executeScript(script); }

    // The empty callback is enough: the subscription itself keeps the provider in use, as an open
    // page would, and the tests read the values through valueOf().
    template<typename Notifier>
    void keepWatched(const NotifierProvider<Notifier> &provider)
    {
        container.listen<std::shared_ptr<Notifier>>(provider, &context, [](const auto &) {});
    }
    template<typename T>
    std::optional<T> valueOf(const NotifierProvider<FutureNotifier<T>> &provider)
    {
        const AsyncValue<T> state = container.read(provider)->state();
        // A state that is still loading counts as no value even if it carries an older one, so a
        // wait cannot succeed on data that is being replaced.
        if (state.isLoading() || !state.hasValue())
            return std::nullopt;
        return state.value();
    }

    // The order matters on destruction too: context goes first, then the container, then this
    // reference to the database.
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    ProviderContainer container;
    QObject context;
};

} // namespace

TEST_F(BackupRestoreTest, SwitchesAndListsShowTheRestoredDataAtOnce)
{
    // What the backup holds: the table module on, cash only, no dining tables.
    sql("INSERT INTO setting_general (name, value) VALUES ('feature_tables_enabled', '1');"
        "INSERT INTO setting_payment_methods (name, label, type) VALUES ('Tunai', 'Tunai', "
        "'cash');");
    // Exported before the changes below, so the archive holds the switch as '1', Tunai as a
    // payment method and no dining table.
    const QByteArray archive = BackupService(*db).exportArchive("t-1");

    // Changed since: the module off, a new method and a table.
    sql("UPDATE setting_general SET value = '0' WHERE name = 'feature_tables_enabled';"
        "INSERT INTO setting_payment_methods (name, label, type) VALUES ('QRIS', 'QRIS', "
        "'qris');"
        "INSERT INTO dining_tables (id, branch, name) VALUES ('dt-9', 'b-1', 'Meja 9');");

    const QString tables(FeatureKeys::Tables);
    // Starts as the opposite of the stored '0', so the ASSERT_FALSE further down can hold only if
    // the listener was really called.
    bool tablesOn = true;
    container.listen<bool>(
        featureEnabledProvider(tables), &context, [&](const bool &on) { tablesOn = on; }, true);
    keepWatched(paymentMethodsAllProvider);
    keepWatched(diningTablesProvider);
    // The changed data has to be seen before the restore. Otherwise the later checks could pass on
    // a first load made after it, which would prove nothing about open reads being refreshed.
    ASSERT_TRUE(waitUntil([&] {
        const auto methods = valueOf(paymentMethodsAllProvider);
        const auto rows = valueOf(diningTablesProvider);
        return methods && methodNames(*methods).contains("QRIS") && rows
               && tableNames(*rows) == QStringList{"Meja 9"};
    }));
    ASSERT_FALSE(tablesOn);

    const QFuture<BackupRestoreResult> restored =
        container.read(backupRunnerProvider)->restoreFromBytes(archive);
    // Waits for the future before taking its result, so a restore that never finishes fails here
    // instead of blocking in result().
    ASSERT_TRUE(waitUntil([&] { return restored.isFinished(); }));
    ASSERT_EQ(restored.result(), BackupRestoreResult::Restored);

    // No page asks for anything: the reads learn of the restore from what it committed.
    EXPECT_TRUE(waitUntil([&] { return tablesOn; }));
    // Both conditions are needed: QRIS gone shows the newer row was replaced, and Tunai present
    // rules out a list that is merely empty.
    EXPECT_TRUE(waitUntil([&] {
        const auto methods = valueOf(paymentMethodsAllProvider);
        return methods && !methodNames(*methods).contains("QRIS")
               && methodNames(*methods).contains("Tunai");
    }));
    // The list must be loaded and empty. A read still in progress gives no value and keeps the
    // wait going, so it is not mistaken for the removal of Meja 9.
    EXPECT_TRUE(waitUntil([&] {
        const auto rows = valueOf(diningTablesProvider);
        return rows && rows->isEmpty();
    }));
}
