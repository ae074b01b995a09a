/*
 * Lists a tenant's branches and creates new ones in a Directus collection. Both ways turn server
 * rows into branches through branchFromJson, so the same checks hold for a listed and a newly
 * created branch. One row without an id makes the whole list fail instead of being skipped.
 */
#include "data/remote/branches_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"

namespace {

QString branchesPath()
{
    return DirectusClient::path({QStringLiteral("items"), QString(Collection::Branches)});
}

} // namespace

Branch branchFromJson(const Json &row)
{
    const std::optional<QString> id = jsonTextOf(row, "id");
    // A row without an id could never be chosen or assigned; better no list than a wrong one.
    if (!id || id->isEmpty())
        throw AppException(QStringLiteral("Data cabang tidak valid."));
    Branch branch;
    branch.id = *id;
    // Only the id is mandatory: a row without a name gets an empty one and still counts.
    branch.name = jsonTextOf(row, "name").value_or(QString());
    branch.address = jsonTextOf(row, "address");
    return branch;
}

BranchesApi::BranchesApi(DirectusClient &client)
    : m_client(client)
{}

QList<Branch> BranchesApi::list(const QString &tenantId)
{
    // Deleted branches are kept out by their flag; inactive ones are still listed, as the filter
    // does not test is_active.
    const Json filter = {{"subscription", {{"_eq", tenantId}}}, {"is_deleted", {{"_eq", false}}}};
    const Json answer =
        m_client.get(branchesPath(),
                     {DirectusClient::filterParam(filter),
                      {QStringLiteral("fields"), QStringLiteral("id,name,address,phone,is_active")},
                      {QStringLiteral("sort"), QStringLiteral("name")},
                      {QStringLiteral("limit"), QStringLiteral("-1")}});
    QList<Branch> branches;
    if (!answer.is_object() || !answer.contains("data") || answer.at("data").is_null())
        return branches;
    const Json &rows = answer.at("data");
    if (!rows.is_array())
        throw AppException(QStringLiteral("Data cabang tidak valid."));
    for (const Json &row : rows)
        branches.append(branchFromJson(row));
    return branches;
}

Branch BranchesApi::create(const QString &name)
{
    const Json body = {
        {"name", name}, {"address", nullptr}, {"phone", nullptr}, {"is_active", true}};
    const Json answer = m_client.post(branchesPath(), body);
    // An answer without "data" is passed on as a null value, which branchFromJson refuses, so
    // create throws instead of returning a branch without an id. The server may have stored the
    // row by then.
    return branchFromJson(answer.is_object() && answer.contains("data") ? answer.at("data")
                                                                        : Json());
}
