#pragma once

#include "foundation/models/staff_role.h"

#include <QString>

#include <optional>

// One member of the tenant's staff as the staff-list flow gives it.
struct StaffMember
{
    QString id;
    QString name;
    QString email;
    std::optional<QString> role; // the server's role id

    // "Owner" or "Admin" for those configured role ids, "Kasir" for any other or none.
    [[nodiscard]] QString roleLabel(const RoleIds &ids) const;
    [[nodiscard]] bool isOwner(const RoleIds &ids) const { return role == ids.owner; }

    bool operator==(const StaffMember &) const = default;
};
