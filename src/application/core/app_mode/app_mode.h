#pragma once

#include "foundation/models/staff_role.h"
#include "foundation/models/subscription_info.h"

#include <QString>

#include <optional>

enum class AppMode { Lite, Pro };

// What the mode and role rules need of the signed-in user.
struct SessionUserFacts
{
    QString id;
    QString subscription; // the tenant id, may be empty
    std::optional<QString> roleId;
};

// No user: owner. Owner id: owner; admin id: admin; anything else: kasir.
[[nodiscard]] StaffRole roleForUser(const std::optional<SessionUserFacts> &user,
                                    const RoleIds &ids);
[[nodiscard]] bool roleIsManager(StaffRole role);
[[nodiscard]] bool roleCanManageBusinessOwnership(StaffRole role);

// The record's mode; without one, staff with a tenant work in pro and everybody else in lite.
[[nodiscard]] AppMode appModeFor(const std::optional<SubscriptionInfo> &record,
                                 const std::optional<SessionUserFacts> &user, StaffRole role);
[[nodiscard]] bool cloudDirectFor(AppMode mode, const std::optional<SubscriptionInfo> &record,
                                  StaffRole role);

[[nodiscard]] QString activeBranchStorageKey(const QString &userId);
[[nodiscard]] std::optional<QString>
operationalBranchFor(AppMode mode, const std::optional<QString> &activeBranch);
[[nodiscard]] std::optional<QString>
stockBranchFor(AppMode mode, const std::optional<QString> &operationalBranch);
