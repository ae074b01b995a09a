#pragma once

#include "foundation/models/staff_member.h"
#include "foundation/models/staff_role.h"

#include <QList>
#include <QString>

#include <optional>

class DirectusClient;

// The tenant's staff through two server flows. Blocking; lets the client's HttpException through
// and throws AppException for answers of the wrong shape.
class StaffApi final
{
public:
    StaffApi(DirectusClient &client, QString listFlowId, QString inviteFlowId, RoleIds roleIds);

    [[nodiscard]] QList<StaffMember> list();
    // The new user's id. Owners cannot be invited; nothing is sent for them.
    QString invite(const QString &email, const QString &name, const QString &password,
                   StaffRole role);

private:
    DirectusClient &m_client;
    QString m_listFlowId;
    QString m_inviteFlowId;
    RoleIds m_roleIds;
};
