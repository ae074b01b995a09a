/*
 * Decides which sync engine exists for the current account and mode, and wires it to the stores,
 * the notices and the write recorder. The engine is built once per tenant and user pair by the
 * recovery provider; the Pro provider hands out that same instance, and the recorder takes it from
 * there. Objects are passed by reference or raw pointer, so the deleters capture the shared
 * pointers that keep those dependencies alive. Values that are watched cause a rebuild when they
 * change, while those fetched with read do not.
 */
#include "application/core/sync/sync_service_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/keep_alive.h"
#include "application/core/sync/mirror_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "foundation/storage/preferences.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/sync/mirror_activity.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_signals.h"
#include "data/sync/sync_store.h"
#include "data/sync/sync_tables.h"
#include "application/core/notifications/notification_center.h"
#include "application/core/notifications/push_notification_providers.h"

#include <QPointer>

#include <optional>
#include <utility>

namespace {

// The signed-in user's (tenant, user) pair when the user has a tenant: the service follows
// this pair, not every change of the user record.
const Provider<std::optional<std::pair<QString, QString>>> syncAccountProvider(
    QStringLiteral("syncAccountProvider"),
    [](ProviderRef &ref) -> std::optional<std::pair<QString, QString>> {
        const std::optional<DirectusUser> user = ref.watch(authControllerProvider)->state().user;
        // A signed-out user and one without a subscription both end as an empty tenant, and so as
        // no account.
        const QString tenant = user ? user->subscription.value_or(QString()) : QString();
        if (tenant.isEmpty())
            return std::nullopt;
        return std::pair{tenant, user->id};
    });

} // namespace

const Provider<std::shared_ptr<MirrorActivity>>
    mirrorActivityProvider(QStringLiteral("mirrorActivityProvider"),
                           [](ProviderRef &) { return std::make_shared<MirrorActivity>(); });

const Provider<std::shared_ptr<PendingSyncWrites>>
    pendingSyncWritesProvider(QStringLiteral("pendingSyncWritesProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        // PendingSyncWrites receives plain references to the database and the store, so both are
        // tied to the lifetime of the returned pointer.
        return keepingAlive(std::make_unique<PendingSyncWrites>(*db, *store), db, store);
    });

const NotifierProvider<FutureNotifier<int>> unqueuedWritesRepairProvider(
    QStringLiteral("unqueuedWritesRepairProvider"), [](ProviderRef &ref) {
        // A till that never syncs keeps nothing to repair.
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answeredNotifier(0);
        const std::shared_ptr<PendingSyncWrites> pending = ref.watch(pendingSyncWritesProvider);
        // A repair, not a read: it queues what it finds and follows no table.
        auto repair = std::make_shared<FutureNotifier<int>>();
        // The lambda owns a share of pending, so the object outlasts a rebuild of this provider
        // while the repair is still running.
        repair->load([pending] { return pending->repair(); });
        return repair;
    });

// Asks nothing about the app mode, which is why recovery has an engine outside Pro too. The role
// is watched without using its value: a change of role must replace the engine as well.
const Provider<std::shared_ptr<SyncService>> loyaltyRecoverySyncProvider(
    QStringLiteral("loyaltyRecoverySyncProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<SyncService> {
        const std::optional<std::pair<QString, QString>> account = ref.watch(syncAccountProvider);
        if (!account)
            return nullptr;
        (void)ref.watch(effectiveRoleProvider);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        const std::shared_ptr<const SyncSources> sources = ref.watch(syncSourcesProvider);
        // Preferences and notices are read, not watched, so a change in either provider leaves a
        // running engine in place.
        const std::shared_ptr<Preferences> prefs = ref.read(sharedPrefsProvider);
        const std::shared_ptr<NotificationCenter> notices = ref.read(notificationCenterProvider);
        const std::shared_ptr<PendingSyncWrites> pending = ref.watch(pendingSyncWritesProvider);
        // Handed to the service as its callback for an outbox entry. The push setting is looked up
        // at each call, so switching it takes effect without a new engine; a setting that was
        // never stored counts as off.
        auto onDead = [prefs, notices](const SyncOutboxData &entry, const QString &) {
            if (!prefs->getBool(QString(StorageKey::PushEnabled)).value_or(false))
                return;
            // The notice id is built from the entry's id, so two entries have separate ids: entry
            // "a1" gives "sync-failed-a1".
            notices->showLocal(QStringLiteral("sync-failed-") + entry.id,
                               QStringLiteral("Data ") + entry.collection
                                   + QStringLiteral(" gagal dikirim. Ketuk untuk memeriksa dan "
                                                    "mencoba ulang."));
        };
        // The service keeps what it was built over alive. It is let go on a worker: it waits
        // there for the mirror it may be running.
        auto *service = new SyncService(
            *store, *client, *db, *sources, {account->first, account->second}, std::move(onDead),
            CheckoutBatchWriter::defaultTimeLimit, ref.read(mirrorActivityProvider));
        // A raw pointer goes in here; the deleter below holds the matching shared pointer, so
        // pending outlives the service.
        service->setPendingWrites(pending.get());
        // The deleter copies its captures into the worker's job. Store, client, database, sources
        // and pending are therefore released only after the delete has returned, even if every
        // other owner has already let go.
        return std::shared_ptr<SyncService>(
            service, [store, client, db, sources, pending](SyncService *built) {
                (void)runAsync([built, store, client, db, sources, pending] { delete built; });
            });
    });

const Provider<std::shared_ptr<SyncService>>
    syncServiceProvider(QStringLiteral("syncServiceProvider"),
                        [](ProviderRef &ref) -> std::shared_ptr<SyncService> {
                            // Asked before the recovery provider is watched, so outside Pro this
                            // provider does not cause an engine to be built. The mode itself is
                            // watched, so entering Pro runs this again.
                            if (ref.watch(appModeProvider) != AppMode::Pro)
                                return nullptr;
                            return ref.watch(loyaltyRecoverySyncProvider);
                        });

const Provider<std::shared_ptr<SyncRecorder>> syncRecorderProvider(
    QStringLiteral("syncRecorderProvider"), [](ProviderRef &ref) -> std::shared_ptr<SyncRecorder> {
        // Outside Pro there is no recorder at all, so users of this provider must handle null.
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return nullptr;
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        const std::optional<QString> branch = ref.watch(operationalBranchProvider);
        // May be null in Pro when the account has no tenant. The recorder is still built then,
        // with a null service pointer.
        const std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider);
        const bool cloudDirect = ref.watch(cloudDirectProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<PendingSyncWrites> pending = ref.watch(pendingSyncWritesProvider);
        // The signal can fire after the container has been destroyed, so it holds a QPointer and
        // not a plain pointer.
        const QPointer<ProviderContainer> container = &ref.container();
        // A write the outbox takes in moves the local-write signal by its commit; one that
        // reached the cloud directly tells its collection.
        SyncRecorder::Signals signalsOut;
        signalsOut.collectionChanged = [container](const QString &collection) {
            collectionsChanged(container, {collection});
        };
        // The recorder gets the store by reference and the service and pending writes as raw
        // pointers; the deleter's captures keep all three alive until the recorder is deleted.
        return std::shared_ptr<SyncRecorder>(
            new SyncRecorder(*store, branch, std::move(signalsOut), service.get(), cloudDirect,
                             online, pending.get()),
            [store, service, pending](SyncRecorder *recorder) { delete recorder; });
    });
