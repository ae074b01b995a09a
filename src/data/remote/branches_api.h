#pragma once

#include "foundation/models/branch.h"
#include "foundation/utils/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

class DirectusClient;

// A branch row of the server. Throws AppException when the row is not an object with an id.
[[nodiscard]] Branch branchFromJson(const Json &row);

// The tenant's branches on the cloud server. Blocking; lets the client's HttpException through.
class BranchesApi final
{
public:
    explicit BranchesApi(DirectusClient &client);

    // The tenant's branches that are not deleted, by name.
    [[nodiscard]] QList<Branch> list(const QString &tenantId);
    // The server stamps the tenant of the signed-in user on the new row.
    Branch create(const QString &name);

private:
    DirectusClient &m_client;
};
