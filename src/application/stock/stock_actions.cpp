/*
 * Starts the stock screens' writes and one-off reads on a worker. Each function takes its
 * repository from the container on the calling thread and captures it in the task, so the worker
 * does not touch the container. Results and failures come back through the returned future.
 */
#include "application/stock/stock_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/run_async.h"
#include "application/common/run_refusing.h"
#include "application/stock/adjust_stock_form.h"
#include "application/stock/stock_providers.h"
#include "application/units/unit_providers.h"

#include <utility>

namespace StockActions {

QFuture<void> adjust(ProviderContainer &container, StockAdjustment adjustment)
{
    return runRefusing([repository = container.read(stockRepositoryProvider),
                        adjustment = std::move(adjustment)] { repository->adjust(adjustment); },
                       [](const std::exception_ptr &error) {
                           // Rethrowing is how the type behind an exception_ptr is told apart: a
                           // refused removal reports the two quantities it carries, anything else
                           // the general text.
                           try {
                               std::rethrow_exception(error);
                           } catch (const InsufficientStockException &refused) {
                               return AdjustStockForm::insufficientText(refused.available(),
                                                                        refused.requested());
                           } catch (...) {
                               return QString::fromUtf8(AdjustStockForm::saveFailed);
                           }
                       });
}

QFuture<QList<UnitOption>> unitOptions(ProviderContainer &container, QString itemId)
{
    return runAsync([units = container.read(unitRepositoryProvider), itemId = std::move(itemId)] {
        return units->optionsForItem(itemId);
    });
}

QFuture<QString> createCard(ProviderContainer &container, QString title)
{
    return runAsync(
        [repository = container.read(stockRepositoryProvider), title = std::move(title)] {
            // The title converts to a set optional, so an empty one reaches the repository as
            // empty text, not as no title.
            return repository->cloudCardIdForRead(repository->createCard(title));
        });
}

} // namespace StockActions
