#pragma once

#include "foundation/models/job_models.h"
#include "data/local/tables/dining_job_tables.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

class ProviderContainer;

// The writes of the job screens, each on a worker through the job repository; the futures fail
// with the repository's error and end once the commit has happened. The job reads follow their
// tables, so no screen refreshes them. Called on the GUI thread.
namespace JobActions {

// Moves the job; gives how many of its photos could not be stored.
[[nodiscard]] QFuture<int> changeStatus(ProviderContainer &container, const QString &orderId,
                                        const std::optional<QString> &fromStatusId,
                                        const QString &toStatusId, const QString &note,
                                        const QStringList &photos);
// Puts the order on the job list at the first stage, due at promisedAt when given; false when
// there is no stage yet.
[[nodiscard]] QFuture<bool> markAsJob(ProviderContainer &container, const QString &orderId,
                                      const std::optional<qint64> &promisedAt);
// Takes the order off the job list; its log stays.
[[nodiscard]] QFuture<void> unmarkJob(ProviderContainer &container, const QString &orderId);

[[nodiscard]] QFuture<void> seedDefaultStatuses(ProviderContainer &container);
[[nodiscard]] QFuture<void> upsertStatus(ProviderContainer &container, const JobStatus &status);
[[nodiscard]] QFuture<void> reorderStatuses(ProviderContainer &container, const QStringList &ids);
[[nodiscard]] QFuture<qint64> ordersUsingStatus(ProviderContainer &container,
                                                const QString &statusId);
// False when an order still holds the stage.
[[nodiscard]] QFuture<bool> deleteStatus(ProviderContainer &container, const QString &statusId);
// Switches the module; switching it on also seeds the default stages.
[[nodiscard]] QFuture<void> setModuleEnabled(ProviderContainer &container, bool enabled);

} // namespace JobActions
