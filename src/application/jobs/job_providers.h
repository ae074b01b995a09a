#pragma once

#include "foundation/models/job_models.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "data/local/tables/dining_job_tables.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class JobCloudService;
class JobRepository;

// Present in pro only; rebuilt when the mode, the cloud client, the database or the photo store
// changes.
extern const Provider<std::shared_ptr<JobCloudService>> jobCloudServiceProvider;
// Rebuilt when the signed-in user, the recorder or the cloud service changes.
extern const Provider<std::shared_ptr<JobRepository>> jobRepositoryProvider;

// The job reads follow the tables they read (a commit by the screens, the mirror or a restore
// rebuilds them) and the operational branch, the signed-in user and the mode through the
// repository.
// The operational branch's jobs; finished ones only with the flag.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QList<JobRow>>>, bool> jobsProvider;
// The job module's setup, whose value is whether the module is on: with it on, the default
// stages are seeded and, in pro, the job data uploaded; the upload's failure goes to
// jobCloudMigrationErrorProvider. It runs again on a switch of the module, the user or the mode,
// not on a commit to the stages (the mirror bringing back the upload would start it again).
extern const NotifierProvider<FutureNotifier<bool>> jobModuleSetupProvider;
// The stages, read after the setup.
extern const NotifierProvider<FutureNotifier<QList<JobStatus>>> jobStatusesProvider;
// The text of the last failed upload of jobModuleSetupProvider; none after a successful one.
extern const NotifierProvider<ValueNotifier<std::optional<QString>>> jobCloudMigrationErrorProvider;
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QList<JobStatusLog>>>, QString>
    jobLogsProvider;
extern const ProviderFamily<std::shared_ptr<FutureNotifier<CustomerContact>>, QString>
    jobCustomerProvider;
