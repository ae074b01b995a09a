/*
 * Decides role, mode, cloud use and branch from the arguments alone, without reading stored state.
 * The results build on each other: the role comes from the user, the mode from record, user and
 * role, and the cloud flag and branch from the mode.
 */
#include "application/core/app_mode/app_mode.h"

#include "foundation/utils/app_constants.h"

StaffRole roleForUser(const std::optional<SessionUserFacts> &user, const RoleIds &ids)
{
    if (!user)
        return StaffRole::Owner;
    // An empty configured id is skipped, so a user whose roleId is "" does not match an unset
    // owner id and become owner.
    if (user->roleId && !ids.owner.isEmpty() && *user->roleId == ids.owner)
        return StaffRole::Owner;
    if (user->roleId && !ids.admin.isEmpty() && *user->roleId == ids.admin)
        return StaffRole::Admin;
    return StaffRole::Kasir;
}

bool roleIsManager(StaffRole role)
{
    return role == StaffRole::Owner || role == StaffRole::Admin;
}

bool roleCanManageBusinessOwnership(StaffRole role)
{
    return role == StaffRole::Owner;
}

AppMode appModeFor(const std::optional<SubscriptionInfo> &record,
                   const std::optional<SessionUserFacts> &user, StaffRole role)
{
    if (record)
        return record->isPro() ? AppMode::Pro : AppMode::Lite;
    // With no record, an admin of tenant "t1" gets Pro, while an owner of the same tenant gets
    // Lite until a record is known.
    const bool staffWithTenant = user && !user->subscription.isEmpty() && role != StaffRole::Owner;
    return staffWithTenant ? AppMode::Pro : AppMode::Lite;
}

bool cloudDirectFor(AppMode mode, const std::optional<SubscriptionInfo> &record, StaffRole role)
{
    if (mode != AppMode::Pro)
        return false;
    // A record outweighs the role: staff under a Pro record without cloud migration stay off the
    // cloud.
    if (record)
        return record->hasCloudMigration;
    return role != StaffRole::Owner;
}

QString activeBranchStorageKey(const QString &userId)
{
    return StorageKey::ActiveBranchPrefix + userId;
}

std::optional<QString> operationalBranchFor(AppMode mode,
                                            const std::optional<QString> &activeBranch)
{
    // The all-branches marker is a valid choice to store but names no single branch, so it gives
    // none here, as "" does.
    if (mode != AppMode::Pro || !activeBranch || activeBranch->isEmpty()
        || *activeBranch == StorageKey::AllBranches) {
        return std::nullopt;
    }
    return activeBranch;
}

std::optional<QString> stockBranchFor(AppMode mode, const std::optional<QString> &operationalBranch)
{
    return mode == AppMode::Pro ? operationalBranch : std::nullopt;
}
