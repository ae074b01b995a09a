/*
 * Turns the sync outbox into counts, a list of dead entries, a breakdown and one summary. Outside
 * Pro mode the queue providers answer at once with zero or empty values and leave the store alone;
 * in Pro mode they watch the revision signals through watchQueue and read the store on a worker.
 * The summary has no store read of its own: it combines the mode, the online state and the two
 * counts.
 */
#include "core/providers/sync_status_providers.h"

#include "core/pro/app_mode_providers.h"
#include "core/providers/connectivity_providers.h"
#include "core/providers/future_reads.h"
#include "core/providers/revision_providers.h"
#include "core/providers/sync_database_providers.h"
#include "data/sync/sync_store.h"

#include <memory>
#include <utility>

namespace {

// The store, read again when the signals move. The outbox signal moves with every commit to
// the outbox, so that a push or the cloud migration's bulk send, which may end after their pages
// have gone, never leaves a count behind.
std::shared_ptr<SyncStore> watchQueue(ProviderRef &ref, bool localWrites)
{
    (void)ref.watch(syncRevisionProvider);
    // The list of dead entries passes false and so is not read again for a local write signal; the
    // counts and the breakdown pass true.
    if (localWrites)
        (void)ref.watch(localWriteSignalProvider);
    (void)ref.watch(syncQueueRevisionProvider);
    return ref.watch(syncStoreProvider);
}

// An unanswered read counts as 0, so the summary need not wait for it. An error gives 0 too, even
// if an older value is present.
int countOf(const AsyncValue<int> &count)
{
    return count.hasError() || !count.hasValue() ? 0 : count.value();
}

} // namespace

const NotifierProvider<FutureNotifier<int>> pendingSyncCountProvider(
    QStringLiteral("pendingSyncCountProvider"),
    [](ProviderRef &ref) {
        // Returning before watchQueue leaves the mode as the only thing watched, so queue signals
        // do not rebuild this provider outside Pro.
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answeredNotifier(0);
        const std::shared_ptr<SyncStore> store = watchQueue(ref, true);
        // The lambda shares ownership of the store, which therefore outlives the read even if the
        // provider is rebuilt meanwhile.
        return readOnWorker<int>(ref, [store] { return store->pendingCount(); });
    },
    true);

const NotifierProvider<FutureNotifier<int>> deadSyncCountProvider(
    QStringLiteral("deadSyncCountProvider"),
    [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answeredNotifier(0);
        const std::shared_ptr<SyncStore> store = watchQueue(ref, true);
        return readOnWorker<int>(ref, [store] { return store->deadCount(); });
    },
    true);

const NotifierProvider<FutureNotifier<QList<SyncOutboxData>>> deadSyncEntriesProvider(
    QStringLiteral("deadSyncEntriesProvider"),
    [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answeredNotifier(QList<SyncOutboxData>());
        const std::shared_ptr<SyncStore> store = watchQueue(ref, false);
        return readOnWorker<QList<SyncOutboxData>>(ref, [store] { return store->deadEntries(); });
    },
    true);

const NotifierProvider<FutureNotifier<PendingSyncBreakdown>> pendingSyncBreakdownProvider(
    QStringLiteral("pendingSyncBreakdownProvider"),
    [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answeredNotifier(PendingSyncBreakdown());
        const std::shared_ptr<SyncStore> store = watchQueue(ref, true);
        return readOnWorker<PendingSyncBreakdown>(ref, [store] {
            PendingSyncBreakdown breakdown;
            breakdown.rows = store->pendingBreakdown();
            // With nothing pending, oldestAt keeps its default value.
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
        // No summary at all differs from a summary with zero counts: outside Pro there is no sync
        // status.
        if (mode != AppMode::Pro)
            return std::nullopt;
        const bool online = ref.watch(isOnlineProvider);
        const int pending = countOf(ref.watch(pendingSyncCountProvider)->state());
        const int dead = countOf(ref.watch(deadSyncCountProvider)->state());
        return syncSummaryFor(mode, online, pending, dead);
    },
    true);
