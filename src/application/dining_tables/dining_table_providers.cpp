/*
 * Publishes the current branch's dining tables and its table board as self-refreshing lists, and
 * voids a table's order. Each list watches its inputs first, answers an empty list when there is
 * no branch, and otherwise hands a worker a cloud-first read with the local repository as the
 * other source. Both lists take their branch and common refresh signals from watchTableSignals.
 * The void runs asynchronously and reports through a future that carries either its result or its
 * error.
 */
#include "application/dining_tables/dining_table_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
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
#include "data/local/daos/dining_table_dao.h"
#include "application/dining_tables/data/dining_table_cloud_repository.h"
#include "application/dining_tables/data/dining_table_repository.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/data/transaction_repository.h"

#include <QPromise>

namespace {

// What both lists follow besides their tables: the sync and the cloud collection (a cloud-first
// read), and the branch they are for, or none when there is none.
std::optional<QString> watchTableSignals(ProviderRef &ref)
{
    (void)ref.watch(syncRevisionProvider);
    followsCollections(ref, {QString(Collection::DiningTables)});
    const std::optional<QString> branch = ref.watch(operationalBranchProvider);
    // An empty id counts as no branch, so callers can dereference the result after one check and
    // no read runs with a blank branch.
    if (!branch || branch->isEmpty())
        return std::nullopt;
    return branch;
}

} // namespace

const Provider<std::shared_ptr<DiningTableRepository>> diningTableRepositoryProvider(
    QStringLiteral("diningTableRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DiningTableDao> dao = ref.watch(diningTableDaoProvider);
        // The repository is built from *dao, so the deleter captures the shared pointer: the DAO
        // stays alive until the last owner lets the repository go, even if the DAO provider has
        // moved on to another instance.
        return std::shared_ptr<DiningTableRepository>(
            new DiningTableRepository(*dao, ref.watch(syncRecorderProvider)),
            [dao](DiningTableRepository *repository) { delete repository; });
    });

const NotifierProvider<FutureNotifier<QList<DiningTable>>> diningTablesProvider(
    QStringLiteral("diningTablesProvider"),
    [](ProviderRef &ref) {
        readsTables(ref, {Tables::DiningTables});
        const std::optional<QString> branch = watchTableSignals(ref);
        const std::shared_ptr<DiningTableRepository> repository =
            ref.watch(diningTableRepositoryProvider);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        // Every watch above has run by now, so the provider has the same dependencies with or
        // without a branch.
        if (!branch)
            return answeredNotifier(QList<DiningTable>());
        // The outer lambda copies the shared pointers, the flag and the branch, because it runs
        // after this builder has returned. The inner callbacks borrow those copies by reference,
        // so they must run before the outer lambda ends.
        return readOnWorker<QList<DiningTable>>(ref, [reader, online, repository, branch] {
            return cloudFirst(
                reader.get(),
                [&](CloudReadApi &api) {
                    return DiningTableCloudRepository(api).forBranch(*branch);
                },
                [&] { return repository->forBranch(*branch); }, online);
        });
    },
    true);

const Provider<std::shared_ptr<DiningTableBoardRepository>> diningTableBoardRepositoryProvider(
    QStringLiteral("diningTableBoardRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<DiningTableDao> dao = ref.watch(diningTableDaoProvider);
        // Same ownership as in diningTableRepositoryProvider: the deleter's copy of dao outlives
        // the repository. No sync recorder is passed here.
        return std::shared_ptr<DiningTableBoardRepository>(
            new DiningTableBoardRepository(*dao),
            [dao](DiningTableBoardRepository *repository) { delete repository; });
    });

const NotifierProvider<FutureNotifier<QList<DiningTableBoardEntry>>> diningTableBoardProvider(
    QStringLiteral("diningTableBoardProvider"),
    [](ProviderRef &ref) {
        readsTables(ref, {Tables::DiningTables, Tables::Orders, Tables::Customers});
        const std::optional<QString> branch = watchTableSignals(ref);
        // Adds the orders collection to the dining tables collection that watchTableSignals
        // already follows; customers are followed through the local table alone.
        followsCollections(ref, {QString(Collection::Orders)});
        const std::shared_ptr<DiningTableBoardRepository> repository =
            ref.watch(diningTableBoardRepositoryProvider);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        if (!branch)
            return answeredNotifier(QList<DiningTableBoardEntry>());
        return readOnWorker<QList<DiningTableBoardEntry>>(ref, [reader, online, repository,
                                                                branch] {
            // The cloud side is a static call that needs just the api and the branch; the
            // repository instance serves the local side.
            return cloudFirst(
                reader.get(),
                [&](CloudReadApi &api) { return DiningTableBoardRepository::cloud(api, *branch); },
                [&] { return repository->local(*branch); }, online);
        });
    },
    true);

QFuture<VoidResult> cancelTableOrder(ProviderContainer &container, const QString &orderId)
{
    // QPromise cannot be copied, so a shared pointer lets the completion callback hold it and
    // keeps it alive after this function returns.
    auto promise = std::make_shared<QPromise<VoidResult>>();
    promise->start();
    QFuture<VoidResult> answer = promise->future();
    // Read from the container before the work starts; the job then owns its own copies of the
    // repository pointer and the order id.
    const std::shared_ptr<TransactionRepository> repository =
        container.read(transactionRepositoryProvider);
    // The board, the pending orders and the transaction list follow the tables the void commits.
    whenFinished(runAsync([repository, orderId] { return repository->voidTableOrder(orderId); }),
                 &container, [promise](const QFuture<VoidResult> &done) {
                     // Anything thrown while taking the result is passed on to the returned future
                     // instead of escaping from the callback.
                     try {
                         promise->addResult(resultOf(done));
                     } catch (...) {
                         promise->setException(std::current_exception());
                     }
                     // Reached after a result and after an exception alike. A QPromise destroyed
                     // without finish cancels its future, which would hide the outcome from the
                     // caller.
                     promise->finish();
                 });
    return answer;
}
