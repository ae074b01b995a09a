#include "core/providers/sync_status_providers.h"

#include "core/pro/app_mode_providers.h"
#include "core/providers/connectivity_providers.h"
#include "core/providers/revision_providers.h"
#include "core/providers/sync_database_providers.h"

#include <memory>
#include <utility>

namespace {

template<typename T>
using NotifierPtr = std::shared_ptr<FutureNotifier<T>>;

template<typename T>
NotifierPtr<T> answered(T value)
{
    return std::make_shared<FutureNotifier<T>>(AsyncValue<T>::data(std::move(value)));
}

// A new read of the store; the last answer stays on screen while it runs.
template<typename T, typename Read>
NotifierPtr<T> readOnWorker(ProviderRef &ref, Read read)
{
    const std::optional<NotifierPtr<T>> previous = ref.previous<NotifierPtr<T>>();
    auto notifier = std::make_shared<FutureNotifier<T>>(
        previous && *previous ? (*previous)->state().reloading() : AsyncValue<T>::loading());
    notifier->load(std::move(read));
    return notifier;
}

void watchQueueSignals(ProviderRef &ref, bool localWrites)
{
    (void)ref.watch(syncRevisionProvider);
    if (localWrites)
        (void)ref.watch(localWriteSignalProvider);
    (void)ref.watch(syncQueueRevisionProvider);
}

int countOf(const AsyncValue<int> &count)
{
    return count.hasError() || !count.hasValue() ? 0 : count.value();
}

} // namespace

const NotifierProvider<FutureNotifier<int>> pendingSyncCountProvider(
    QStringLiteral("pendingSyncCountProvider"),
    [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answered(0);
        watchQueueSignals(ref, true);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        return readOnWorker<int>(ref, [store] { return store->pendingCount(); });
    },
    true);

const NotifierProvider<FutureNotifier<int>> deadSyncCountProvider(
    QStringLiteral("deadSyncCountProvider"),
    [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answered(0);
        watchQueueSignals(ref, true);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        return readOnWorker<int>(ref, [store] { return store->deadCount(); });
    },
    true);

const NotifierProvider<FutureNotifier<QList<SyncOutboxData>>> deadSyncEntriesProvider(
    QStringLiteral("deadSyncEntriesProvider"),
    [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answered(QList<SyncOutboxData>());
        watchQueueSignals(ref, false);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        return readOnWorker<QList<SyncOutboxData>>(ref, [store] { return store->deadEntries(); });
    },
    true);

const NotifierProvider<FutureNotifier<PendingSyncBreakdown>> pendingSyncBreakdownProvider(
    QStringLiteral("pendingSyncBreakdownProvider"),
    [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answered(PendingSyncBreakdown());
        watchQueueSignals(ref, true);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        return readOnWorker<PendingSyncBreakdown>(ref, [store] {
            PendingSyncBreakdown breakdown;
            breakdown.rows = store->pendingBreakdown();
            if (const std::optional<SyncOutboxData> oldest = store->oldestPending())
                breakdown.oldestAt = oldest->createdAt;
            return breakdown;
        });
    },
    true);

const Provider<std::optional<SyncSummary>> syncStatusProvider(
    QStringLiteral("syncStatusProvider"),
    [](ProviderRef &ref) -> std::optional<SyncSummary> {
        const AppMode mode = ref.watch(appModeProvider);
        if (mode != AppMode::Pro)
            return std::nullopt;
        const bool online = ref.watch(isOnlineProvider);
        const int pending = countOf(ref.watch(pendingSyncCountProvider)->state());
        const int dead = countOf(ref.watch(deadSyncCountProvider)->state());
        return syncSummaryFor(mode, online, pending, dead);
    },
    true);
