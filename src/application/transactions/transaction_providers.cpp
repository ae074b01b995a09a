/*
 * Connects the order history to its two sources, the cloud reader and the local database. The list
 * providers collect their sources through watches, so a change of connection, reader or repository
 * rebuilds them, and then read on a worker through cloudFirst, which gets one function for the
 * cloud and one for the local tables. The paged list differs in asking for its sources again at
 * each page, and a cashier's view of a customer in having no local fallback. voidTransaction runs
 * the repository's void on a worker and turns a pending loyalty request into an ordinary result.
 */
#include "application/transactions/transaction_providers.h"

#include "foundation/models/staff_role.h"
#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/loyalty_pending_exception.h"
#include "application/transactions/data/transaction_cloud_repository.h"
#include "application/transactions/data/transaction_repository.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

const QString kOrders = QString(Collection::Orders);
using Items = QList<TransactionListItem>;

// An order list follows commits to what it shows (the orders, their customers and payment
// labels) and the cloud's own signals for writes that reach the cloud without a local commit.
void readsOrders(ProviderRef &ref)
{
    // Call this while a provider is being built. The value of the watched revision is discarded
    // because only the dependency matters: a new revision reruns the provider that called this.
    readsTables(ref, {Tables::Orders, Tables::Customers, Tables::SettingPaymentMethods});
    (void)ref.watch(syncRevisionProvider);
    followsCollections(ref, {kOrders});
}

} // namespace

TransactionsPaged::TransactionsPaged(TxFilter filter, SourceReader sources, QObject *parent)
    : PagedFamilyAsyncNotifier<TransactionListItem, TxFilter>(std::move(filter), parent)
    , m_sources(std::move(sources))
{}

// The limit parameter is unnamed because it is not used: the local read passes PageSize and the
// cloud read takes only the offset. Offset 100 therefore asks the local tables for rows 101 to
// 150. m_sources() runs in the capture list, on the calling thread and before the worker starts,
// so the worker touches only its own copies and never the provider container.
QFuture<Items> TransactionsPaged::fetchPage(int, int offset)
{
    // Both sources read a full page from the offset; each page picks its source on its own.
    return runAsync([sources = m_sources(), filter = arg(), offset] {
        // The source reader returns empty Sources once the container is gone; an empty page then
        // ends the read without an error.
        if (!sources.repository) // the application is closing
            return Items();
        // A null reader is passed on as it is and means local only.
        return cloudFirst(
            sources.reader.get(),
            [&](CloudReadApi &reader) {
                return TransactionCloudRepository(reader).list(filter, offset);
            },
            [&] { return sources.repository->list(filter, PageSize, offset); }, sources.online);
    });
}

TransactionsPaged::Sources txReadSources(ProviderContainer &container)
{
    // Reading from the container registers no dependency, so this also suits one-off work outside
    // a provider, such as the PDF export.
    TransactionsPaged::Sources sources;
    sources.repository = container.read(transactionRepositoryProvider);
    sources.reader = container.read(cloudReadApiProvider);
    sources.online = container.read(isOnlineProvider);
    return sources;
}

const Provider<std::shared_ptr<TransactionRepository>> transactionRepositoryProvider(
    QStringLiteral("transactionRepositoryProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<TransactionRepository> {
        // The five data access objects are kept in shared pointers here because the repository
        // stores plain references to them; the deleter below needs the pointers as well.
        const std::shared_ptr<OrderQueryDao> queries = ref.watch(orderQueryDaoProvider);
        const std::shared_ptr<OrderDao> orders = ref.watch(orderDaoProvider);
        const std::shared_ptr<StockDao> stock = ref.watch(stockDaoProvider);
        const std::shared_ptr<StatementDao> statements = ref.watch(statementDaoProvider);
        const std::shared_ptr<ProductionDao> production = ref.watch(productionDaoProvider);
        // These values are fixed for the life of the repository. A change of connection or role
        // reaches it only because the watches build a new one, while a worker still holding the
        // old repository finishes with the old values.
        TransactionRepository::Dependencies dependencies{
            .loyaltySync = ref.watch(loyaltyRecoverySyncProvider),
            .online = ref.watch(isOnlineProvider),
            .queries = *queries,
            .orders = *orders,
            .stock = *stock,
            .statements = *statements,
            .production = *production,
            .recorder = ref.watch(syncRecorderProvider),
            .canWriteCosts = ref.watch(effectiveRoleProvider) != StaffRole::Kasir,
        };
        // The deleter owns a share of each object the repository refers to. A worker that holds
        // just the repository thus keeps them all alive, and they are released only after the
        // repository has been deleted. With a plain make_shared, a rebuild of the providers could
        // leave a running read with dangling references.
        return std::shared_ptr<TransactionRepository>(
            new TransactionRepository(std::move(dependencies)),
            [queries, orders, stock, statements, production](TransactionRepository *repository) {
                delete repository;
            });
    });

// Only the summary watches this filter. The paged list takes its filter as the family argument, so
// a caller must pass this same state for the rows and the summary to describe the same orders.
const NotifierProvider<ValueNotifier<TxFilter>> txFilterProvider(
    QStringLiteral("txFilterProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<TxFilter>>(TxFilter::initial()); },
    true);

const ProviderFamily<std::shared_ptr<TransactionsPaged>, TxFilter> transactionsProvider(
    QStringLiteral("transactionsProvider"),
    [](ProviderRef &ref, const TxFilter &filter) {
        readsOrders(ref);
        (void)ref.watch(isOnlineProvider);
        (void)ref.watch(cloudReadApiProvider);
        (void)ref.watch(transactionRepositoryProvider);
        // Each page reads the current sources; a new source reloads the list from its start.
        QPointer<ProviderContainer> container(&ref.container());
        // The QPointer turns null when the container is destroyed, which may happen while the
        // notifier still exists. The reader then returns empty Sources instead of using a dead
        // container.
        return buildPagedNotifier<TransactionsPaged>(ref, [&] {
            return std::make_shared<TransactionsPaged>(filter, [container] {
                return container ? txReadSources(*container) : TransactionsPaged::Sources();
            });
        });
    },
    true);

const NotifierProvider<FutureNotifier<TxSummary>> transactionsSummaryProvider(
    QStringLiteral("transactionsSummaryProvider"),
    [](ProviderRef &ref) {
        readsOrders(ref);
        // The filter is copied out of the notifier here, so the worker keeps the value this build
        // began with. A later change of filter reruns the provider and starts a fresh read.
        const TxFilter filter = ref.watch(txFilterProvider)->state();
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<TransactionRepository> repository =
            ref.watch(transactionRepositoryProvider);
        // Captured by value because the worker outlives this function. The inner lambdas may
        // capture by reference, since cloudFirst uses them before the worker lambda returns.
        return readOnWorker<TxSummary>(ref, [filter, reader, online, repository] {
            return cloudFirst(
                reader.get(),
                [&](CloudReadApi &cloud) {
                    return TransactionCloudRepository(cloud).summary(filter);
                },
                [&] { return repository->summary(filter); }, online);
        });
    },
    true);

const NotifierProvider<FutureNotifier<Items>> savedOrdersProvider(
    QStringLiteral("savedOrdersProvider"),
    [](ProviderRef &ref) {
        readsOrders(ref);
        // Without a branch, or with an empty one, the local read covers the held orders of every
        // branch.
        const std::optional<QString> branch = ref.watch(operationalBranchProvider);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<TransactionRepository> repository =
            ref.watch(transactionRepositoryProvider);
        return readOnWorker<Items>(ref, [branch, reader, online, repository] {
            return cloudFirst(
                reader.get(),
                [&](CloudReadApi &cloud) {
                    return TransactionCloudRepository(cloud).savedOrders(branch);
                },
                [&] { return repository->savedOrders(branch); }, online);
        });
    },
    true);

const ProviderFamily<std::shared_ptr<FutureNotifier<Items>>, QString> customerTransactionsProvider(
    QStringLiteral("customerTransactionsProvider"),
    [](ProviderRef &ref, const QString &customerId) -> std::shared_ptr<FutureNotifier<Items>> {
        readsOrders(ref);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<TransactionRepository> repository =
            ref.watch(transactionRepositoryProvider);
        // The role is watched, so a change of role rebuilds the list under the other rule. Every
        // role but Kasir gets the cloud with the local fallback and no branch limit.
        if (ref.watch(effectiveRoleProvider) != StaffRole::Kasir) {
            return readOnWorker<Items>(ref, [customerId, reader, online, repository] {
                return cloudFirst(
                    reader.get(),
                    [&](CloudReadApi &cloud) {
                        return TransactionCloudRepository(cloud).byCustomer(customerId);
                    },
                    [&] { return repository->byCustomer(customerId); }, online);
            });
        }
        // A cashier sees only the orders of an assigned branch, and only as the cloud has them.
        std::optional<QString> branch;
        // The worker below dereferences reader without a check, so control must not get past this
        // block with a null one. An exception raised here becomes a failed notifier, which
        // watchers see as an ordinary error state.
        try {
            if (!reader)
                refuseStaffWithoutCloud(ref);
            branch = settledStaffBranch(ref);
        } catch (...) {
            return std::make_shared<FutureNotifier<Items>>(
                AsyncValue<Items>::failure(std::current_exception()));
        }
        if (!branch)
            return std::make_shared<FutureNotifier<Items>>(); // waits for the branch
        // This calls the cloud repository directly and not through cloudFirst: a failed request
        // shows as an error and is never answered from local rows, which would not carry the
        // branch limit.
        return readOnWorker<Items>(ref, [customerId, branch, reader] {
            return TransactionCloudRepository(*reader).byCustomer(customerId, branch);
        });
    },
    true);

const NotifierProvider<FutureNotifier<QList<SettingPaymentMethod>>> txPaymentMethodsProvider(
    QStringLiteral("txPaymentMethodsProvider"),
    [](ProviderRef &ref) {
        readsTables(ref, {Tables::SettingPaymentMethods});
        (void)ref.watch(syncRevisionProvider);
        followsCollections(ref, {QString(Collection::SettingPaymentMethods)});
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<SettingDao> settings = ref.watch(settingDaoProvider);
        // The local fallback is the settings table itself, not the transaction repository, so this
        // list does not depend on the repository being rebuilt.
        return readOnWorker<QList<SettingPaymentMethod>>(ref, [reader, online, settings] {
            return cloudFirst(
                reader.get(),
                [](CloudReadApi &cloud) {
                    return TransactionCloudRepository(cloud).paymentMethods();
                },
                [&] { return settings->allPaymentMethods(); }, online);
        });
    },
    true);

QFuture<VoidResult> voidTransaction(ProviderContainer &container, const QString &orderId,
                                    bool refundPayment, bool restoreStock)
{
    const std::shared_ptr<TransactionRepository> repository =
        container.read(transactionRepositoryProvider);
    // The captured repository, and through its deleter the objects it refers to, stays alive until
    // the void has ended, even if the provider is rebuilt meanwhile.
    return runAsync([repository, orderId, refundPayment, restoreStock] {
        try {
            return repository->voidTransaction(orderId, refundPayment, restoreStock);
        } catch (const LoyaltyPendingException &) {
            // allQueued stays true because no void was committed that could have missed the sync
            // queue. Any other exception leaves the lambda and becomes the future's error.
            return VoidResult{.voided = false, .allQueued = true, .awaitingServer = true};
        }
    });
}
