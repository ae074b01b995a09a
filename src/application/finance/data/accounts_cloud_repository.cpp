/*
 * Reads the accounts that are not marked deleted through the borrowed CloudReadApi and turns each
 * JSON row into an Account, keeping the name order of the answer.
 */
#include "application/finance/data/accounts_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"

AccountsCloudRepository::AccountsCloudRepository(CloudReadApi &reader)
    : m_reader(reader)
{}

QList<Account> AccountsCloudRepository::getAll() const
{
    QList<Account> accounts;
    for (const Json &row : m_reader.list(
             QString(Collection::Accounts), QStringLiteral("id,type,subtype,name,description"),
             Json{{"is_deleted", {{"_neq", true}}}}, QStringLiteral("name"))) {
        Account account;
        // A row without an id is kept with an empty one; the other texts stay optional.
        account.id = jsonTextOf(row, "id").value_or(QString());
        account.type = jsonTextOf(row, "type");
        account.subtype = jsonTextOf(row, "subtype");
        account.name = jsonTextOf(row, "name");
        account.description = jsonTextOf(row, "description");
        // The flag is not among the requested fields; the filter already settled it.
        account.isDeleted = false;
        accounts.append(std::move(account));
    }
    return accounts;
}
