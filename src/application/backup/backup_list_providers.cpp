/*
 * Builds the list of a tenant's cloud backups and the list of local backup files, both loaded on a
 * worker and exposed as future notifiers. The cloud list first gathers everything it depends on,
 * answers with an empty list when offline or without a tenant, and otherwise asks the file store.
 * The local list is handed over to the backup runner's folder scan.
 */
#include "application/backup/backup_list_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/backup/backup_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/session/session_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/json.h"
#include "data/remote/files_api.h"
#include "application/backup/backup_runner.h"
#include "application/settings/settings_providers.h"

#include <QStringList>

const NotifierProvider<FutureNotifier<QList<Json>>> backupListProvider(
    QStringLiteral("backupListProvider"),
    [](ProviderRef &ref) {
        // The file store has no table here: a stored backup tells its readers.
        followsCollections(ref, {QString(Collection::Files)});
        // These values are watched ahead of the early return, so that even an empty answer given
        // offline is rebuilt once the connection, session, name or mode changes.
        const bool online = ref.watch(isOnlineProvider);
        const AuthSessionState session = ref.watch(authControllerProvider)->state();
        const AsyncValue<std::optional<QString>> storedName =
            ref.watch(businessNameProvider)->state();
        const std::optional<SubscriptionInfo> record =
            ref.watch(subscriptionRecordProvider)->state();
        const AppMode mode = ref.watch(appModeProvider);
        if (!online || !session.user || !session.user->subscription
            || session.user->subscription->isEmpty())
            return answeredNotifier(QList<Json>());
        // Older backups were named after the business; a name that cannot be read is left out.
        QStringList legacy;
        // A name still loading counts as unreadable here; the list is built again when it arrives.
        // The stored name and the subscription record's name may differ, so both are passed on.
        if (storedName.hasValue() && storedName.value() && !storedName.value()->isEmpty())
            legacy << *storedName.value();
        if (record && record->businessName && !record->businessName->isEmpty())
            legacy << *record->businessName;
        const std::shared_ptr<DirectusFilesApi> files = ref.watch(directusFilesApiProvider);
        const QString tenant = *session.user->subscription;
        const int limit = mode == AppMode::Lite ? BackupRunner::liteRetention : 100;
        // A missing client is thrown inside the worker, which makes it an error of the list's
        // future instead of a failure while the provider is being built.
        return readOnWorker<QList<Json>>(ref, [files, tenant, legacy, limit] {
            if (!files)
                throw AppException(QStringLiteral("Server belum tersedia."));
            return files->listBackups(tenant, legacy, limit);
        });
    },
    true);

const NotifierProvider<FutureNotifier<QList<LocalBackupFile>>> localBackupsProvider(
    QStringLiteral("localBackupsProvider"),
    [](ProviderRef &ref) {
        auto notifier = std::make_shared<FutureNotifier<QList<LocalBackupFile>>>();
        notifier->follow(ref.read(backupRunnerProvider)->listLocalBackups());
        return notifier;
    },
    true);
