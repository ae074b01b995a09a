/*
 * Links mode and session to the job data on screen: the cloud service goes into the repository,
 * and the repository into the setup and the four reads. Each read names its tables through
 * readsTables and runs its query through readOnWorker, capturing values rather than the ref. The
 * setup writes instead, and the stage list watches its state, so seeding comes before the stages
 * are read. An upload failure travels apart from that, through its own notifier.
 */
#include "application/jobs/job_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/sync/mirror_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/app_exception.h"

#include <QPointer>
#include "application/attachments/attachment_providers.h"
#include "application/jobs/data/job_cloud_service.h"
#include "application/jobs/data/job_repository.h"
#include "application/settings/feature_flags.h"

#include <QMetaObject>

const Provider<std::shared_ptr<JobCloudService>>
    jobCloudServiceProvider(QStringLiteral("jobCloudServiceProvider"),
                            [](ProviderRef &ref) -> std::shared_ptr<JobCloudService> {
                                // Returns ahead of the other watches, so outside pro this provider
                                // depends on the mode alone and does not ask for the cloud client.
                                if (ref.watch(appModeProvider) != AppMode::Pro)
                                    return nullptr;
                                return std::make_shared<JobCloudService>(
                                    ref.watch(directusClientProvider), ref.watch(jobDaoProvider),
                                    ref.watch(orderAttachmentDaoProvider),
                                    ref.watch(attachmentStorageProvider),
                                    ref.watch(cloudSettingsProvider).jobsFlowId);
                            });

const Provider<std::shared_ptr<JobRepository>>
    jobRepositoryProvider(QStringLiteral("jobRepositoryProvider"), [](ProviderRef &ref) {
        // The actor is fixed when the repository is built, so a change of user has to build a new
        // one; this watch does that. With nobody signed in, actor keeps its defaults.
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        JobActor actor;
        if (user) {
            actor.id = user->id;
            actor.name = user->displayName();
        }
        return std::make_shared<JobRepository>(
            ref.watch(jobDaoProvider), ref.watch(attachmentRepositoryProvider), std::move(actor),
            ref.watch(syncRecorderProvider), ref.watch(jobCloudServiceProvider));
    });

const ProviderFamily<std::shared_ptr<FutureNotifier<QList<JobRow>>>, bool> jobsProvider(
    QStringLiteral("jobsProvider"),
    [](ProviderRef &ref, const bool &includeFinished) {
        // This list is kept by hand. A table that the query reads but that is missing here would
        // leave the jobs stale after a commit to it.
        readsTables(ref, {Tables::Orders, Tables::Customers, Tables::JobStatuses});
        const auto repository = ref.watch(jobRepositoryProvider);
        const std::optional<QString> branch = ref.watch(operationalBranchProvider);
        // The branch is copied, so switching it does not disturb a running query; the watch above
        // starts a new read instead.
        return readOnWorker<QList<JobRow>>(ref, [repository, branch, includeFinished] {
            return repository->jobs(branch, includeFinished);
        });
    },
    true);

// Kept apart from the setup's own state so that a failed upload does not count as a failed setup,
// which would replace the stage list with an error.
const NotifierProvider<ValueNotifier<std::optional<QString>>> jobCloudMigrationErrorProvider(
    QStringLiteral("jobCloudMigrationErrorProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<std::optional<QString>>>(); });

const NotifierProvider<FutureNotifier<bool>> jobModuleSetupProvider(
    QStringLiteral("jobModuleSetupProvider"),
    [](ProviderRef &ref) {
        // This key has to be the one setModuleEnabled writes, or the setup would not follow the
        // switch.
        const bool enabled =
            ref.watch(featureEnabledProvider(QStringLiteral("feature_job_status_enabled")));
        const auto repository = ref.watch(jobRepositoryProvider);
        const std::shared_ptr<JobCloudService> cloud = ref.watch(jobCloudServiceProvider);
        const QPointer<ProviderContainer> container = &ref.container();
        // A set-up step, not a read: it writes the stages the status reads then follow.
        auto setup = std::make_shared<FutureNotifier<bool>>();
        // Seeding comes before the upload, so the default stages are already stored when
        // migrateLocal runs. An exception from seeding is not caught here and fails the setup; one
        // from the upload becomes a text and the value is still true.
        setup->load([enabled, repository, cloud, container] {
            // With the module off nothing is posted either, so the error text of an earlier upload
            // stays.
            if (!enabled)
                return false;
            repository->seedDefaultStatuses();
            std::optional<QString> failure;
            if (cloud) {
                // An AppException brings a text meant for the user; for other standard exceptions
                // what() has to do.
                try {
                    cloud->migrateLocal();
                } catch (const AppException &error) {
                    failure = error.userText();
                } catch (const std::exception &error) {
                    failure = QString::fromUtf8(error.what());
                }
            }
            // Told on the container's thread: the worker never holds the notifier, so it is
            // never the last owner of a GUI object.
            postToContainer(container, [failure](ProviderContainer &c) {
                // Set even when there is no failure, because the empty value is what clears the
                // error of an earlier run.
                c.read(jobCloudMigrationErrorProvider)->set(failure);
            });
            return true;
        });
        return setup;
    },
    true);

const NotifierProvider<FutureNotifier<QList<JobStatus>>> jobStatusesProvider(
    QStringLiteral("jobStatusesProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<FutureNotifier<QList<JobStatus>>> {
        using State = AsyncValue<QList<JobStatus>>;
        readsTables(ref, {Tables::JobStatuses});
        const auto repository = ref.watch(jobRepositoryProvider);
        // Read once the setup has seeded, so a new module never shows an empty stage list.
        const AsyncValue<bool> setup = ref.watch(jobModuleSetupProvider)->state();
        // An error that is still held while the setup runs again counts as loading, not as a
        // failure.
        if (setup.hasError() && !setup.isLoading())
            return std::make_shared<FutureNotifier<QList<JobStatus>>>(
                State::failure(setup.error()));
        // The setup's state covers the upload as well, so in pro the first stage list waits for
        // both seeding and upload.
        if (setup.isLoading()) {
            // On a repeated setup the stages already shown stay, marked as reloading. The first
            // build has no previous notifier, hence the plain loading state.
            const auto previous = ref.previous<std::shared_ptr<FutureNotifier<QList<JobStatus>>>>();
            return std::make_shared<FutureNotifier<QList<JobStatus>>>(
                previous && *previous ? (*previous)->state().reloading() : State::loading());
        }
        // Reached when the setup ended with either value: with the module off the stored stages
        // are still read.
        return readOnWorker<QList<JobStatus>>(ref, [repository] { return repository->statuses(); });
    },
    true);

const ProviderFamily<std::shared_ptr<FutureNotifier<QList<JobStatusLog>>>, QString> jobLogsProvider(
    QStringLiteral("jobLogsProvider"),
    [](ProviderRef &ref, const QString &orderId) {
        readsTables(ref, {Tables::JobStatusLogs});
        const auto repository = ref.watch(jobRepositoryProvider);
        return readOnWorker<QList<JobStatusLog>>(
            ref, [repository, orderId] { return repository->logs(orderId); });
    },
    true);

// Both tables are named because an order can change as well as the customer's own row.
const ProviderFamily<std::shared_ptr<FutureNotifier<CustomerContact>>, QString> jobCustomerProvider(
    QStringLiteral("jobCustomerProvider"),
    [](ProviderRef &ref, const QString &orderId) {
        readsTables(ref, {Tables::Orders, Tables::Customers});
        const auto repository = ref.watch(jobRepositoryProvider);
        return readOnWorker<CustomerContact>(
            ref, [repository, orderId] { return repository->customerOf(orderId); });
    },
    true);
