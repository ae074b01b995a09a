/*
 * Provides one sync database and two stores over it. Both stores watch the same database provider,
 * so they share a single database object and are rebuilt together with it.
 */
#include "application/core/database/sync_database_providers.h"

#include "application/core/providers/keep_alive.h"
#include "data/local/app_support_folder.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"

const Provider<std::shared_ptr<SyncDatabase>>
    syncDatabaseProvider(QStringLiteral("syncDatabaseProvider"), [](ProviderRef &ref) {
        // The folder lookup is handed over as a function, not as a path, so this step resolves
        // nothing itself.
        auto db = std::make_shared<SyncDatabase>(std::function<QString()>(resolveAppSupportFolder));
        // A worker still holding the database afterwards gets "closed" errors.
        ref.onDispose([db] { db->close(); });
        return db;
    });

const Provider<std::shared_ptr<SyncStore>>
    syncStoreProvider(QStringLiteral("syncStoreProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<SyncDatabase> db = ref.watch(syncDatabaseProvider);
        // The store keeps its database alive.
        return keepingAlive(std::make_unique<SyncStore>(*db), db);
    });

const Provider<std::shared_ptr<BranchPriceStore>>
    branchPriceStoreProvider(QStringLiteral("branchPriceStoreProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<SyncDatabase> db = ref.watch(syncDatabaseProvider);
        // Ownership keeps the database object valid for the store, but not open: disposing the
        // provider above closes it even while a store is still held.
        return keepingAlive(std::make_unique<BranchPriceStore>(*db), db);
    });
