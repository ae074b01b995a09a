/*
 * Starts the cashier's one-off repository calls on a worker. Each function reads its repository
 * from the container on the calling thread, then gives the worker a shared pointer and its own
 * copies of the arguments, so neither the container nor the caller's strings have to outlive the
 * call.
 */
#include "application/pos/pos_lookups.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/run_async.h"
#include "application/branches/branch_price_providers.h"
#include "application/branches/data/branch_price_repository.h"
#include "application/dining_tables/dining_table_providers.h"
#include "application/dining_tables/data/dining_table_repository.h"
#include "application/products/product_providers.h"

#include <memory>
#include <utility>

namespace PosLookups {

QFuture<QList<ProductListItem>> search(ProviderContainer &container, QString text, int limit)
{
    const std::shared_ptr<ProductRepository> repository = container.read(productRepositoryProvider);
    // Only the search text is set; the other fields keep the defaults of ProductFilter, not the
    // filter chosen in the catalogue.
    ProductFilter filter;
    filter.search = std::move(text);
    return runAsync([repository, filter, limit] { return repository->list(filter, limit); });
}

QFuture<std::optional<SkuMatch>> findBySku(ProviderContainer &container, QString code)
{
    const std::shared_ptr<ProductRepository> repository = container.read(productRepositoryProvider);
    return runAsync([repository, code = std::move(code)] { return repository->findBySku(code); });
}

QFuture<QList<Item>> itemsOf(ProviderContainer &container, QString productId)
{
    const std::shared_ptr<ProductRepository> repository = container.read(productRepositoryProvider);
    return runAsync([repository, productId = std::move(productId)] {
        return repository->itemsOf(productId, false);
    });
}

QFuture<std::optional<BranchItemPrice>> branchPrice(ProviderContainer &container, QString itemId)
{
    const std::shared_ptr<BranchPriceRepository> prices =
        container.read(branchPriceRepositoryProvider);
    // The provider can hold a null repository. A ready empty answer lets callers treat "no branch
    // prices here" and "no price for this item" alike, without starting a worker.
    if (!prices)
        return QtFuture::makeReadyFuture(std::optional<BranchItemPrice>());
    return runAsync([prices, itemId = std::move(itemId)] { return prices->priceFor(itemId); });
}

QFuture<QString> tableLocalId(ProviderContainer &container, DiningTable table)
{
    const std::shared_ptr<DiningTableRepository> repository =
        container.read(diningTableRepositoryProvider);
    return runAsync(
        [repository, table = std::move(table)] { return repository->ensureLocalId(table); });
}

} // namespace PosLookups
