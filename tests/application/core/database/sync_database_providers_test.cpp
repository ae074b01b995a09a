/*
 * Tests that the sync store and the main database are separate files in one folder, that the reset
 * service empties both, and that the container closes the store when it goes. The rows are written
 * and counted through the same objects the providers hand out, so the wipe has to work on
 * databases that are open.
 */
#include "application/core/database/sync_database_providers.h"

#include "application/core/database/database_providers.h"
#include "application/core/database/local_reset_providers.h"
#include "data/local/app_database.h"
#include "data/local/app_support_folder.h"
#include "data/sync/local_reset_service.h"
#include "data/sync/sync_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

TEST(SyncDatabaseProvidersTest, TheSyncFileSitsBesideTheMainOneAndTheWipeReachesBoth)
{
    QTemporaryDir home;
    // Has to come before the first read of a database provider, or the files would be created in
    // the user's own data folder.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    ProviderContainer container;
    const std::shared_ptr<AppDatabase> db = container.read(appDatabaseProvider);
    const std::shared_ptr<SyncStore> store = container.read(syncStoreProvider);
    EXPECT_EQ(container.read(syncStoreProvider), store); // one per container

    db->connection().execute(
        QStringLiteral("INSERT INTO customers (id, name) VALUES ('c1', 'Budi')"));
    // Leaves one pending entry, so the zero after the wipe is a real change.
    store->enqueue("e1", "Customers", "create", "c1", "{}", std::nullopt, 1);
    const QDir folder(resolveAppSupportFolder());
    EXPECT_TRUE(folder.path().startsWith(home.path()));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("brindo.db"))));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("brindo_sync.db"))));

    container.read(localResetServiceProvider)->wipeAll();
    EXPECT_EQ(db->connection().scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 0);
    EXPECT_EQ(store->pendingCount(), 0);
}

TEST(SyncDatabaseProvidersTest, TheDatabaseIsClosedWhenTheContainerGoes)
{
    auto container = std::make_unique<ProviderContainer>();
    const std::shared_ptr<SyncStore> store = container->read(syncStoreProvider);
    // The test still holds the store, so the object lives on; what the container ends is its
    // database.
    container.reset();
    // Closed before it ever opened: no file is looked for.
    EXPECT_THROW((void)store->pendingCount(), DatabaseException);
}
