/*
 * Narrows the branches to those a staff role may use and picks the active one from the accessible
 * ids, without reading or storing anything itself.
 */
#include "application/branches/active_branch_setup.h"

#include "foundation/utils/app_constants.h"

QList<Branch> filterAccessibleBranches(StaffRole role, const QList<Branch> &branches,
                                       const QSet<QString> &assignedIds)
{
    if (role == StaffRole::Owner)
        return branches;
    QList<Branch> accessible;
    for (const Branch &branch : branches) {
        if (assignedIds.contains(branch.id))
            accessible.append(branch);
    }
    return accessible;
}

std::optional<QString> preferredActiveBranch(const std::optional<QString> &current,
                                             const QStringList &accessibleIds, bool isOwner)
{
    // Tested first because this value need not be among the accessible ids. From anyone but an
    // owner it is treated like an ordinary id.
    if (isOwner && current == QString(StorageKey::AllBranches))
        return current;
    if (current && !current->isEmpty() && accessibleIds.contains(*current))
        return current;
    if (accessibleIds.isEmpty())
        return std::nullopt;
    return accessibleIds.first();
}
