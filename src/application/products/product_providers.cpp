/*
 * Holds the product providers and the paged list that can be answered from the cloud or from the
 * local database. When something watched changes, productsListProvider gathers fresh sources,
 * hands them to the notifier and reloads it. setSources() wraps them in a new Build, and each
 * fetchPage() captures the current Build for its worker, so setSources() has to come before the
 * first fetch. The pages of one build share a read session and lookup tables that are filled on
 * first use under a mutex. stockFiguresKnown() decides for both read paths whether balances count.
 */
#include "application/products/product_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/run_async.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_store.h"
#include "application/products/data/product_repository.h"
#include "application/products/data/products_cloud_repository.h"

#include <mutex>
#include <utility>

// The cloud rows and stock index of one build, shared by its pages.
struct ProductsPaged::Build
{
    // Filled in by setSources() before the build is handed out and only read afterwards, which is
    // why workers read it without the lock.
    Sources sources;

    // Summing the whole ledger is the slow part of a page: once per build, not once per page.
    QHash<QString, qint64> stockIndex()
    {
        // Held while the index is computed, so a second page asking at the same time waits for
        // that result instead of summing again.
        const std::lock_guard lock(mutex);
        // Without a store or a stock source an empty index is kept as the answer. Its items then
        // have no entry, which the cloud list treats as available, not as sold out.
        if (!index)
            index = sources.store && sources.stock ? cloudStockIndex(*sources.store, *sources.stock)
                                                   : QHash<QString, qint64>();
        // Returns a copy that stays valid after the lock is released; QHash shares its data, so
        // this costs little.
        return *index;
    }

    // The branch's own prices by local item id, so that a row shows what a sale charges.
    QHash<QString, BranchItemPrice> branchPrices()
    {
        const std::lock_guard lock(mutex);
        if (!prices) {
            // Marks the table as built even when there is no price store or branch, so later calls
            // return the empty table at once.
            prices.emplace();
            if (sources.prices && sources.branchId && !sources.branchId->isEmpty()) {
                for (const BranchItemPrice &price : sources.prices->forBranch(*sources.branchId))
                    prices->insert(price.item, price);
            }
        }
        return *prices;
    }

    // The device's product ids, so that a row meets the cart lines of its product.
    QHash<QString, QString> localIds()
    {
        // Same scheme as the stock index: the first caller builds the table and later pages reuse
        // it.
        const std::lock_guard lock(mutex);
        if (!products)
            products =
                sources.store ? cloudProductLocalIds(*sources.store) : QHash<QString, QString>();
        return *products;
    }

    // Guards the three tables below. It is not recursive, so a method holding it must not call
    // another one that locks it.
    std::mutex mutex;
    // An unset optional means not computed yet, which differs from a table that was computed and
    // came out empty.
    std::optional<QHash<QString, qint64>> index;
    std::optional<QHash<QString, QString>> products;
    std::optional<QHash<QString, BranchItemPrice>> prices;
};

// Outside Pro mode the figures always count as known. In Pro they do so once the stock collection
// has a watermark in the store; a missing store means unknown.
bool stockFiguresKnown(AppMode mode, const SyncStore *store)
{
    if (mode != AppMode::Pro)
        return true;
    return store && store->watermark(QString(Collection::Stocks)).has_value();
}

ProductsPaged::ProductsPaged(ProductFilter filter, QObject *parent)
    : PagedFamilyAsyncNotifier<ProductListItem, ProductFilter>(std::move(filter), parent)
{}

void ProductsPaged::setSources(Sources sources)
{
    // A new object each time, not a change to the old one. A page still running holds the previous
    // build and finishes with sources that belong together.
    auto build = std::make_shared<Build>();
    // The session answers a repeated read from its first answer: the pages share one fetch.
    if (sources.reader)
        sources.reader = sources.reader->readSession();
    build->sources = std::move(sources);
    m_build = std::move(build);
}

QFuture<QList<ProductListItem>> ProductsPaged::fetchPage(int, int offset)
{
    // Always a full page from the offset, whatever the mixin asks.
    return runAsync([build = m_build, filter = arg(), offset] {
        // A reference into the captured build, which the task keeps alive even if the notifier has
        // moved on to another.
        const Sources &sources = build->sources;
        // Asked once, so the cloud and the local path treat stock alike within a page.
        const bool stockKnown = stockFiguresKnown(sources.mode, sources.store.get());
        return cloudFirst(
            sources.reader.get(),
            [&](CloudReadApi &reader) {
                // Left unset while stock is unknown. The cloud list then counts each item as
                // available and shows no balance.
                std::optional<QHash<QString, qint64>> index;
                if (stockKnown)
                    index = build->stockIndex();
                return ProductsCloudRepository(reader, sources.branchId, sources.includeCost,
                                               std::move(index), build->localIds())
                    .list(filter, offset);
            },
            [&] {
                // The local rows need the branch prices handed in by local item id, whereas the
                // cloud repository fetches its own by branch.
                return sources.repository->list(filter, PageSize, offset, stockKnown,
                                                build->branchPrices());
            },
            sources.online);
    });
}

const Provider<std::shared_ptr<ProductRepository>>
    productRepositoryProvider(QStringLiteral("productRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<ProductDao> dao = ref.watch(productDaoProvider);
        // The repository is built on a dereferenced DAO, so the deleter holds a share of it. That
        // keeps the DAO alive until the repository has been deleted.
        return std::shared_ptr<ProductRepository>(
            new ProductRepository(*dao, ref.watch(syncRecorderProvider),
                                  ref.watch(effectiveRoleProvider)),
            [dao](ProductRepository *repository) { delete repository; });
    });

const NotifierProvider<ValueNotifier<QString>> productSearchProvider(
    QStringLiteral("productSearchProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<QString>>(); }, true);

const NotifierProvider<ValueNotifier<std::optional<QString>>> productCategoryFilterProvider(
    QStringLiteral("productCategoryFilterProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<std::optional<QString>>>(); }, true);

const Provider<ProductFilter> productFilterProvider(
    QStringLiteral("productFilterProvider"),
    [](ProviderRef &ref) {
        // Only the search text and the category are set here; the other filter fields keep their
        // defaults. The result can serve as the key of productsListProvider, where each distinct
        // filter has its own list.
        ProductFilter filter;
        filter.search = ref.watch(productSearchProvider)->state();
        filter.categoryId = ref.watch(productCategoryFilterProvider)->state();
        return filter;
    },
    true);

const ProviderFamily<std::shared_ptr<ProductsPaged>, ProductFilter> productsListProvider(
    QStringLiteral("productsListProvider"),
    [](ProviderRef &ref, const ProductFilter &filter) {
        (void)ref.watch(syncRevisionProvider);
        // A branch price set here and still queued moves the local-write signal only.
        (void)ref.watch(localWriteSignalProvider);
        // A row also shows stock, a category name and a branch price, so changes to those
        // collections matter as much as changes to products and items.
        followsCollections(ref, {QString(Collection::Products), QString(Collection::Items),
                                 QString(Collection::Stocks), QString(Collection::Categories),
                                 QString(Collection::BranchItemPrice)});
        readsTables(ref, {Tables::Products, Tables::Items, Tables::Stocks, Tables::Categories});
        ProductsPaged::Sources sources;
        sources.online = ref.watch(isOnlineProvider);
        sources.branchId = ref.watch(operationalBranchProvider);
        sources.reader = ref.watch(cloudReadApiProvider);
        sources.repository = ref.watch(productRepositoryProvider);
        // For the Kasir role the cost is not even requested from the cloud, and the cloud rows
        // carry 0 in its place.
        sources.includeCost = ref.watch(effectiveRoleProvider) != StaffRole::Kasir;
        sources.mode = ref.watch(appModeProvider);
        sources.store = ref.watch(syncStoreProvider);
        sources.stock = ref.watch(stockDaoProvider);
        // In other modes the price store stays null, and branchPrices() then gives an empty table.
        if (sources.mode == AppMode::Pro)
            sources.prices = ref.watch(branchPriceStoreProvider);
        // A rebuild reloads the same notifier, so the rows on show stay until the first page.
        std::shared_ptr<ProductsPaged> notifier;
        if (const auto previous = ref.previous<std::shared_ptr<ProductsPaged>>())
            notifier = *previous;
        if (!notifier)
            notifier = std::make_shared<ProductsPaged>(filter);
        // Has to precede the reload, so that the pages it fetches capture the new build and not
        // the old one.
        notifier->setSources(std::move(sources));
        notifier->reload();
        return notifier;
    },
    true);

const NotifierProvider<FutureNotifier<bool>> stockFilterAvailableProvider(
    QStringLiteral("stockFilterAvailableProvider"), [](ProviderRef &ref) {
        (void)ref.watch(syncRevisionProvider);
        followsCollections(ref, {QString(Collection::Stocks)});
        const AppMode mode = ref.watch(appModeProvider);
        // Here the answer is fixed, so neither the store nor a worker is needed.
        if (mode != AppMode::Pro)
            return answeredNotifier(true);
        const std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        // The watermark is looked up on a worker, which holds its own share of the store for as
        // long as it runs.
        return readOnWorker<bool>(ref,
                                  [mode, store] { return stockFiguresKnown(mode, store.get()); });
    });

const NotifierProvider<FutureNotifier<CategoryCounts>> productCategoryCountsProvider(
    QStringLiteral("productCategoryCountsProvider"),
    [](ProviderRef &ref) {
        (void)ref.watch(syncRevisionProvider);
        followsCollections(ref, {QString(Collection::Products), QString(Collection::Items)});
        readsTables(ref, {Tables::Products, Tables::Items, Tables::Categories});
        // Everything the worker needs is read from ref now and captured by value, so the task does
        // not use ref later.
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<ProductRepository> repository = ref.watch(productRepositoryProvider);
        // Changes only the fields requested from the cloud; the count does not depend on it.
        const bool includeCost = ref.watch(effectiveRoleProvider) != StaffRole::Kasir;
        return readOnWorker<CategoryCounts>(ref, [reader, online, repository, includeCost] {
            // The inner lambdas capture by reference, which works because the finished counts are
            // returned from this call while the captured values still exist.
            return cloudFirst(
                reader.get(),
                [&](CloudReadApi &cloud) {
                    // No branch and no stock index are given, since the count looks at neither
                    // prices nor balances.
                    return ProductsCloudRepository(cloud, std::nullopt, includeCost, std::nullopt)
                        .categoryCounts();
                },
                [&] { return repository->categoryCounts(); }, online);
        });
    },
    true);
