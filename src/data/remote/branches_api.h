#pragma once

#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

class DirectusClient;

// One branch of the tenant as the server keeps it.
struct Branch
{
    QString id;
    QString name; // empty when the server has none
    std::optional<QString> address;

    bool operator==(const Branch &) const = default;

    // Throws AppException when the row is not an object with an id.
    [[nodiscard]] static Branch fromJson(const Json &row);
};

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
