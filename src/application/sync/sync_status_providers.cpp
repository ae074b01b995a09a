/*
 * Derives what is shown about the sync queue from the outbox store and the kept writes. The queue
 * providers check the app mode first and outside Pro answer at once with zero or an empty value.
 * In Pro they watch the revision signals through watchQueue, so that a signal rebuilds them, and
 * then read the store on a worker. syncStatusProvider joins the two counts with the connection and
 * socket state and leaves the ranking to syncSummaryFor.
 */
#include "application/sync/sync_status_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/date_x.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "data/remote/directus_realtime.h"
#include "application/self_order/self_order_realtime_provider.h"

#include <algorithm>

#include <memory>
#include <utility>

namespace {

// The store, read again when the signals move. The outbox signal moves with every commit to
// the outbox, so that a push or the cloud migration's bulk send, which may end after their pages
// have gone, never leaves a count behind.
std::shared_ptr<SyncStore> watchQueue(ProviderRef &ref, bool localWrites)
{
    (void)ref.watch(syncRevisionProvider);
    // The one optional signal: the list of dead entries passes false and is read again only when
    // the other two move, while the counts and the breakdown pass true.
    if (localWrites)
        (void)ref.watch(localWriteSignalProvider);
    (void)ref.watch(syncQueueRevisionProvider);
    return ref.watch(syncStoreProvider);
}

// The writes stored here but not queued yet, which count as pending: read again at each commit
// that keeps or drops one.
std::shared_ptr<PendingSyncWrites> watchKept(ProviderRef &ref)
{
    readsTables(ref, {Tables::PendingSyncWrites});
    return ref.watch(pendingSyncWritesProvider);
}

// The error is tested first, so a failed count gives 0 even if it still has a value; a count that
// is loading without a value gives 0 too.
int countOf(const AsyncValue<int> &count)
{
    return count.hasError() || !count.hasValue() ? 0 : count.value();
}

} // namespace

const NotifierProvider<FutureNotifier<int>> pendingSyncCountProvider(
    QStringLiteral("pendingSyncCountProvider"),
    [](ProviderRef &ref) {
        // Returning here leaves the store unwatched, so outside Pro no queue signal rebuilds this
        // provider; a change of mode does, since the mode has been watched.
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answeredNotifier(0);
        const std::shared_ptr<SyncStore> store = watchQueue(ref, true);
        const std::shared_ptr<PendingSyncWrites> kept = watchKept(ref);
        return readOnWorker<int>(ref, [store, kept] {
            // The kept writes first: one queued in between is then counted twice, never missed.
            const int unqueued = int(kept->unqueued().size());
            // With 2 kept and 5 queued the sum is 7. If one moves to the queue between the reads,
            // this order gives 2 + 6 = 8, where the reverse would give 5 + 1 = 6 and hide a write.
            return unqueued + store->pendingCount();
        });
    },
    true);

const NotifierProvider<FutureNotifier<int>> deadSyncCountProvider(
    QStringLiteral("deadSyncCountProvider"),
    [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answeredNotifier(0);
        // Only the store is asked here: kept writes are not in the outbox yet and add nothing to
        // the dead count.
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
        const std::shared_ptr<PendingSyncWrites> kept = watchKept(ref);
        return readOnWorker<PendingSyncBreakdown>(ref, [store, kept] {
            // Read ahead of the store for the same reason as in the pending count: a write queued
            // in between may show twice but is not lost.
            const QList<PendingSyncWrite> unqueued = kept->unqueued();
            PendingSyncBreakdown breakdown;
            breakdown.rows = store->pendingBreakdown();
            // Stays unset when the outbox has nothing pending; the loop below may then still fill
            // it from the kept writes.
            if (const std::optional<SyncOutboxData> oldest = store->oldestPending())
                breakdown.oldestAt = oldest->createdAt;
            for (const PendingSyncWrite &write : unqueued) {
                // The blank is replaced before the lookup, so that kept writes without a
                // collection or an op gather on one line instead of showing an empty label.
                const QString collection =
                    write.collection.isEmpty() ? QStringLiteral("?") : write.collection;
                const QString op = write.op.isEmpty() ? QStringLiteral("?") : write.op;
                // Merges the kept writes into the outbox lines by collection and op. A line with
                // count 3 becomes 4 for a matching write; a pair without a line is appended with
                // count 1, and later writes of that pair then find it.
                const auto line =
                    std::find_if(breakdown.rows.begin(), breakdown.rows.end(),
                                 [&](const SyncBreakdownLine &row) {
                                     return row.collection == collection && row.op == op;
                                 });
                if (line != breakdown.rows.end())
                    ++line->count;
                else
                    breakdown.rows << SyncBreakdownLine{collection, 1, op};
                // With no time so far, value_or compares the write's time with itself and so takes
                // it; otherwise the earlier of the two remains.
                breakdown.oldestAt =
                    std::min(breakdown.oldestAt.value_or(write.createdAt), write.createdAt);
            }
            return breakdown;
        });
    },
    true);

const NotifierProvider<FutureNotifier<std::optional<SyncDatabaseFile::SetAside>>>
    syncFileSetAsideProvider(
        QStringLiteral("syncFileSetAsideProvider"),
        [](ProviderRef &ref) {
            using SetAside = std::optional<SyncDatabaseFile::SetAside>;
            // As with the queue providers, outside Pro the database is neither watched nor read
            // and the answer is none.
            if (ref.watch(appModeProvider) != AppMode::Pro)
                return answeredNotifier(SetAside());
            (void)ref.watch(syncQueueRevisionProvider);
            const std::shared_ptr<SyncDatabase> db = ref.watch(syncDatabaseProvider);
            return readOnWorker<SetAside>(ref, [db] { return db->newestSetAside(); });
        },
        true);

QString syncFileSetAsideText(const SyncDatabaseFile::SetAside &setAside)
{
    // Both values go into a single arg call, which replaces the places in one pass, so a percent
    // sign followed by a digit in the file name is not taken for a place.
    return QStringLiteral("Berkas sinkronisasi yang rusak disisihkan pada %1 sebagai %2 dan "
                          "diganti yang baru; data yang belum terkirim tetap di antrian.")
        .arg(DateX::dateTime(setAside.at), setAside.fileName);
}

const NotifierProvider<ValueNotifier<bool>> socketsFullProvider(
    QStringLiteral("socketsFullProvider"),
    [](ProviderRef &ref) {
        const std::shared_ptr<DirectusRealtime> client = ref.watch(selfOrderRealtimeProvider);
        // Starts as false and stays so when there is no realtime client, since nothing is
        // connected to it then.
        auto full = std::make_shared<ValueNotifier<bool>>(false);
        if (!client)
            return full;
        // The slot captures plain pointers on purpose: a shared pointer to the notifier held by
        // its own connection would keep it alive for as long as the client lives.
        ValueNotifier<bool> *notifier = full.get();
        DirectusRealtime *realtime = client.get();
        const auto follow = [notifier, realtime] {
            notifier->set(realtime->refusal()
                          == QLatin1StringView(DirectusRealtime::TooManySockets));
        };
        // The notifier is the context object, so the connection ends with it and the slot cannot
        // run on a destroyed notifier; the client, as the sender, ends it from the other side.
        QObject::connect(realtime, &DirectusRealtime::refusalChanged, notifier, follow);
        // The signal reports changes only, so a refusal that was already there has to be picked up
        // by one call now.
        follow();
        return full;
    },
    /*autoDispose=*/true);

const Provider<std::optional<SyncSummary>> syncStatusProvider(
    QStringLiteral("syncStatusProvider"),
    [](ProviderRef &ref) -> std::optional<SyncSummary> {
        const AppMode mode = ref.watch(appModeProvider);
        // Leaves before the counts are watched, so outside Pro this provider does not keep them or
        // the socket state in use.
        if (mode != AppMode::Pro)
            return std::nullopt;
        const bool online = ref.watch(isOnlineProvider);
        // A count that is still loading enters as 0, so the summary may be none at first and is
        // worked out again when the count arrives.
        const int pending = countOf(ref.watch(pendingSyncCountProvider)->state());
        const int dead = countOf(ref.watch(deadSyncCountProvider)->state());
        const bool socketsFull = ref.watch(socketsFullProvider)->state();
        return syncSummaryFor(mode, online, pending, dead, socketsFull);
    },
    true);
