#include "features/operations/application/operations_counter_sources.h"

#include <memory>

namespace {

std::shared_ptr<CountSource> noneYet(ProviderRef &)
{
    return std::make_shared<CountSource>(AsyncValue<int>::data(0));
}

} // namespace

const NotifierProvider<CountSource>
    incomingSelfOrderCountSourceProvider(QStringLiteral("incomingSelfOrderCountSourceProvider"),
                                         noneYet);
const NotifierProvider<CountSource>
    occupiedTableCountSourceProvider(QStringLiteral("occupiedTableCountSourceProvider"), noneYet);
const NotifierProvider<CountSource>
    activeJobCountSourceProvider(QStringLiteral("activeJobCountSourceProvider"), noneYet);
const NotifierProvider<CountSource>
    heldOrderCountSourceProvider(QStringLiteral("heldOrderCountSourceProvider"), noneYet);
