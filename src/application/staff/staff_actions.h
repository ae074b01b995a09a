#pragma once

#include "data/remote/staff_api.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <optional>

class ProviderContainer;

// The staff screen's cloud writes. Staff and branch access live in the cloud alone: each write
// moves its collection's signal, which the staff list and the accessible branches follow.
namespace StaffActions {

// Invites a member; the new user's id.
[[nodiscard]] QFuture<QString> invite(ProviderContainer &container, QString email, QString name,
                                      QString password, StaffRole role);
// The member's branch assignments: assignment id by branch id.
[[nodiscard]] QFuture<QHash<QString, QString>> branchAssignments(ProviderContainer &container,
                                                                 QString userId);
// Gives (checked) or takes (through its assignment) the member's access to a branch; the
// assignments after the change.
[[nodiscard]] QFuture<QHash<QString, QString>> setBranchAccess(ProviderContainer &container,
                                                               QString userId, QString branchId,
                                                               bool checked,
                                                               std::optional<QString> assignment);

} // namespace StaffActions
