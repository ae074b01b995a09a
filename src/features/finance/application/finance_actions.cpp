/*
 * Moves repository calls onto a worker and hands back their futures, so the caller is not blocked
 * by the database.
 */
#include "features/finance/application/finance_actions.h"

#include "core/utils/run_async.h"
#include "features/finance/application/finance_providers.h"

#include <memory>
#include <utility>

namespace FinanceActions {

QFuture<WriteResult> write(ProviderContainer &container,
                           std::function<WriteResult(FinanceRepository &)> body)
{
    // The repository is read from the container before the task starts, so the task does not touch
    // the container, and the body is moved in to outlive this call.
    return runAsync([repository = container.read(financeRepositoryProvider),
                     body = std::move(body)] { return body(*repository); });
}

QFuture<std::optional<QString>> deleteBlockReason(ProviderContainer &container,
                                                  const QString &accountId)
{
    return runAsync([repository = container.read(financeRepositoryProvider), accountId] {
        return repository->accountDeleteBlockReason(accountId);
    });
}

} // namespace FinanceActions
