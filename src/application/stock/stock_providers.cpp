/*
 * Wires the stock reads into the provider graph. A provider's build first declares what it follows
 * through watchStockScope, then either starts one read on a worker or returns a paged list that
 * fetches when asked. Both ways end in cloudFirstOver, which takes a cloud and a local version of
 * the same read. Workers get a StockReadSources snapshot instead of the container; a paged list
 * takes a new snapshot for each page, while the other reads use the one of their build.
 */
#include "application/stock/stock_providers.h"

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
#include "data/local/daos/stock_dao.h"
#include "application/stock/data/stock_cloud_repository.h"
#include "application/stock/data/stock_repository.h"

#include <stdexcept>
#include <utility>

namespace {

const QString kStocks = QString(Collection::Stocks);
const QString kStockCards = QString(Collection::StockCards);

// What every stock read reads: the ledger with the totals kept beside it, the names of its items
// and the orders its sales came from.
const QList<TableName> kLedgerTables{Tables::Stocks, Tables::StockBalances, Tables::Items,
                                     Tables::Products, Tables::Orders};

// The scope of every stock read: the local ledger is read in the stock branch, the cloud in the
// operational branch of its read API; the mirror tells of cloud writes.
void watchStockScope(ProviderRef &ref, const QString &collection, QList<TableName> tables)
{
    (void)ref.watch(syncRevisionProvider);
    // The values watched around this line are dropped on purpose: the watch itself is what makes a
    // change rebuild the provider.
    followsCollections(ref, {collection});
    (void)ref.watch(stockBranchProvider);
    (void)ref.watch(cloudReadApiProvider);
    (void)ref.watch(isOnlineProvider);
    readsTables(ref, std::move(tables));
}

// The sources of a provider's build, watched so that a change of any of them reads again.
StockReadSources watchedSources(ProviderRef &ref)
{
    // The same three values as in stockReadSources, but watched. A build needs the dependency; a
    // page fetch or an export runs outside a build and can only read.
    StockReadSources sources;
    sources.reader = ref.watch(cloudReadApiProvider);
    sources.online = ref.watch(isOnlineProvider);
    sources.repository = ref.watch(stockRepositoryProvider);
    return sources;
}

// A cloud-first read of a stock value.
template<typename Cloud, typename Local>
auto cloudFirstOver(const StockReadSources &sources, Cloud cloud, Local local)
{
    // Only a list that outlived its container reads without a repository.
    if (!sources.repository)
        throw std::logic_error("stock read without a repository");
    // Both lambdas must give the same type, as either may supply the result. They can capture by
    // reference because the read is over when cloudFirst returns its value.
    return cloudFirst(
        sources.reader.get(),
        [&](CloudReadApi &api) {
            // A wrapper for this one call, built around the API that cloudFirst passes in and gone
            // when the read ends.
            StockCloudRepository repository(api);
            return cloud(repository);
        },
        [&] { return local(*sources.repository); }, sources.online);
}

// A rebuild reloads the same notifier, so the rows on show stay until the new first page lands.
template<typename N, typename Create>
std::shared_ptr<N> pagedList(ProviderRef &ref, Create create)
{
    // Captures by reference, so create has to run before pagedList returns; it must not be kept
    // for later.
    return buildPagedNotifier<N>(ref, [&ref, &create] {
        std::shared_ptr<N> notifier = create();
        // Has to be set before the first fetch: without a container, sources() is empty and the
        // read throws for want of a repository.
        notifier->setContainer(ref.container());
        return notifier;
    });
}

} // namespace

StockReadSources stockReadSources(ProviderContainer &container)
{
    // Reading leaves no dependency behind: the caller gets the values of this moment and is not
    // told when they change.
    StockReadSources sources;
    sources.reader = container.read(cloudReadApiProvider);
    sources.online = container.read(isOnlineProvider);
    sources.repository = container.read(stockRepositoryProvider);
    return sources;
}

QList<ItemBalance> readItemBalancesAll(const StockReadSources &sources)
{
    // Serves both itemBalancesAllProvider and the export, so the two get their rows by the same
    // rule.
    return cloudFirstOver(
        sources, [](StockCloudRepository &cloud) { return cloud.itemBalancesAll(); },
        [](StockRepository &local) { return local.itemBalancesAll(); });
}

// The search text becomes the list's argument, which fetchPage gets back through arg().
ItemBalancesPaged::ItemBalancesPaged(QString search, QObject *parent)
    : StockPagedList<ItemBalance, QString>(std::move(search), parent)
{}

// The first parameter, the limit, is left unnamed and unused. The local repository pages by its
// own PageSize of 50, so asking for 20 rows would still read pages of up to 50.
QFuture<QList<ItemBalance>> ItemBalancesPaged::fetchPage(int, int offset)
{
    // The filter is copied before the worker starts, so a change during the read cannot mix two
    // filters in one page. Without a container the default filter is used, but the read then fails
    // anyway for lack of a repository.
    const StockFilter filter =
        container() ? container()->read(stockFilterProvider)->state() : StockFilter();
    // Everything the task needs is copied into it and it does not use this object, so the list may
    // be destroyed while a page is loading.
    return runAsync([sources = sources(), filter, search = arg(), offset] {
        return cloudFirstOver(
            sources,
            [&](StockCloudRepository &cloud) { return cloud.itemBalances(filter, offset, search); },
            [&](StockRepository &local) {
                // The local query takes the maximum before the minimum. Both parameters have the
                // same type, so swapping them would compile and silently select the wrong items.
                const StockBounds bounds = filter.bounds();
                return local.itemBalances(filter.categoryId, bounds.max, bounds.min, offset,
                                          search);
            });
    });
}

ItemMovementsPaged::ItemMovementsPaged(QString itemId, QObject *parent)
    : StockPagedList<StockMovementRow, QString>(std::move(itemId), parent)
{}

// Only the local branch maps the id, because the lookup needs the local repository; the cloud
// repository receives the id as the list holds it.
QFuture<QList<StockMovementRow>> ItemMovementsPaged::fetchPage(int, int offset)
{
    return runAsync([sources = sources(), itemId = arg(), offset] {
        return cloudFirstOver(
            sources,
            [&](StockCloudRepository &cloud) { return cloud.itemMovements(itemId, offset); },
            [&](StockRepository &local) {
                // The balance list may have shown a cloud id; the local ledger knows the item
                // by its local id.
                return local.itemMovements(local.localItemId(itemId), offset);
            });
    });
}

CardMovementsPaged::CardMovementsPaged(QString cardId, QObject *parent)
    : StockPagedList<StockMovementRow, QString>(std::move(cardId), parent)
{}

QFuture<QList<StockMovementRow>> CardMovementsPaged::fetchPage(int, int offset)
{
    return runAsync([sources = sources(), cardId = arg(), offset] {
        return cloudFirstOver(
            sources, [&](StockCloudRepository &cloud) { return cloud.movements(cardId, offset); },
            [&](StockRepository &local) {
                // The repository's movements() uses ids as given, so a cloud id left unmapped
                // would find none of the card's local rows.
                return local.movements(local.localCardIdForCache(cardId), offset);
            });
    });
}

// The base class wants an argument and this list has none, so a constant fills the place;
// fetchPage does not read it.
AllMovementsPaged::AllMovementsPaged(QObject *parent)
    : StockPagedList<StockMovementRow, bool>(true, parent)
{}

QFuture<QList<StockMovementRow>> AllMovementsPaged::fetchPage(int, int offset)
{
    return runAsync([sources = sources(), offset] {
        return cloudFirstOver(
            sources, [&](StockCloudRepository &cloud) { return cloud.allMovements(offset); },
            [&](StockRepository &local) { return local.allMovements(offset); });
    });
}

const Provider<std::shared_ptr<StockRepository>>
    stockRepositoryProvider(QStringLiteral("stockRepositoryProvider"), [](ProviderRef &ref) {
        // A replaced DAO or recorder builds a new repository. A read still running keeps the old
        // one through its snapshot, and with it the old DAO, until it ends.
        const std::shared_ptr<StockDao> dao = ref.watch(stockDaoProvider);
        // The repository holds the DAO by reference: its deleter keeps the DAO alive.
        return std::shared_ptr<StockRepository>(
            new StockRepository(*dao, ref.watch(syncRecorderProvider)),
            [dao](StockRepository *repository) { delete repository; });
    });

const NotifierProvider<FutureNotifier<QList<ItemBalance>>> itemBalancesAllProvider(
    QStringLiteral("itemBalancesAllProvider"),
    [](ProviderRef &ref) {
        watchStockScope(ref, kStocks, kLedgerTables);
        const StockReadSources sources = watchedSources(ref);
        // Captured by value: the read goes on after this build has returned, and the snapshot's
        // shared pointers keep the API and the repository alive meanwhile.
        return readOnWorker<QList<ItemBalance>>(ref,
                                                [sources] { return readItemBalancesAll(sources); });
    },
    true);

// The threshold is the family's key, so each value has its own summary. Watchers that pass
// StockActions::lowThreshold, which is 5, share one.
const ProviderFamily<std::shared_ptr<FutureNotifier<StockSummary>>, qint64> stockSummaryProvider(
    QStringLiteral("stockSummaryProvider"),
    [](ProviderRef &ref, const qint64 &threshold) {
        watchStockScope(ref, kStocks, kLedgerTables);
        const StockReadSources sources = watchedSources(ref);
        // The threshold is copied into the task because the reference belongs to the build. The
        // inner lambdas can refer to that copy, as they finish within the task.
        return readOnWorker<StockSummary>(ref, [sources, threshold] {
            return cloudFirstOver(
                sources, [&](StockCloudRepository &cloud) { return cloud.summary(threshold); },
                [&](StockRepository &local) { return local.summary(threshold); });
        });
    },
    true);

const NotifierProvider<FutureNotifier<QList<StockCard>>> stockCardsProvider(
    QStringLiteral("stockCardsProvider"),
    [](ProviderRef &ref) {
        // The card list follows its own collection and table, not the ledger's, since a movement
        // does not change which cards exist.
        watchStockScope(ref, kStockCards, {Tables::StockCards});
        const StockReadSources sources = watchedSources(ref);
        return readOnWorker<QList<StockCard>>(ref, [sources] {
            return cloudFirstOver(
                sources, [](StockCloudRepository &cloud) { return cloud.stockCards(); },
                [](StockRepository &local) { return local.stockCards(); });
        });
    },
    true);

// The filter reaches the balance list in two ways: itemBalancesProvider watches it to reload, and
// ItemBalancesPaged reads its state for each page. Dropping the watch would leave rows of the old
// filter on show.
const NotifierProvider<ValueNotifier<StockFilter>> stockFilterProvider(
    QStringLiteral("stockFilterProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<StockFilter>>(); }, true);

// Unlike the filter, this text is not watched by a provider here: itemBalancesProvider gets its
// search text as the family key.
const NotifierProvider<ValueNotifier<QString>> stockBalanceSearchProvider(
    QStringLiteral("stockBalanceSearchProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<QString>>(); }, true);

const ProviderFamily<std::shared_ptr<ItemBalancesPaged>, QString> itemBalancesProvider(
    QStringLiteral("itemBalancesProvider"),
    [](ProviderRef &ref, const QString &search) {
        watchStockScope(ref, kStocks, kLedgerTables);
        (void)ref.watch(stockFilterProvider);
        return pagedList<ItemBalancesPaged>(
            ref, [&search] { return std::make_shared<ItemBalancesPaged>(search); });
    },
    true);

// Keyed by the id as passed in, so a cloud id and the local id of the same item make two separate
// lists.
const ProviderFamily<std::shared_ptr<ItemMovementsPaged>, QString> itemMovementsProvider(
    QStringLiteral("itemMovementsProvider"),
    [](ProviderRef &ref, const QString &itemId) {
        watchStockScope(ref, kStocks, kLedgerTables);
        return pagedList<ItemMovementsPaged>(
            ref, [&itemId] { return std::make_shared<ItemMovementsPaged>(itemId); });
    },
    true);

const ProviderFamily<std::shared_ptr<CardMovementsPaged>, QString> cardMovementsProvider(
    QStringLiteral("cardMovementsProvider"),
    [](ProviderRef &ref, const QString &cardId) {
        // The rows are movements, so this follows the ledger's tables rather than the table of
        // cards.
        watchStockScope(ref, kStocks, kLedgerTables);
        return pagedList<CardMovementsPaged>(
            ref, [&cardId] { return std::make_shared<CardMovementsPaged>(cardId); });
    },
    true);

// Not a family, as there is nothing to key by: watchers share a single list.
const NotifierProvider<AllMovementsPaged> allMovementsProvider(
    QStringLiteral("allMovementsProvider"),
    [](ProviderRef &ref) {
        watchStockScope(ref, kStocks, kLedgerTables);
        return pagedList<AllMovementsPaged>(ref,
                                            [] { return std::make_shared<AllMovementsPaged>(); });
    },
    true);
