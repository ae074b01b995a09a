#pragma once

#include "features/finance/data/finance_repository.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class ProviderContainer;

// What the finance screens run: writes and the delete check on the worker. The finance reads
// follow the tables the writes change.
namespace FinanceActions {

// Runs the write on the worker with the current repository; the future fails with its error.
[[nodiscard]] QFuture<WriteResult> write(ProviderContainer &container,
                                         std::function<WriteResult(FinanceRepository &)> body);

[[nodiscard]] QFuture<std::optional<QString>> deleteBlockReason(ProviderContainer &container,
                                                                const QString &accountId);

} // namespace FinanceActions
