/*
 * Turns the modules' own providers into plain counts with their loading and failure states, for
 * the operations counters. The self-order count is passed on as its module publishes it, the
 * tables are counted from the board, and jobs and held orders go through lengthOf.
 */
#include "application/operations/operations_counter_sources.h"

#include "application/core/providers/future_reads.h"
#include "application/dining_tables/dining_table_providers.h"
#include "application/jobs/job_providers.h"
#include "application/self_order/self_order_providers.h"
#include "application/transactions/transaction_providers.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The length of a list a module reads, at most cap; a failed read keeps the last count.
template<typename T>
std::shared_ptr<CountSource> lengthOf(const FutureNotifier<QList<T>> &list, int cap)
{
    // The size is capped before the cast to int, so a longer list cannot overflow it: 250 held
    // orders with a cap of 200 give 200.
    const AsyncValue<QList<T>> &state = list.state();
    std::optional<int> count;
    if (state.hasValue())
        count = int(std::min<qsizetype>(state.value().size(), cap));
    // Tested before the missing count, since a read that failed without any earlier list has to
    // show as a failure and not as still loading.
    if (state.hasError())
        return std::make_shared<CountSource>(AsyncValue<int>::failure(state.error(), count));
    if (!count)
        return std::make_shared<CountSource>(AsyncValue<int>::loading());
    // A list that is being read again keeps its count but stays marked as reloading.
    AsyncValue<int> value = AsyncValue<int>::data(*count);
    return std::make_shared<CountSource>(state.isLoading() ? value.reloading() : value);
}

} // namespace

const NotifierProvider<CountSource> incomingSelfOrderCountSourceProvider(
    QStringLiteral("incomingSelfOrderCountSourceProvider"),
    [](ProviderRef &ref) { return ref.watch(selfOrderIncomingCountProvider); });
const NotifierProvider<CountSource> occupiedTableCountSourceProvider(
    QStringLiteral("occupiedTableCountSourceProvider"), [](ProviderRef &ref) {
        return derivedNotifier<int>(
            ref.watch(diningTableBoardProvider)->state(),
            [](const QList<DiningTableBoardEntry> &board) {
                return int(std::count_if(
                    board.cbegin(), board.cend(),
                    [](const DiningTableBoardEntry &entry) { return entry.occupied(); }));
            });
    });
// The int maximum means no practical limit; it just keeps the cast in lengthOf within range.
const NotifierProvider<CountSource> activeJobCountSourceProvider(
    QStringLiteral("activeJobCountSourceProvider"), [](ProviderRef &ref) {
        return lengthOf(*ref.watch(jobsProvider(false)), std::numeric_limits<int>::max());
    });
const NotifierProvider<CountSource> heldOrderCountSourceProvider(
    QStringLiteral("heldOrderCountSourceProvider"),
    [](ProviderRef &ref) { return lengthOf(*ref.watch(savedOrdersProvider), 200); });
