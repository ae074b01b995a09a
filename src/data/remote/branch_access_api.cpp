/*
 * Reads and writes the rows that link users to branches in one Directus collection. Both reads go
 * through rowsFor, which filters by user and unwraps the answer; they differ in the fields they
 * request and the rows they keep. Removing takes the id of the link row, as assignmentsFor returns
 * it, not a branch id.
 */
#include "data/remote/branch_access_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"

#include <optional>

namespace {

QString accessPath()
{
    return DirectusClient::path({QStringLiteral("items"), QString(Collection::BranchAccess)});
}

Json rowsFor(DirectusClient &client, const QString &userId, const QString &fields)
{
    const Json filter = {{"user", {{"_eq", userId}}}};
    // A limit of -1 asks Directus for all matching rows; without it the server's default limit
    // could cut a long list short.
    const Json answer = client.get(accessPath(), {DirectusClient::filterParam(filter),
                                                  {QStringLiteral("fields"), fields},
                                                  {QStringLiteral("limit"), QStringLiteral("-1")}});
    // No "data", or a null one, counts as a user without rows; "data" of another kind throws, so a
    // malformed list is not taken for an empty one.
    if (!answer.is_object() || !answer.contains("data") || answer.at("data").is_null())
        return Json::array();
    if (!answer.at("data").is_array())
        throw AppException(QStringLiteral("Data akses cabang tidak valid."));
    return answer.at("data");
}

} // namespace

BranchAccessApi::BranchAccessApi(DirectusClient &client)
    : m_client(client)
{}

QSet<QString> BranchAccessApi::branchIdsFor(const QString &userId)
{
    // A set folds repeated rows for one branch into one id, while assignmentsFor keeps such rows
    // apart because each is removed by its own id.
    QSet<QString> ids;
    for (const Json &row : rowsFor(m_client, userId, QStringLiteral("branch"))) {
        if (const std::optional<QString> branch = jsonTextOf(row, "branch"))
            ids.insert(*branch);
    }
    return ids;
}

QList<BranchAssignment> BranchAccessApi::assignmentsFor(const QString &userId)
{
    QList<BranchAssignment> assignments;
    for (const Json &row : rowsFor(m_client, userId, QStringLiteral("id,branch"))) {
        const std::optional<QString> branch = jsonTextOf(row, "branch");
        const std::optional<QString> id = jsonTextOf(row, "id");
        // A row without an id could not be removed again.
        if (branch && id && !id->isEmpty())
            assignments.append({*id, *branch});
    }
    return assignments;
}

void BranchAccessApi::assign(const QString &branchId, const QString &userId)
{
    (void)m_client.post(accessPath(), Json{{"user", userId}, {"branch", branchId}});
}

void BranchAccessApi::unassign(const QString &assignmentId)
{
    if (assignmentId.isEmpty())
        throw AppException(QStringLiteral("Data akses cabang tidak valid."));
    (void)m_client.remove(DirectusClient::path(
        {QStringLiteral("items"), QString(Collection::BranchAccess), assignmentId}));
}
