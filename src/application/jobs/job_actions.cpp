/*
 * Turns writes of job data, and one count, into futures for the GUI. Most functions bind the
 * repository and copies of their arguments into a lambda, hand it to runAsync and return at once.
 * setModuleEnabled differs: it chains two futures, the flag write and then the seeding, behind one
 * promise of its own.
 */
#include "application/jobs/job_actions.h"

#include "foundation/utils/run_async.h"
#include "application/jobs/job_providers.h"
#include "application/jobs/data/job_repository.h"
#include "application/settings/feature_flags.h"

#include <QPointer>

#include <memory>
#include <stdexcept>

namespace {

// Evaluated while a lambda's captures are built, so the container is read on the calling thread.
// The worker gets only a shared_ptr, which keeps this repository alive even if its provider is
// rebuilt meanwhile.
std::shared_ptr<JobRepository> repositoryOf(ProviderContainer &container)
{
    return container.read(jobRepositoryProvider);
}

} // namespace

namespace JobActions {

QFuture<int> changeStatus(ProviderContainer &container, const QString &orderId,
                          const std::optional<QString> &fromStatusId, const QString &toStatusId,
                          const QString &note, const QStringList &photos)
{
    return runAsync(
        [repository = repositoryOf(container), orderId, fromStatusId, toStatusId, note, photos] {
            // The log id in the result is dropped here; 0 means no photo was left unsaved.
            return repository->changeStatus(orderId, fromStatusId, toStatusId, note, photos)
                .photosNotSaved;
        });
}

QFuture<bool> markAsJob(ProviderContainer &container, const QString &orderId,
                        const std::optional<qint64> &promisedAt)
{
    return runAsync([repository = repositoryOf(container), orderId, promisedAt] {
        return repository->markAsJob(orderId, promisedAt);
    });
}

QFuture<void> unmarkJob(ProviderContainer &container, const QString &orderId)
{
    return runAsync(
        [repository = repositoryOf(container), orderId] { repository->unmarkJob(orderId); });
}

QFuture<void> seedDefaultStatuses(ProviderContainer &container)
{
    return runAsync([repository = repositoryOf(container)] { repository->seedDefaultStatuses(); });
}

QFuture<void> upsertStatus(ProviderContainer &container, const JobStatus &status)
{
    return runAsync(
        [repository = repositoryOf(container), status] { repository->upsertStatus(status); });
}

QFuture<void> reorderStatuses(ProviderContainer &container, const QStringList &ids)
{
    return runAsync(
        [repository = repositoryOf(container), ids] { repository->reorderStatuses(ids); });
}

QFuture<qint64> ordersUsingStatus(ProviderContainer &container, const QString &statusId)
{
    // The count can be outdated by the time a stage is deleted; deleteStatus makes its own check
    // and answers false.
    return runAsync([repository = repositoryOf(container), statusId] {
        return repository->ordersUsingStatus(statusId);
    });
}

QFuture<bool> deleteStatus(ProviderContainer &container, const QString &statusId)
{
    return runAsync([repository = repositoryOf(container), statusId] {
        return repository->deleteStatus(statusId);
    });
}

QFuture<void> setModuleEnabled(ProviderContainer &container, bool enabled)
{
    // Shared because QPromise cannot be copied, while both callbacks and fail need it.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    const auto fail = [promise](const std::exception_ptr &error) {
        promise->setException(error);
        promise->finish();
    };
    QPointer<ProviderContainer> guard(&container);
    whenFinished(
        container.read(featureFlagsProvider)->setEnabled(QString(FeatureKeys::JobStatus), enabled),
        &container, [guard, enabled, promise, fail](QFuture<void> written) {
            try {
                // The future has already ended, so this does not block; it is here to rethrow a
                // stored exception.
                written.waitForFinished();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            // Switching off needs no seeding. If the container is gone, seeding is left out too
            // and the future still ends normally, as the flag is written.
            if (!enabled || !guard) {
                promise->finish();
                return;
            }
            // A failure from here on fails the future but leaves the flag switched on; nothing
            // undoes the first step.
            whenFinished(seedDefaultStatuses(*guard), guard.data(),
                         [promise, fail](QFuture<void> seeded) {
                             try {
                                 seeded.waitForFinished();
                             } catch (...) {
                                 fail(std::current_exception());
                                 return;
                             }
                             promise->finish();
                         });
        });
    return done;
}

} // namespace JobActions
