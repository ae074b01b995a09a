/*
 * Runs finance repository calls through runAsync, so that callers get a future at once. The five
 * writes share the write helper, which supplies the repository, and each wraps one repository
 * method without adding rules of its own. The delete check starts its own job because it returns
 * an optional text rather than a WriteResult.
 */
#include "application/finance/finance_actions.h"

#include "foundation/utils/run_async.h"
#include "application/finance/finance_providers.h"
#include "application/finance/data/finance_repository.h"

#include <memory>
#include <utility>

namespace FinanceActions {

namespace {

// Reads the repository from the container while the job is being built, before it starts, so the
// job itself does not touch the container. The captured pointer keeps the repository alive until
// the body is done. The body is called through a const capture, so it cannot be a mutable lambda.
template<typename Body>
QFuture<WriteResult> write(ProviderContainer &container, Body body)
{
    return runAsync([repository = container.read(financeRepositoryProvider),
                     body = std::move(body)] { return body(*repository); });
}

} // namespace

QFuture<WriteResult> addAccount(ProviderContainer &container, QString name, qint64 openingBalance,
                                QString subtype)
{
    // The arguments are moved into the lambda, because the job may run after the caller's own
    // strings are gone.
    return write(container, [name = std::move(name), openingBalance,
                             subtype = std::move(subtype)](FinanceRepository &finance) {
        return finance.addAccount(name, openingBalance, subtype);
    });
}

QFuture<WriteResult> record(ProviderContainer &container, QString accountId, qint64 amount,
                            std::optional<QString> description, bool income)
{
    // The amount and the flag travel separately; FinanceRepository::record applies the sign.
    return write(container,
                 [accountId = std::move(accountId), amount, description = std::move(description),
                  income](FinanceRepository &finance) {
                     return finance.record(accountId, amount, description, income);
                 });
}

QFuture<WriteResult> transfer(ProviderContainer &container, qint64 amount, QString fromAccountId,
                              std::optional<QString> note, QString toAccountId)
{
    return write(container, [amount, from = std::move(fromAccountId), note = std::move(note),
                             to = std::move(toAccountId)](FinanceRepository &finance) {
        return finance.transfer(amount, from, note, to);
    });
}

QFuture<WriteResult> renameAccount(ProviderContainer &container, QString accountId, QString name)
{
    return write(container, [accountId = std::move(accountId),
                             name = std::move(name)](FinanceRepository &finance) {
        return finance.renameAccount(accountId, name);
    });
}

QFuture<WriteResult> removeAccount(ProviderContainer &container, QString accountId)
{
    // The in-use check happens inside the repository call, so no prior deleteBlockReason is
    // required.
    return write(container, [accountId = std::move(accountId)](FinanceRepository &finance) {
        return finance.removeAccount(accountId);
    });
}

QFuture<std::optional<QString>> deleteBlockReason(ProviderContainer &container,
                                                  const QString &accountId)
{
    // Captures a copy of accountId, since the parameter is a reference that may not outlive this
    // call.
    return runAsync([repository = container.read(financeRepositoryProvider), accountId] {
        return repository->accountDeleteBlockReason(accountId);
    });
}

} // namespace FinanceActions
