#include "features/operations/application/operations_counter_sources.h"

#include "features/jobs/application/job_providers.h"
#include "features/transactions/application/transaction_providers.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace {

std::shared_ptr<CountSource> noneYet(ProviderRef &)
{
    return std::make_shared<CountSource>(AsyncValue<int>::data(0));
}

// The length of a list a module reads, at most cap; a failed read keeps the last count.
template<typename T>
std::shared_ptr<CountSource> lengthOf(const FutureNotifier<QList<T>> &list, int cap)
{
    const AsyncValue<QList<T>> &state = list.state();
    std::optional<int> count;
    if (state.hasValue())
        count = int(std::min<qsizetype>(state.value().size(), cap));
    if (state.hasError())
        return std::make_shared<CountSource>(AsyncValue<int>::failure(state.error(), count));
    if (!count)
        return std::make_shared<CountSource>(AsyncValue<int>::loading());
    AsyncValue<int> value = AsyncValue<int>::data(*count);
    return std::make_shared<CountSource>(state.isLoading() ? value.reloading() : value);
}

} // namespace

const NotifierProvider<CountSource>
    incomingSelfOrderCountSourceProvider(QStringLiteral("incomingSelfOrderCountSourceProvider"),
                                         noneYet);
const NotifierProvider<CountSource>
    occupiedTableCountSourceProvider(QStringLiteral("occupiedTableCountSourceProvider"), noneYet);
const NotifierProvider<CountSource> activeJobCountSourceProvider(
    QStringLiteral("activeJobCountSourceProvider"), [](ProviderRef &ref) {
        return lengthOf(*ref.watch(jobsProvider(false)), std::numeric_limits<int>::max());
    });
const NotifierProvider<CountSource> heldOrderCountSourceProvider(
    QStringLiteral("heldOrderCountSourceProvider"),
    [](ProviderRef &ref) { return lengthOf(*ref.watch(savedOrdersProvider), 200); });
