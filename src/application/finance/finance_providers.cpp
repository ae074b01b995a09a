/*
 * Supplies finance screens with accounts, balances, a cash and bank total and the paged statement
 * history, plus small UI states. A read provider ties itself to the finance scope, captures the
 * cloud reader, the online flag and a local repository, then gives cloudFirst two ways to the same
 * result. Single reads go through readOnWorker, while the history goes page by page through
 * StatementsPaged. The local repositories are built over shared DAOs that have to outlive them.
 */
#include "application/finance/finance_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/run_async.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/account_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "application/finance/data/account_repository.h"
#include "application/finance/data/accounts_cloud_repository.h"
#include "application/finance/data/finance_cloud_repository.h"

#include <QPointer>

#include <utility>

namespace {

const QString kAccounts = QString(Collection::Accounts);
const QString kStatements = QString(Collection::AccountStatements);

// The finance reads follow the accounts and their statements, whoever writes them (a record, a
// sale's payment, a purchase or its void, the mirror), and the cloud read API while online.
void watchFinanceScope(ProviderRef &ref)
{
    (void)ref.watch(syncRevisionProvider);
    // The watches around this line drop their results because only the dependency matters here; a
    // provider that needs the reader or the online flag watches it again for its value.
    followsCollections(ref, {kStatements, kAccounts});
    (void)ref.watch(cloudReadApiProvider);
    (void)ref.watch(isOnlineProvider);
    readsTables(ref, {Tables::Accounts, Tables::AccountStatements});
}

} // namespace

// Stores the source reader without calling it, so construction reads no provider; fetchPage calls
// it afresh for each page.
StatementsPaged::StatementsPaged(StmtFilter filter, SourceReader sources, QObject *parent)
    : PagedFamilyAsyncNotifier<StatementRow, StmtFilter>(std::move(filter), parent)
    , m_sources(std::move(sources))
{}

// The init-captures run on the calling thread before the work is handed over, so m_sources()
// touches the container there and the worker sees only copies, using neither this object nor its
// members. With 50 rows a page, offset 50 asks for the second page.
QFuture<QList<StatementRow>> StatementsPaged::fetchPage(int, int offset)
{
    // Both sources always read a full page from the offset, whatever limit the mixin asks.
    return runAsync([sources = m_sources(), filter = arg(), offset] {
        if (!sources.repository) // the application is closing
            return QList<StatementRow>();
        // cloudFirst hands back the rows themselves, so both lambdas are done when it returns and
        // may hold the worker's captures by reference.
        return cloudFirst(
            sources.reader.get(),
            [&](CloudReadApi &reader) {
                return FinanceCloudRepository(reader).pagedStatements(filter, offset);
            },
            [&] { return sources.repository->pagedStatements(filter, offset); }, sources.online);
    });
}

const Provider<std::shared_ptr<FinanceRepository>>
    financeRepositoryProvider(QStringLiteral("financeRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AccountDao> accounts = ref.watch(accountDaoProvider);
        const std::shared_ptr<StatementDao> statements = ref.watch(statementDaoProvider);
        const std::shared_ptr<SettingDao> settings = ref.watch(settingDaoProvider);
        // The constructor takes the DAOs by reference, which keeps nothing alive. The deleter
        // therefore holds their shared pointers: the repository is deleted first and the DAOs are
        // released after it, even when a worker is the last owner.
        return std::shared_ptr<FinanceRepository>(
            new FinanceRepository(*accounts, *statements, *settings,
                                  ref.watch(syncRecorderProvider)),
            [accounts, statements, settings](FinanceRepository *repository) { delete repository; });
    });

const Provider<std::shared_ptr<AccountRepository>>
    accountRepositoryProvider(QStringLiteral("accountRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<AccountDao> dao = ref.watch(accountDaoProvider);
        // The deleter's copy of dao keeps the referenced DAO alive until the repository is gone.
        return std::shared_ptr<AccountRepository>(
            new AccountRepository(*dao),
            [dao](AccountRepository *repository) { delete repository; });
    });

const NotifierProvider<FutureNotifier<QList<Account>>> accountsProvider(
    QStringLiteral("accountsProvider"),
    [](ProviderRef &ref) {
        watchFinanceScope(ref);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<AccountRepository> repository = ref.watch(accountRepositoryProvider);
        // The worker gets its own shared pointers and a fixed online flag, so a rebuild during the
        // read can't free what it uses; ref stays out of the lambda.
        return readOnWorker<QList<Account>>(ref, [reader, online, repository] {
            return cloudFirst(
                reader.get(),
                [](CloudReadApi &cloud) { return AccountsCloudRepository(cloud).getAll(); },
                [&] { return repository->getAll(); }, online);
        });
    },
    true);

const NotifierProvider<FutureNotifier<QList<AccountWithBalance>>> accountsBalanceProvider(
    QStringLiteral("accountsBalanceProvider"),
    [](ProviderRef &ref) {
        watchFinanceScope(ref);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        // Balances and the total come from FinanceRepository, not from the AccountRepository that
        // serves the plain account list.
        const std::shared_ptr<FinanceRepository> repository = ref.watch(financeRepositoryProvider);
        return readOnWorker<QList<AccountWithBalance>>(ref, [reader, online, repository] {
            return cloudFirst(
                reader.get(),
                [](CloudReadApi &cloud) {
                    return FinanceCloudRepository(cloud).accountsWithBalance();
                },
                [&] { return repository->accountsWithBalance(); }, online);
        });
    },
    true);

const NotifierProvider<FutureNotifier<qint64>> totalCashBankProvider(
    QStringLiteral("totalCashBankProvider"),
    [](ProviderRef &ref) {
        watchFinanceScope(ref);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<FinanceRepository> repository = ref.watch(financeRepositoryProvider);
        return readOnWorker<qint64>(ref, [reader, online, repository] {
            return cloudFirst(
                reader.get(),
                [](CloudReadApi &cloud) { return FinanceCloudRepository(cloud).totalCashBank(); },
                [&] { return repository->totalCashBank(); }, online);
        });
    },
    true);

const ProviderFamily<std::shared_ptr<StatementsPaged>, StmtFilter> statementsPagedProvider(
    QStringLiteral("statementsPagedProvider"),
    [](ProviderRef &ref, const StmtFilter &filter) {
        // Ties this filter's notifier to the finance scope, since the source reader below uses
        // read(), which adds no dependency of its own.
        watchFinanceScope(ref);
        // Each page reads the sources current when it is asked for.
        QPointer<ProviderContainer> container(&ref.container());
        // The inner lambda is stored in the notifier and runs later, once per page, so it copies
        // the QPointer instead of borrowing it.
        return buildPagedNotifier<StatementsPaged>(ref, [&] {
            return std::make_shared<StatementsPaged>(filter, [container] {
                StatementsPaged::Sources sources;
                // QPointer turns null once the container is destroyed. Sources then keeps its
                // defaults, no repository, no reader and offline, which fetchPage turns into an
                // empty page.
                if (container) {
                    sources.repository = container->read(financeRepositoryProvider);
                    sources.reader = container->read(cloudReadApiProvider);
                    sources.online = container->read(isOnlineProvider);
                }
                return sources;
            });
        });
    },
    true);

// Leaves out the trailing true its neighbours pass, and watches nothing that could rebuild it and
// reset the filter.
const NotifierProvider<ValueNotifier<StmtUiFilter>>
    stmtUiFilterProvider(QStringLiteral("stmtUiFilterProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<StmtUiFilter>>();
    });

const NotifierProvider<ValueNotifier<bool>> financeRecordingProvider(
    QStringLiteral("financeRecordingProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(false); }, true);

// Starts as an empty optional: no account is selected until one is set.
const NotifierProvider<ValueNotifier<std::optional<QString>>> selectedAccountIdProvider(
    QStringLiteral("selectedAccountIdProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<std::optional<QString>>>(); }, true);
