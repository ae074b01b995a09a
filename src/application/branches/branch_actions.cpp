/*
 * Runs the branch screens' cloud and price operations on a worker. Services are read from the
 * container on the calling thread and captured by the task, so the price tasks never touch the
 * container. A missing service is handled per operation: creating fails its future, loading gives
 * items without branch prices, and writing starts nothing.
 */
#include "application/branches/branch_actions.h"

#include "data/local/cloud_collections.h"
#include "application/branches/branch_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/run_async.h"
#include "application/branches/branch_price_providers.h"
#include "application/branches/data/branch_price_repository.h"
#include "application/products/product_providers.h"
#include "application/products/data/product_repository.h"

#include <QPointer>

#include <stdexcept>
#include <utility>

namespace BranchActions {

QFuture<void> createBranch(ProviderContainer &container, QString name)
{
    const std::optional<DirectusUser> user = container.read(signedInUserProvider);
    const bool tenant = user && !user->subscription.value_or(QString()).isEmpty();
    const std::shared_ptr<BranchesApi> api = tenant ? container.read(branchesApiProvider) : nullptr;
    const QPointer<ProviderContainer> owner = &container;
    return runAsync([api, name = std::move(name), owner] {
        if (!api)
            throw std::runtime_error("no tenant");
        (void)api->create(name);
        // Reached only when create returned without throwing, so a failed creation announces no
        // change.
        collectionsChanged(owner, {QString(Collection::Branches)});
    });
}

QFuture<QList<ItemPrice>> itemPrices(ProviderContainer &container, QString productId)
{
    // These captures are evaluated before the worker starts, which keeps the container reads on
    // the calling thread.
    return runAsync([prices = container.read(branchPriceRepositoryProvider),
                     products = container.read(productRepositoryProvider),
                     productId = std::move(productId)] {
        QList<ItemPrice> loaded;
        for (const Item &item : products->itemsOf(productId))
            loaded.append({item, prices ? prices->priceFor(item.id) : std::nullopt});
        return loaded;
    });
}

PriceWrites writePrices(ProviderContainer &container, QStringList itemIds,
                        QList<BranchPriceEdit> edits, std::shared_ptr<std::atomic<int>> written)
{
    const std::shared_ptr<BranchPriceRepository> prices =
        container.read(branchPriceRepositoryProvider);
    if (!prices)
        return {};
    PriceWrites out;
    // Taken from the same repository that does the writes, so the caller can tell which branch
    // they belong to.
    out.branch = prices->branch();
    out.done = runAsync([prices, itemIds = std::move(itemIds), edits = std::move(edits), written] {
        // Edits and ids are paired by position, so itemIds must be at least as long as edits.
        for (int i = 0; i < edits.size(); ++i) {
            const BranchPriceEdit &edit = edits.at(i);
            if (edit.clear)
                prices->clear(itemIds.at(i));
            else
                prices->setPrice(itemIds.at(i), edit.price, edit.cost);
            // Counted after each finished write: if the third of five throws, the counter has
            // risen by 2 and the loop undoes neither. `written` must not be null.
            ++*written;
        }
    });
    return out;
}

} // namespace BranchActions
