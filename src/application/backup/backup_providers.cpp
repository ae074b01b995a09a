/*
 * Wires the backup service to the database and the file-store client to the cloud client. Both are
 * built on a plain reference, so keepingAlive also receives the shared owner: a worker still
 * holding the old object after a rebuild keeps what it refers to alive.
 */
#include "application/backup/backup_providers.h"

#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/keep_alive.h"
#include "data/backup/backup_service.h"
#include "data/local/app_database.h"
#include "data/remote/directus_client.h"
#include "data/remote/files_api.h"

const Provider<std::shared_ptr<BackupService>>
    backupServiceProvider(QStringLiteral("backupServiceProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        return keepingAlive(std::make_unique<BackupService>(*db), db);
    });

const Provider<std::shared_ptr<DirectusFilesApi>>
    directusFilesApiProvider(QStringLiteral("directusFilesApiProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        return keepingAlive(std::make_unique<DirectusFilesApi>(*client), client);
    });
