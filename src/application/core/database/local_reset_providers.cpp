/*
 * Builds the wipe service over the main database and the sync store. Both are watched, so when
 * either is rebuilt a new service follows that works on the new object rather than on a closed
 * one.
 */
#include "application/core/database/local_reset_providers.h"

#include "application/core/database/database_providers.h"
#include "application/core/providers/keep_alive.h"
#include "application/core/database/sync_database_providers.h"
#include "data/local/app_database.h"
#include "data/sync/local_reset_service.h"
#include "data/sync/sync_store.h"

const Provider<std::shared_ptr<LocalResetService>>
    localResetServiceProvider(QStringLiteral("localResetServiceProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        // The service keeps both databases alive.
        return keepingAlive(std::make_unique<LocalResetService>(*db, *store), db, store);
    });
