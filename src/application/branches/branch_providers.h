#pragma once

#include "application/core/providers/async_value.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/remote/branch_access_api.h"
#include "data/remote/branches_api.h"

#include <QList>

#include <memory>
#include <optional>
#include <variant>

class ActiveBranchNotifier;

// The outcome of making the stored active branch one the user may use: loading until the
// accessible branches are known and the choice is stored, then done or the failure.
class ActiveBranchBootstrap final : public ValueNotifier<AsyncValue<std::monostate>>
{
public:
    using State = AsyncValue<std::monostate>;

    explicit ActiveBranchBootstrap(State initial);
    // Stores the choice on the next turn of the event loop rather than inside the provider build
    // that decided it; dropped when this notifier is gone by then.
    void store(std::weak_ptr<ActiveBranchNotifier> active, std::optional<QString> branch);
};

extern const Provider<std::shared_ptr<BranchesApi>> branchesApiProvider;
extern const Provider<std::shared_ptr<BranchAccessApi>> branchAccessApiProvider;
// Empty outside pro and without a tenant.
extern const NotifierProvider<FutureNotifier<QList<Branch>>> branchesProvider;
// The branches the signed-in user may work in; empty outside pro.
extern const NotifierProvider<FutureNotifier<QList<Branch>>> accessibleBranchesProvider;
// Watched by the navigation shell; does nothing outside pro.
extern const NotifierProvider<ActiveBranchBootstrap> activeBranchBootstrapProvider;

// The branch a staff member's reads are limited to (the operational branch), watched through
// `ref`. None while it is not settled yet: the assigned branches still load, or the active
// branch is about to be set from them (just after sign-in). Throws AppException "Pilih outlet
// yang ditugaskan." when none is assigned and "Outlet tidak diizinkan." for a branch that is
// not; a failed read of the assigned branches is thrown as it is.
[[nodiscard]] std::optional<QString> settledStaffBranch(ProviderRef &ref);

// What a staff member's reads of the cloud answer without the cloud read API, watched through
// `ref`: in a Pro shop whose data the owner has not moved to the cloud yet, that it waits for the
// migration (staffAwaitsMigrationText); otherwise "Pilih outlet yang ditugaskan.". Always throws.
[[noreturn]] void refuseStaffWithoutCloud(ProviderRef &ref);
extern const QString staffAwaitsMigrationText;
