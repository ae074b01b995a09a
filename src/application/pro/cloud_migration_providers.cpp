/*
 * True only in pro while the cloud-direct flag is off; watching both inputs recomputes it when
 * either changes.
 */
#include "application/pro/cloud_migration_providers.h"

#include "application/core/app_mode/app_mode_providers.h"

const Provider<bool> awaitingCloudMigrationProvider(
    QStringLiteral("awaitingCloudMigrationProvider"), [](ProviderRef &ref) {
        return ref.watch(appModeProvider) == AppMode::Pro && !ref.watch(cloudDirectProvider);
    });
