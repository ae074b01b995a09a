/*
 * Builds the migration service for the current session, or none when the mode, the recorder or the
 * tenant is missing. Its inputs are watched, so a change of user or mode yields a new service with
 * its own dependencies; the two callbacks are its way back to the application's state.
 */
#include "application/pro/pro_migration_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "data/remote/cloud_settings.h"
#include "data/sync/pro_migration_service.h"

#include <QPointer>

const Provider<std::shared_ptr<ProMigrationService>> proMigrationServiceProvider(
    QStringLiteral("proMigrationServiceProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<ProMigrationService> {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return nullptr;
        const std::shared_ptr<SyncRecorder> recorder = ref.watch(syncRecorderProvider);
        if (!recorder)
            return nullptr;
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        // No user and a user without a subscription both become an empty id, so one check covers
        // both.
        const QString tenant = user ? user->subscription.value_or(QString()) : QString();
        if (tenant.isEmpty())
            return nullptr;

        ProMigrationService::Dependencies deps;
        deps.db = ref.watch(appDatabaseProvider);
        deps.store = ref.watch(syncStoreProvider);
        deps.recorder = recorder;
        deps.client = ref.watch(directusClientProvider);
        deps.tenantId = tenant;
        deps.completionFlowId = ref.watch(cloudSettingsProvider).migrationCompleteFlowId;
        deps.cloudDirect = ref.watch(cloudDirectProvider);
        const QPointer<ProviderContainer> container = &ref.container();
        // ProUpgrade runs the migration on a worker, so the branch change is posted to the
        // container instead of being made in place.
        deps.setActiveBranch = [container](const QString &branch) {
            postToContainer(container, [branch](ProviderContainer &c) {
                c.read(activeBranchProvider)->setBranch(branch);
            });
        };
        const SubscriptionFetcher fetch = ref.read(subscriptionFetcherProvider);
        // Without a fetcher or an answer the tenant counts as not migrated; only a record that
        // says so gives true.
        deps.tenantMigrated = [fetch, tenant] {
            const std::optional<SubscriptionInfo> info = fetch ? fetch(tenant) : std::nullopt;
            return info && info->hasCloudMigration;
        };
        return std::make_shared<ProMigrationService>(std::move(deps));
    });
