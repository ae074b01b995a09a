/*
 * Supplies the account list by handing a cloud query and a local table read to cloudFirst on a
 * worker. The provider watches the data, sync and "Accounts" revisions as well as the connection
 * state, so a change in one of them starts a new read.
 */
#include "features/finance/application/accounts_provider.h"

#include "core/providers/cloud_read_providers.h"
#include "core/providers/connectivity_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/future_reads.h"
#include "core/providers/revision_providers.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/account_dao.h"

namespace {

QList<Account> cloudAccounts(CloudReadApi &api)
{
    QList<Account> accounts;
    for (const Json &row :
         api.list(QStringLiteral("Accounts"), QStringLiteral("id,name"),
                  Json{{"is_deleted", {{"_neq", true}}}}, QStringLiteral("name"), -1)) {
        Account account{};
        // A missing or non-string id gives an empty string rather than an exception, and the row
        // stays in the list.
        account.id = row.value("id", Json()).is_string() ? row["id"].get<QString>() : QString();
        if (row.contains("name") && row["name"].is_string())
            account.name = row["name"].get<QString>();
        accounts.append(account);
    }
    return accounts;
}

} // namespace

const NotifierProvider<FutureNotifier<QList<Account>>> accountsProvider(
    QStringLiteral("accountsProvider"),
    [](ProviderRef &ref) {
        (void)ref.watch(dataRevisionProvider);
        (void)ref.watch(syncRevisionProvider);
        (void)ref.watch(collectionRevisionProvider(QStringLiteral("Accounts")));
        // These are taken from ref before the worker starts; the lambda's shared pointers keep the
        // API and the DAO alive while it runs.
        const std::shared_ptr<CloudReadApi> cloud = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<AccountDao> dao = ref.watch(accountDaoProvider);
        return readOnWorker<QList<Account>>(ref, [cloud, online, dao] {
            return cloudFirst(
                cloud.get(), cloudAccounts, [&dao] { return dao->getAll(); }, online);
        });
    },
    true);
