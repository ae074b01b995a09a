#pragma once

#include "application/core/app_mode/app_mode.h"
#include "data/remote/branches_api.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The owner may use every branch; anybody else the assigned ones. Order as given.
[[nodiscard]] QList<Branch> filterAccessibleBranches(StaffRole role, const QList<Branch> &branches,
                                                     const QSet<QString> &assignedIds);

// The active-branch value to keep: the owner's all-branches choice, a current value that is still
// accessible, else the first accessible branch, else none.
[[nodiscard]] std::optional<QString> preferredActiveBranch(const std::optional<QString> &current,
                                                           const QStringList &accessibleIds,
                                                           bool isOwner);
