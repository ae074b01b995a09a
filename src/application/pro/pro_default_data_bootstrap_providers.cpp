/*
 * Ensures the default data of one branch of a cloud-direct owner who is online, and publishes the
 * outcome as an async state. Each change of a watched input rebuilds the notifier: it first rules
 * out the cases with nothing to do, then waits for the branch list, picks a branch and starts the
 * run through the shared gate. The run works on a worker thread and, after its writes, signals the
 * collections it touched. The last result is carried from one build to the next so that it stays
 * visible meanwhile.
 */
#include "application/pro/pro_default_data_bootstrap_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/keep_alive.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"

#include <QPointer>

#include <utility>

namespace {

using Result = ProDefaultDataBootstrapResult;
using ResultNotifier = FutureNotifier<Result>;

// Wraps a state in a fresh notifier. The early exits return it as it is; the path that starts a
// run lets it follow the run's future.
std::shared_ptr<ResultNotifier> answered(AsyncValue<Result> state)
{
    return std::make_shared<ResultNotifier>(std::move(state));
}

// Tells the screens of each collection the run wrote to; from the worker, after its writes.
void bumpCreated(QPointer<ProviderContainer> container, const Result &result)
{
    if (!result.createdAny())
        return;
    // Accounts and payment methods are signalled together after any creation, even one that made
    // only units; units join them only when the count is above zero.
    QStringList collections{QString(Collection::Accounts),
                            QString(Collection::SettingPaymentMethods)};
    if (result.unitsCreated > 0)
        collections.prepend(QString(Collection::Units));
    collectionsChanged(std::move(container), std::move(collections));
}

} // namespace

std::optional<Branch> bootstrapBranch(const QList<Branch> &branches)
{
    // The whole list is searched before the fallback, so " Cabang Utama " in third place still
    // wins over the first branch.
    for (const Branch &branch : branches) {
        if (branch.name.trimmed().toLower() == QStringLiteral("cabang utama"))
            return branch;
    }
    if (branches.isEmpty())
        return std::nullopt;
    return branches.first();
}

const Provider<std::shared_ptr<ProDefaultDataBootstrapService>>
    proDefaultDataBootstrapServiceProvider(
        QStringLiteral("proDefaultDataBootstrapServiceProvider"),
        [](ProviderRef &ref) -> std::shared_ptr<ProDefaultDataBootstrapService> {
            const std::shared_ptr<CloudReadApi> api = ref.watch(cloudReadApiProvider);
            const std::shared_ptr<SyncService> sync = ref.watch(syncServiceProvider);
            if (!api || !sync)
                return nullptr;
            const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
            // The service is built on plain references to these three objects, so their shared
            // pointers are tied to it and must stay in this list.
            return keepingAlive(std::make_unique<ProDefaultDataBootstrapService>(
                                    ProDefaultDataBootstrapService::directus(*api, *store, *sync)),
                                api, store, sync);
        });

// Watches nothing, so a change of mode, role or connection does not replace the gate, and
// successive runs meet at the same one.
const Provider<std::shared_ptr<ProDefaultDataBootstrapGate>> proDefaultDataBootstrapGateProvider(
    QStringLiteral("proDefaultDataBootstrapGateProvider"),
    [](ProviderRef &) { return std::make_shared<ProDefaultDataBootstrapGate>(); });

const NotifierProvider<ResultNotifier> proDefaultDataBootstrapProvider(
    QStringLiteral("proDefaultDataBootstrapProvider"), [](ProviderRef &ref) {
        // Before the cloud migration the local seed's rows travel with it; staff never own the
        // tenant's defaults.
        if (ref.watch(appModeProvider) != AppMode::Pro || !ref.watch(cloudDirectProvider)
            || ref.watch(currentStaffRoleProvider) != StaffRole::Owner
            || !ref.watch(isOnlineProvider))
            return answered(AsyncValue<Result>::data({}));
        const std::shared_ptr<ProDefaultDataBootstrapService> service =
            ref.watch(proDefaultDataBootstrapServiceProvider);
        if (!service)
            return answered(AsyncValue<Result>::data({}));

        // Taken from the notifier this build replaces: its last result, if it had one, is shown
        // during a reload or beside an error.
        const std::optional<std::shared_ptr<ResultNotifier>> previous =
            ref.previous<std::shared_ptr<ResultNotifier>>();
        const std::optional<Result> last =
            previous && *previous ? (*previous)->state().valueOrNone() : std::nullopt;
        const AsyncValue<QList<Branch>> branches = ref.watch(accessibleBranchesProvider)->state();
        if (branches.hasError())
            return answered(AsyncValue<Result>::failure(branches.error(), last));
        if (branches.isLoading() || !branches.hasValue())
            return answered(last ? AsyncValue<Result>::data(*last).reloading()
                                 : AsyncValue<Result>::loading());

        const std::optional<Branch> branch = bootstrapBranch(branches.value());
        if (!branch)
            return answered(AsyncValue<Result>::data({.noBranch = true}));

        auto notifier = answered(last ? AsyncValue<Result>::data(*last).reloading()
                                      : AsyncValue<Result>::loading());
        // The run can outlast the container, so the worker gets a guarded pointer in place of a
        // reference.
        const QPointer<ProviderContainer> container = &ref.container();
        // The gate receives a function that starts the run, not a run already started. It is read,
        // not watched, since it is no input of the result. If ensureForBranch throws, no
        // collection is signalled and the error reaches the notifier.
        notifier->follow(ref.read(proDefaultDataBootstrapGateProvider)->run([=] {
            return runAsync([service, container, id = branch->id] {
                const Result result = service->ensureForBranch(id);
                bumpCreated(container, result);
                return result;
            });
        }));
        return notifier;
    });
