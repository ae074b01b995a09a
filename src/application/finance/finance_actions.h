#pragma once

#include "application/common/data/write_support.h"

#include <QFuture>
#include <QString>

#include <optional>

class ProviderContainer;

// What the finance screens run: writes and the delete check on the worker. The finance reads
// follow the tables the writes change.
namespace FinanceActions {

// Each write runs on the worker with the current repository; its future fails with the error.
[[nodiscard]] QFuture<WriteResult> addAccount(ProviderContainer &container, QString name,
                                              qint64 openingBalance, QString subtype);
// +amount as income, -amount otherwise.
[[nodiscard]] QFuture<WriteResult> record(ProviderContainer &container, QString accountId,
                                          qint64 amount, std::optional<QString> description,
                                          bool income);
[[nodiscard]] QFuture<WriteResult> transfer(ProviderContainer &container, qint64 amount,
                                            QString fromAccountId, std::optional<QString> note,
                                            QString toAccountId);
[[nodiscard]] QFuture<WriteResult> renameAccount(ProviderContainer &container, QString accountId,
                                                 QString name);
// Fails with AccountInUseException, writing nothing, while the account is in use.
[[nodiscard]] QFuture<WriteResult> removeAccount(ProviderContainer &container, QString accountId);

[[nodiscard]] QFuture<std::optional<QString>> deleteBlockReason(ProviderContainer &container,
                                                                const QString &accountId);

} // namespace FinanceActions
