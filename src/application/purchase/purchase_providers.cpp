/*
 * Wires up the purchase repository, the list filter and the three purchase reads: paged list,
 * summary and detail. Each read first registers what it follows through watchPurchaseScope, then
 * collects the cloud reader, the online flag and the local repository, and captures them by value
 * for the loading code. There cloudFirst decides between PurchaseCloudRepository and the local
 * repository, which answer the same question in both branches. A change in something watched makes
 * the read start over with fresh captures.
 */
#include "application/purchase/purchase_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/purchase_dao.h"
#include "application/purchase/data/purchase_cloud_repository.h"

namespace {

// Every purchase read follows the purchase tables (and the payment and stock rows a void
// reverses), the cloud read API with its operational branch, and the online flag. The local
// table has no branch: locally the purchases of every branch on the device show.
void watchPurchaseScope(ProviderRef &ref)
{
    (void)ref.watch(syncRevisionProvider);
    followsCollections(ref, {QString(Collection::Purchase)});
    (void)ref.watch(operationalBranchProvider);
    (void)ref.watch(cloudReadApiProvider);
    (void)ref.watch(isOnlineProvider);
    // A purchase read that starts to use another table needs that table in this list, or a write
    // to it will not refresh the page.
    readsTables(ref, {Tables::Purchase, Tables::PurchaseItems, Tables::AccountStatements,
                      Tables::Stocks, Tables::Items, Tables::Products, Tables::MeasurementUnits});
}

} // namespace

const Provider<std::shared_ptr<PurchaseRepository>>
    purchaseRepositoryProvider(QStringLiteral("purchaseRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<PurchaseDao> dao = ref.watch(purchaseDaoProvider);
        // The repository is built from the bare dao reference, so the deleter carries the shared
        // pointer: the dao stays alive until the repository has been deleted.
        return std::shared_ptr<PurchaseRepository>(
            new PurchaseRepository(*dao, ref.watch(syncRecorderProvider)),
            [dao](PurchaseRepository *repository) { delete repository; });
    });

const NotifierProvider<ValueNotifier<PurchaseFilter>> purchaseFilterProvider(
    QStringLiteral("purchaseFilterProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<PurchaseFilter>>(); }, true);

const ProviderFamily<std::shared_ptr<PurchasesPaged>, PurchaseFilter> purchasesProvider(
    QStringLiteral("purchasesProvider"),
    [](ProviderRef &ref, const PurchaseFilter &filter) {
        watchPurchaseScope(ref);
        // Watched here for its value; watchPurchaseScope watches the same provider but drops the
        // result.
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const std::shared_ptr<PurchaseRepository> repository =
            ref.watch(purchaseRepositoryProvider);
        // The loader is called for each page with its offset, after this builder has returned,
        // which is why it captures by value.
        return buildLoadedPagedNotifier<PurchasesPaged>(
            ref, filter, [reader, online, repository](const PurchaseFilter &arg, int offset) {
                // The two inner lambdas may capture by reference because they are used only while
                // this call runs, when arg and offset are still alive.
                return cloudFirst(
                    reader.get(),
                    [&](CloudReadApi &api) {
                        // The cloud repository is a thin temporary over the api that cloudFirst
                        // passes in, made anew for each page.
                        return PurchaseCloudRepository(api).list(arg, offset);
                    },
                    [&] { return repository->list(arg, offset); }, online);
            });
    },
    true);

const ProviderFamily<std::shared_ptr<FutureNotifier<PurchaseListSummary>>, PurchaseFilter>
    purchasesSummaryProvider(
        QStringLiteral("purchasesSummaryProvider"),
        [](ProviderRef &ref, const PurchaseFilter &filter) {
            watchPurchaseScope(ref);
            const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
            const bool online = ref.watch(isOnlineProvider);
            const std::shared_ptr<PurchaseRepository> repository =
                ref.watch(purchaseRepositoryProvider);
            // The filter is copied into the job, since the reference belongs to the builder and
            // the worker may run later.
            return readOnWorker<PurchaseListSummary>(ref, [reader, online, repository, filter] {
                // Same filter and same choice of source as the list, so the totals describe the
                // rows shown beneath the same filter.
                return cloudFirst(
                    reader.get(),
                    [&](CloudReadApi &api) { return PurchaseCloudRepository(api).summary(filter); },
                    [&] { return repository->summary(filter); }, online);
            });
        },
        true);

const ProviderFamily<std::shared_ptr<FutureNotifier<PurchaseDetail>>, QString>
    purchaseDetailProvider(
        QStringLiteral("purchaseDetailProvider"),
        [](ProviderRef &ref, const QString &id) {
            watchPurchaseScope(ref);
            // Only the detail shows the single lines, so only it follows the collection of
            // purchase items as well.
            followsCollections(ref, {QString(Collection::PurchaseItems)});
            const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
            const bool online = ref.watch(isOnlineProvider);
            const std::shared_ptr<PurchaseRepository> repository =
                ref.watch(purchaseRepositoryProvider);
            return readOnWorker<PurchaseDetail>(ref, [reader, online, repository, id] {
                return cloudFirst(
                    reader.get(),
                    [&](CloudReadApi &api) {
                        // Purchase and lines come from the same source within one branch. The
                        // detail is returned after both reads, so a throw from the second never
                        // passes on a purchase without its lines.
                        const PurchaseCloudRepository cloud(api);
                        PurchaseDetail detail;
                        detail.purchase = cloud.getPurchase(id);
                        detail.lines = cloud.lines(id);
                        return detail;
                    },
                    [&] {
                        PurchaseDetail detail;
                        // The local read returns an optional: a purchase the device does not hold
                        // gives a detail without a purchase, not an exception.
                        detail.purchase = repository->getPurchase(id);
                        detail.lines = repository->lines(id);
                        return detail;
                    },
                    online);
            });
        },
        true);
