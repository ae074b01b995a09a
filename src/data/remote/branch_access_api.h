#pragma once

#include "foundation/models/branch_assignment.h"

#include <QList>
#include <QSet>
#include <QString>

class DirectusClient;

// Which branches each user may work in. Blocking; lets the client's HttpException through.
class BranchAccessApi final
{
public:
    explicit BranchAccessApi(DirectusClient &client);

    // Rows without a branch are left out of both reads.
    [[nodiscard]] QSet<QString> branchIdsFor(const QString &userId);
    [[nodiscard]] QList<BranchAssignment> assignmentsFor(const QString &userId);
    void assign(const QString &branchId, const QString &userId);
    // Refuses an empty id, which would address the whole collection.
    void unassign(const QString &assignmentId);

private:
    DirectusClient &m_client;
};
