/*
 * Starts the self-order calls on workers and returns their futures. What a call needs is read from
 * the container before the worker starts, and the worker holds only the shared repository and its
 * own copies of the arguments. An empty optional means nothing was started, whereas a failure of
 * the call itself arrives through the future. Reviews signal "Orders" from inside the repository;
 * QR writes signal the tables through thenTablesMoved.
 */
#include "application/self_order/self_order_actions.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/revision_providers.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "application/self_order/self_order_providers.h"
#include "application/self_order/self_order_qr_providers.h"
#include "application/self_order/data/self_order_repository.h"

#include <QPointer>

#include <memory>
#include <utility>

namespace {

// A table's QR state lives on its cloud row, which no local commit reports.
template<typename T>
QFuture<T> thenTablesMoved(ProviderContainer &container, QFuture<T> running)
{
    // The callback can come after the container is destroyed; a QPointer then reads null where a
    // plain pointer would dangle.
    const QPointer<ProviderContainer> owner = &container;
    whenFinished(running, &container, [owner](QFuture<T> done) {
        try {
            // Waiting on the finished future rethrows the worker's exception, and unlike reading a
            // result it also works for QFuture<void>.
            done.waitForFinished();
        } catch (const std::exception &) {
            return; // nothing changed in the cloud
        }
        // A cancelled run without an exception passes the wait above quietly, so it needs its own
        // test.
        if (!done.isCanceled())
            collectionsChanged(owner, {QString(Collection::DiningTables)});
    });
    // The caller gets the same future, so the exception swallowed in the callback still reaches
    // it.
    return running;
}

} // namespace

namespace SelfOrderActions {

std::optional<QFuture<QList<SelfOrderConflict>>> conflicts(ProviderContainer &container,
                                                           SelfOrderInboxItem order)
{
    const std::shared_ptr<SelfOrderRepository> repository =
        container.read(selfOrderRepositoryProvider);
    const std::optional<QString> branch = container.read(operationalBranchProvider);
    // The comparison is made against one branch's catalogue, so an empty branch id stops here just
    // as a missing one does.
    if (!repository || !branch || branch->isEmpty())
        return std::nullopt;
    return runAsync([repository, order = std::move(order), branch = *branch] {
        return repository->conflicts(order, branch);
    });
}

std::optional<QFuture<Json>> approve(ProviderContainer &container, QString orderId)
{
    const std::shared_ptr<SelfOrderRepository> repository =
        container.read(selfOrderRepositoryProvider);
    if (!repository)
        return std::nullopt;
    // The repository moves the "Orders" signal once the review is in.
    return runAsync(
        [repository, orderId = std::move(orderId)] { return repository->approve(orderId); });
}

std::optional<QFuture<Json>> reject(ProviderContainer &container, QString orderId, QString reason)
{
    const std::shared_ptr<SelfOrderRepository> repository =
        container.read(selfOrderRepositoryProvider);
    if (!repository)
        return std::nullopt;
    return runAsync([repository, orderId = std::move(orderId), reason = std::move(reason)] {
        return repository->reject(orderId, reason);
    });
}

void refreshInbox(ProviderContainer &container)
{
    // Nothing is read here: moving the signal makes selfOrderInboxProvider, which follows it,
    // build again.
    collectionsChanged(&container, {QString(Collection::Orders)});
}

std::optional<QFuture<IssuedSelfOrderQr>> issueQr(ProviderContainer &container, QString tableId,
                                                  bool rotate)
{
    const std::shared_ptr<SelfOrderQrRepository> repository =
        container.read(selfOrderQrRepositoryProvider);
    if (!repository)
        return std::nullopt;
    return thenTablesMoved(container, runAsync([repository, tableId = std::move(tableId), rotate] {
                               return rotate ? repository->rotate(tableId)
                                             : repository->issue(tableId);
                           }));
}

std::optional<QFuture<void>> disableQr(ProviderContainer &container, QString tableId)
{
    const std::shared_ptr<SelfOrderQrRepository> repository =
        container.read(selfOrderQrRepositoryProvider);
    if (!repository)
        return std::nullopt;
    // The worker returns no value, so the caller learns only that the call finished or failed.
    return thenTablesMoved(container, runAsync([repository, tableId = std::move(tableId)] {
                               repository->disable(tableId);
                           }));
}

} // namespace SelfOrderActions
