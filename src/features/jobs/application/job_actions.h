#pragma once

#include "data/local/daos/job_dao.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

class ProviderContainer;

// The writes of the job screens, each on a worker through the job repository; the futures fail
// with the repository's error. Called on the GUI thread.
namespace JobActions {

// Moves the job; gives how many of its photos could not be stored.
[[nodiscard]] QFuture<int> changeStatus(ProviderContainer &container, const QString &orderId,
                                        const std::optional<QString> &fromStatusId,
                                        const QString &toStatusId, const QString &note,
                                        const QStringList &photos);
// Marks what a stage change touched for a fresh read: the job's logs, detail and photos and both
// job lists.
void invalidateAfterChange(ProviderContainer &container, const QString &orderId);

[[nodiscard]] QFuture<void> seedDefaultStatuses(ProviderContainer &container);
[[nodiscard]] QFuture<void> upsertStatus(ProviderContainer &container, const JobStatus &status);
[[nodiscard]] QFuture<void> reorderStatuses(ProviderContainer &container, const QStringList &ids);
[[nodiscard]] QFuture<qint64> ordersUsingStatus(ProviderContainer &container,
                                                const QString &statusId);
// False when an order still holds the stage.
[[nodiscard]] QFuture<bool> deleteStatus(ProviderContainer &container, const QString &statusId);
// Switches the module; switching it on also seeds the default stages. The stage list is read
// again afterwards.
[[nodiscard]] QFuture<void> setModuleEnabled(ProviderContainer &container, bool enabled);

} // namespace JobActions
