/*
 * Supplies the count sources of four operations counters. Incoming self-orders reuse that
 * feature's own notifier, occupied tables are counted from the dining-table board, and active jobs
 * and held orders stay at zero.
 */
#include "features/operations/application/operations_counter_sources.h"

#include "core/providers/future_reads.h"
#include "features/dining_tables/application/dining_table_providers.h"
#include "features/self_order/application/self_order_providers.h"

#include <algorithm>
#include <memory>

namespace {

// Gives a finished value of 0 rather than a loading state, with a separate notifier for each
// provider that uses it.
std::shared_ptr<CountSource> noneYet(ProviderRef &)
{
    return std::make_shared<CountSource>(AsyncValue<int>::data(0));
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
                // count_if returns a wider signed type, hence the cast; an empty board counts 0.
                return int(std::count_if(
                    board.cbegin(), board.cend(),
                    [](const DiningTableBoardEntry &entry) { return entry.occupied(); }));
            });
    });
const NotifierProvider<CountSource>
    activeJobCountSourceProvider(QStringLiteral("activeJobCountSourceProvider"), noneYet);
const NotifierProvider<CountSource>
    heldOrderCountSourceProvider(QStringLiteral("heldOrderCountSourceProvider"), noneYet);
