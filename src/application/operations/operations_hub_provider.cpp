/*
 * Gathers the state of the operations hub from the module providers, and lets a caller have them
 * read again. Each run builds a fresh state: the switches come first and decide which sources are
 * watched, and a source without a value falls back to the previous state. The first-read flags are
 * set apart from those values, so an empty list that is still loading can be told from one that is
 * really empty.
 */
#include "application/operations/operations_hub_provider.h"

#include "application/dining_tables/dining_table_providers.h"
#include "application/jobs/job_providers.h"
#include "application/operations/operations_counters_provider.h"
#include "application/self_order/self_order_providers.h"
#include "application/settings/feature_flags.h"
#include "application/transactions/transaction_providers.h"

#include <algorithm>
#include <optional>

namespace {

// A reload that still holds its old value does not count, and neither does a failure that is no
// longer loading.
template<typename T>
bool isFirstRead(const AsyncValue<T> &state)
{
    return state.isLoading() && !state.hasValue();
}

// The source's list, or the hub's last one while it has none (first read, or failed at once).
template<typename T>
QList<T> listOf(const AsyncValue<QList<T>> &state, const QList<T> &last)
{
    return state.hasValue() ? state.value() : last;
}

} // namespace

const Provider<OperationsHubState>
    operationsHubProvider(QStringLiteral("operationsHubProvider"), [](ProviderRef &ref) {
        // On the first run this is an empty state, so the fallbacks give empty lists and zeros.
        const OperationsHubState last =
            ref.previous<OperationsHubState>().value_or(OperationsHubState{});
        OperationsHubState hub;
        hub.on.selfOrder = ref.watch(featureEnabledProvider(QString(FeatureKeys::SelfOrder)));
        hub.on.tables = ref.watch(featureEnabledProvider(QString(FeatureKeys::Tables)));
        hub.on.jobs = ref.watch(featureEnabledProvider(QString(FeatureKeys::JobStatus)));
        hub.counts = ref.watch(operationsCountersProvider);
        if (hub.on.selfOrder) {
            // Count and inbox are separate sources with separate flags, because one can answer
            // while the other is still on its first read.
            hub.firstReadIncomingCount =
                isFirstRead(ref.watch(selfOrderIncomingCountProvider)->state());
            const auto &inbox = ref.watch(selfOrderInboxProvider)->state();
            hub.firstReadInbox = isFirstRead(inbox);
            if (inbox.hasValue()) {
                for (const SelfOrderInboxItem &item : inbox.value()) {
                    if (item.isIncoming())
                        hub.incoming << item;
                }
            } else {
                hub.incoming = last.incoming;
            }
        }
        if (hub.on.tables) {
            const auto &board = ref.watch(diningTableBoardProvider)->state();
            hub.firstReadTables = isFirstRead(board);
            // Both table figures come from the same board or both from the previous state, so the
            // free tables cannot exceed the total.
            if (board.hasValue()) {
                hub.totalTables = int(board.value().size());
                hub.freeTables = int(std::count_if(
                    board.value().cbegin(), board.value().cend(),
                    [](const DiningTableBoardEntry &entry) { return !entry.occupied(); }));
            } else {
                hub.totalTables = last.totalTables;
                hub.freeTables = last.freeTables;
            }
        }
        if (hub.on.jobs) {
            const auto &jobs = ref.watch(jobsProvider(false))->state();
            hub.firstReadJobs = isFirstRead(jobs);
            hub.jobs = listOf(jobs, last.jobs);
            // The stages load apart from the jobs; until they arrive, jobsPreviewColumns titles a
            // column with the status id.
            const auto &statuses = ref.watch(jobStatusesProvider)->state();
            hub.firstReadStatuses = isFirstRead(statuses);
            hub.statuses = listOf(statuses, last.statuses);
        }
        return hub;
    });

void refreshOperationsHub(ProviderContainer &container)
{
    refreshFeatureFlags(container);
    container.invalidate(selfOrderInboxProvider);
    container.invalidate(diningTableBoardProvider);
    // Has to be the same argument that the hub and the job counter watch.
    container.invalidate(jobsProvider(false));
    // The hub does not watch this list itself; it reaches the hub as the pending count, through
    // the counters.
    container.invalidate(savedOrdersProvider);
}
