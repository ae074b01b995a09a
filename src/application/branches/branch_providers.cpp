/*
 * Works out which branches the user may use and keeps the active branch among them. The tenant's
 * list is read first, then narrowed by role and access, and the bootstrap provider compares the
 * result with the stored choice and replaces it where needed. Each stage passes on the loading or
 * failed state of the one before, so later stages act on a finished list only. The two functions
 * at the end give staff reads their branch, or the reason why there is none.
 */
#include "application/branches/branch_providers.h"

#include "data/local/cloud_collections.h"
#include "application/branches/active_branch_setup.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/providers/keep_alive.h"
#include "application/core/session/session_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/app_exception.h"
#include "data/remote/directus_client.h"

#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

using BranchList = QList<Branch>;
using BranchListNotifier = std::shared_ptr<FutureNotifier<BranchList>>;

// No load is started on this notifier, so the state given here stands until the provider is built
// again.
BranchListNotifier answered(AsyncValue<BranchList> state)
{
    return std::make_shared<FutureNotifier<BranchList>>(std::move(state));
}

// A new read on a worker; the last answer stays on screen while it runs.
template<typename Read>
BranchListNotifier readOnWorker(ProviderRef &ref, Read read)
{
    // Empty on the provider's first build, so both the optional and the pointer inside it are
    // tested before the old state is used.
    const std::optional<BranchListNotifier> previous = ref.previous<BranchListNotifier>();
    auto notifier = std::make_shared<FutureNotifier<BranchList>>(
        previous && *previous ? (*previous)->state().reloading()
                              : AsyncValue<BranchList>::loading());
    notifier->load(std::move(read));
    return notifier;
}

// Waiting for or failing with what another provider holds, keeping the last answer meanwhile.
template<typename T>
BranchListNotifier pending(ProviderRef &ref, const AsyncValue<T> &source)
{
    // The last list comes from the provider being built, not from source, whose value may be of
    // another type or not yet narrowed to what the user may see.
    const std::optional<BranchListNotifier> previous = ref.previous<BranchListNotifier>();
    const std::optional<BranchList> last =
        previous && *previous ? (*previous)->state().valueOrNone() : std::nullopt;
    // The error is tested first, and the last list travels with it, so a watcher can show both.
    if (source.hasError())
        return answered(AsyncValue<BranchList>::failure(source.error(), last));
    return answered(last ? AsyncValue<BranchList>::data(*last).reloading()
                         : AsyncValue<BranchList>::loading());
}

// A state can carry an old list while it reloads or after it failed, so having a value is not
// enough: all three tests are needed before the list is taken as current.
bool isDone(const AsyncValue<BranchList> &state)
{
    return !state.isLoading() && !state.hasError() && state.hasValue();
}

} // namespace

ActiveBranchBootstrap::ActiveBranchBootstrap(State initial)
    : ValueNotifier<State>(std::move(initial))
{}

// Both arguments are moved into the queued call. The notifier is held weakly, so a pending call
// does not prolong its life; if it is gone by then, the state is left as it was.
void ActiveBranchBootstrap::store(std::weak_ptr<ActiveBranchNotifier> active,
                                  std::optional<QString> branch)
{
    QMetaObject::invokeMethod(
        this,
        [this, active = std::move(active), branch = std::move(branch)] {
            const std::shared_ptr<ActiveBranchNotifier> notifier = active.lock();
            if (!notifier)
                return;
            // An exception must not escape into the Qt event loop, so a failed store becomes this
            // notifier's failure state. Done is set only after setBranch has returned.
            try {
                notifier->setBranch(branch);
                set(State::data({}));
            } catch (...) {
                set(State::failure(std::current_exception()));
            }
        },
        Qt::QueuedConnection);
}

const Provider<std::shared_ptr<BranchesApi>>
    branchesApiProvider(QStringLiteral("branchesApiProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        // The API is built on a reference to the client, so the shared client is handed over with
        // it to stay alive as long as the API is in use.
        return keepingAlive(std::make_unique<BranchesApi>(*client), client);
    });

const Provider<std::shared_ptr<BranchAccessApi>>
    branchAccessApiProvider(QStringLiteral("branchAccessApiProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        return keepingAlive(std::make_unique<BranchAccessApi>(*client), client);
    });

const NotifierProvider<FutureNotifier<QList<Branch>>>
    branchesProvider(QStringLiteral("branchesProvider"), [](ProviderRef &ref) {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        // No user and a user without a subscription both end up as an empty tenant, so one test
        // below covers the two cases.
        const QString tenant = user ? user->subscription.value_or(QString()) : QString();
        if (ref.watch(appModeProvider) != AppMode::Pro || tenant.isEmpty())
            return answered(AsyncValue<BranchList>::data({}));
        // The branches live in the cloud alone; their writers tell the collection.
        followsCollections(ref, {QString(Collection::Branches)});
        const std::shared_ptr<BranchesApi> api = ref.watch(branchesApiProvider);
        // The worker gets its own copies of the API pointer and the tenant and does not touch ref,
        // which belongs to the build.
        return readOnWorker(ref, [api, tenant] { return api->list(tenant); });
    });

const NotifierProvider<FutureNotifier<QList<Branch>>>
    accessibleBranchesProvider(QStringLiteral("accessibleBranchesProvider"), [](ProviderRef &ref) {
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return answered(AsyncValue<BranchList>::data({}));
        const AsyncValue<BranchList> branches = ref.watch(branchesProvider)->state();
        // Role and access are looked at only once the tenant's list is finished; until then this
        // provider mirrors the loading or failed state.
        if (!isDone(branches))
            return pending(ref, branches);
        const StaffRole role = ref.watch(currentStaffRoleProvider);
        // The owner gets the whole list with no access lookup, so a failing access read cannot
        // affect an owner.
        if (role == StaffRole::Owner)
            return answered(AsyncValue<BranchList>::data(branches.value()));
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        if (!user)
            return answered(AsyncValue<BranchList>::data({}));
        // Branch access lives in the cloud alone; its writers move the collection's signal.
        followsCollections(ref, {QString(Collection::BranchAccess)});
        const std::shared_ptr<BranchAccessApi> api = ref.watch(branchAccessApiProvider);
        // The finished list is captured by value, so the filter works on the same branches that
        // were checked above, even if the source reloads while the access ids are fetched.
        return readOnWorker(ref, [api, role, all = branches.value(), userId = user->id] {
            return filterAccessibleBranches(role, all, api->branchIdsFor(userId));
        });
    });

const NotifierProvider<ActiveBranchBootstrap> activeBranchBootstrapProvider(
    QStringLiteral("activeBranchBootstrapProvider"), [](ProviderRef &ref) {
        using State = ActiveBranchBootstrap::State;
        if (ref.watch(appModeProvider) != AppMode::Pro)
            return std::make_shared<ActiveBranchBootstrap>(State::data({}));
        const AsyncValue<BranchList> accessible = ref.watch(accessibleBranchesProvider)->state();
        // A failed read leaves the stored choice alone.
        if (accessible.hasError())
            return std::make_shared<ActiveBranchBootstrap>(State::failure(accessible.error()));
        if (!isDone(accessible))
            return std::make_shared<ActiveBranchBootstrap>(State::loading());

        const bool isOwner = ref.watch(currentStaffRoleProvider) == StaffRole::Owner;
        // Read, not watched: the store below changes this very provider, and watching it would
        // make the bootstrap rebuild on its own write.
        const std::shared_ptr<ActiveBranchNotifier> active = ref.read(activeBranchProvider);
        QStringList ids;
        for (const Branch &branch : accessible.value())
            ids.append(branch.id);
        const std::optional<QString> current = active->state();
        const std::optional<QString> preferred = preferredActiveBranch(current, ids, isOwner);
        // Nothing is written when the choice already fits. With "b2" stored and "b2" preferred the
        // state is done at once; with "b2" stored and "b1" preferred it stays loading until "b1"
        // has been set. Two empty optionals also count as equal.
        if (preferred == current)
            return std::make_shared<ActiveBranchBootstrap>(State::data({}));
        auto bootstrap = std::make_shared<ActiveBranchBootstrap>(State::loading());
        bootstrap->store(active, preferred);
        return bootstrap;
    });

const QString staffAwaitsMigrationText =
    QStringLiteral("Data toko ini belum dipindahkan ke cloud. Minta Owner menyelesaikan migrasi "
                   "ke cloud.");

// Both branches throw, so a caller needs no return after it. The migration text needs Pro mode and
// cloudDirectProvider being false; any other combination gets the request to pick a branch.
void refuseStaffWithoutCloud(ProviderRef &ref)
{
    // Staff read the cloud alone; before the migration it holds nothing of the shop.
    if (ref.watch(appModeProvider) == AppMode::Pro && !ref.watch(cloudDirectProvider))
        throw AppException(staffAwaitsMigrationText);
    throw AppException(QStringLiteral("Pilih outlet yang ditugaskan."));
}

std::optional<QString> settledStaffBranch(ProviderRef &ref)
{
    // Branch and list are both watched before the first check, so a change in either one reaches
    // the caller whichever way this returns.
    const std::optional<QString> branch = ref.watch(operationalBranchProvider);
    const AsyncValue<BranchList> assigned = ref.watch(accessibleBranchesProvider)->state();
    // Tested before the value, because a failure can still carry the last list and a branch must
    // not be approved from that.
    if (assigned.hasError())
        std::rethrow_exception(assigned.error());
    if (assigned.isLoading() || !assigned.hasValue())
        return std::nullopt;
    // With "b1" and "b2" assigned and no branch chosen, the answer is none, meaning wait. With an
    // empty list there is nothing to wait for, so it throws.
    if (!branch || branch->isEmpty()) {
        // The set-up picks the first assigned branch on its next turn.
        if (!assigned.value().isEmpty())
            return std::nullopt;
        throw AppException(QStringLiteral("Pilih outlet yang ditugaskan."));
    }
    // A chosen branch must be in the finished list: with "b1" and "b2" assigned, "b2" is returned
    // and "b3" is refused.
    const bool allowed = std::any_of(assigned.value().cbegin(), assigned.value().cend(),
                                     [&branch](const Branch &b) { return b.id == *branch; });
    if (!allowed)
        throw AppException(QStringLiteral("Outlet tidak diizinkan."));
    return branch;
}
