/*
 * Builds the sources the mirrors work over and decides whether local stock balances are ready for
 * use. The readiness check answers true at once when cloud-direct is off or there is no sync
 * service. Otherwise its loader inspects the sync store and, if Stocks is not fully mirrored, runs
 * that mirror and inspects again. The outcome travels through the notifier's changed signal:
 * success after a fresh mirror bumps the Stocks revision, while a false or failed result schedules
 * an invalidation that builds the check anew.
 */
#include "application/core/sync/mirror_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "data/local/attachment_storage.h"
#include "data/remote/directus_client.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/remote/remote_collection_source.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_signals.h"
#include "data/sync/sync_store.h"

#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <exception>
#include <optional>

namespace {

using ReadyNotifier = std::shared_ptr<FutureNotifier<bool>>;

// The value is there from the start, so watchers see no loading phase and no work is started.
ReadyNotifier answered(bool value)
{
    return std::make_shared<FutureNotifier<bool>>(AsyncValue<bool>::data(value));
}

// Both marks are required: a Stocks watermark does not count while the migration state differs
// from DoneValue.
bool stocksMirrored(const SyncStore &store)
{
    return store.watermark(QString(Collection::Stocks)).has_value()
           && store.migrationState() == QString(MigrationKey::DoneValue);
}

} // namespace

const Provider<std::shared_ptr<AttachmentStorage>>
    attachmentStorageProvider(QStringLiteral("attachmentStorageProvider"), [](ProviderRef &) {
        return std::make_shared<AttachmentStorage>(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    });

const Provider<std::shared_ptr<const SyncSources>>
    syncSourcesProvider(QStringLiteral("syncSourcesProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        const std::shared_ptr<BranchPriceStore> prices = ref.watch(branchPriceStoreProvider);
        const std::shared_ptr<AttachmentStorage> attachments = ref.watch(attachmentStorageProvider);
        SyncSourceOptions options;
        // Only Kasir turns costs off. The role is watched, so a role change yields a new list
        // instead of altering one already in use.
        options.includeCost = ref.watch(effectiveRoleProvider) != StaffRole::Kasir;
        options.jobsFlowId = ref.watch(cloudSettingsProvider).jobsFlowId;
        // The list keeps the client and the price store alive.
        return std::shared_ptr<const SyncSources>(
            new SyncSources(syncSourceList(*client, *prices, *attachments, options)),
            [client, prices](const SyncSources *sources) { delete sources; });
    });

const Provider<std::chrono::milliseconds> stockMirrorRetryDelayProvider(
    QStringLiteral("stockMirrorRetryDelayProvider"),
    [](ProviderRef &) { return std::chrono::milliseconds(std::chrono::seconds(20)); });

const NotifierProvider<FutureNotifier<bool>> stockMirrorReadyProvider(
    QStringLiteral("stockMirrorReadyProvider"),
    [](ProviderRef &ref) {
        if (!ref.watch(cloudDirectProvider))
            return answered(true);
        const std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider);
        if (!service)
            return answered(true);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        const std::chrono::milliseconds retryDelay = ref.watch(stockMirrorRetryDelayProvider);
        // Both callbacks below run later, when the container may be gone; the QPointer then reads
        // null and they do nothing.
        const QPointer<ProviderContainer> container = &ref.container();

        auto notifier = std::make_shared<FutureNotifier<bool>>();
        // Shared between the loader and the changed handler. It separates a mirror run by this
        // notifier from a store that was complete already, where readers have nothing new to load.
        auto mirroredNow = std::make_shared<std::atomic<bool>>(false);
        // Connected before load() starts, so the result cannot arrive unheard. The lambda takes
        // the raw notifier pointer because a shared one would make the notifier own itself through
        // its own connection and never be freed.
        QObject::connect(
            notifier.get(), &ChangeNotifier::changed, notifier.get(),
            [notifier = notifier.get(), mirroredNow, retryDelay, container] {
                const AsyncValue<bool> &state = notifier->state();
                if (!container || state.isLoading())
                    return;
                // An error and a plain false both count as not ready and lead to the same retry.
                const bool ready = state.hasValue() && !state.hasError() && state.value();
                if (ready && *mirroredNow) {
                    // After the current step, so stock readers reload with the new ledger.
                    QMetaObject::invokeMethod(
                        container.data(),
                        [container] {
                            if (container)
                                container
                                    ->read(collectionRevisionProvider(QString(Collection::Stocks)))
                                    ->bump();
                        },
                        Qt::QueuedConnection);
                } else if (!ready) {
                    // Dies with this notifier, so a disposed provider is never woken.
                    QTimer::singleShot(retryDelay, notifier, [container] {
                        // Invalidation discards this notifier with its flag; the next build starts
                        // with a new loader and mirroredNow at false.
                        if (container)
                            container->invalidate(stockMirrorReadyProvider);
                    });
                }
            });
        notifier->load([service, store, mirroredNow] {
            if (stocksMirrored(*store))
                return true;
            try {
                // Blocks until the mirror ends. A failure stored in the future is rethrown here,
                // which skips the state change and the flag below.
                service->mirrorCollectionsAfterRead({QString(Collection::Stocks)})
                    .waitForFinished();
                // Without a watermark the migration state is left alone, and the final check
                // answers false, so the retry applies.
                if (store->watermark(QString(Collection::Stocks)))
                    store->setMigrationState(QString(MigrationKey::StocksBranchV1));
                mirroredNow->store(true);
                return stocksMirrored(*store);
            } catch (const std::exception &) {
                return false; // not ready; tried again after the delay
            }
        });
        return notifier;
    },
    true);
