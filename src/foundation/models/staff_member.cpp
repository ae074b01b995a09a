/*
 * Turns a staff member's role id into a display label, testing the owner id before the admin id.
 */
#include "foundation/models/staff_member.h"

QString StaffMember::roleLabel(const RoleIds &ids) const
{
    if (role && *role == ids.owner)
        return QStringLiteral("Owner");
    if (role && *role == ids.admin)
        return QStringLiteral("Admin");
    return QStringLiteral("Kasir");
}
