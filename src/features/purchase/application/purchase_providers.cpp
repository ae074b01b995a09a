/*
 * Wires the purchase repository and the providers behind the purchase list, its summary and the
 * detail. The three reads watch the sync and collection revisions and the online state, so a
 * change in one of these builds them again. Each hands cloudFirst a cloud loader and a local
 * loader that yield the same type, so the screens need not know the source. The list and the
 * summary also follow purchasesReloadProvider, which the purchase actions raise.
 */
#include "features/purchase/application/purchase_providers.h"

#include "core/providers/cloud_read_providers.h"
#include "core/providers/connectivity_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/future_reads.h"
#include "core/providers/revision_providers.h"
#include "core/providers/sync_service_providers.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/purchase_dao.h"
#include "features/purchase/data/purchase_cloud_repository.h"

namespace {

// The values are dropped on purpose: calling watch is what ties the provider to the two revisions.
// Without it the reads would keep their old rows after a sync or a purchase write.
void watchPurchaseSignals(ProviderRef &ref)
{
    (void)ref.watch(syncRevisionProvider);
    (void)ref.watch(collectionRevisionProvider(QStringLiteral("Purchase")));
}

} // namespace

const Provider<std::shared_ptr<PurchaseRepository>>
    purchaseRepositoryProvider(QStringLiteral("purchaseRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<PurchaseDao> dao = ref.watch(purchaseDaoProvider);
        // The repository is built from the dereferenced DAO, so the custom deleter keeps the DAO's
        // shared pointer. Whoever still holds the repository, such as a running worker task,
        // thereby holds the DAO too.
        return std::shared_ptr<PurchaseRepository>(
            new PurchaseRepository(*dao, ref.watch(syncRecorderProvider), dataRevisionBumper(ref)),
            [dao](PurchaseRepository *repository) { delete repository; });
    });

const NotifierProvider<ValueNotifier<PurchaseFilter>> purchaseFilterProvider(
    QStringLiteral("purchaseFilterProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<PurchaseFilter>>(); }, true);

// A bare counter from 0, whose value has no meaning of its own; raising it by one is the signal.
const NotifierProvider<ValueNotifier<quint64>>
    purchasesReloadProvider(QStringLiteral("purchasesReloadProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<quint64>>(0);
    });

const ProviderFamily<std::shared_ptr<PurchasesPaged>, PurchaseFilter> purchasesProvider(
    QStringLiteral("purchasesProvider"),
    [](ProviderRef &ref, const PurchaseFilter &filter) {
        watchPurchaseSignals(ref);
        (void)ref.watch(purchasesReloadProvider);
        // The flag is copied into the page loader, so pages keep the state seen here until the
        // watch builds a new list.
        const bool online = ref.watch(isOnlineProvider);
        // The reader and the repository are read, not watched as in the summary below: a new one
        // does not by itself throw away the pages already loaded.
        const std::shared_ptr<CloudReadApi> reader = ref.read(cloudReadApiProvider);
        const std::shared_ptr<PurchaseRepository> repository = ref.read(purchaseRepositoryProvider);
        // The loader gets the offset with each call and can run long after this builder, so it
        // captures its sources by value.
        return buildLoadedPagedNotifier<PurchasesPaged>(
            ref, filter, [reader, online, repository](const PurchaseFilter &arg, int offset) {
                return cloudFirst(
                    reader.get(),
                    [&](CloudReadApi &api) {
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
            watchPurchaseSignals(ref);
            (void)ref.watch(purchasesReloadProvider);
            const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
            const bool online = ref.watch(isOnlineProvider);
            const std::shared_ptr<PurchaseRepository> repository =
                ref.watch(purchaseRepositoryProvider);
            // The task runs on a worker, so it takes shared pointers and a copy of the filter; the
            // filter reference may be gone by then.
            return readOnWorker<PurchaseListSummary>(ref, [reader, online, repository, filter] {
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
            // The detail shows lines as well, so it also follows the revision of PurchaseItems
            // below. It does not follow the reload counter; refreshAfterVoid() invalidates it by
            // id.
            watchPurchaseSignals(ref);
            (void)ref.watch(collectionRevisionProvider(QStringLiteral("PurchaseItems")));
            const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
            const bool online = ref.watch(isOnlineProvider);
            const std::shared_ptr<PurchaseRepository> repository =
                ref.watch(purchaseRepositoryProvider);
            return readOnWorker<PurchaseDetail>(ref, [reader, online, repository, id] {
                return cloudFirst(
                    reader.get(),
                    [&](CloudReadApi &api) {
                        // Head and lines are read in one loader, so a detail never joins a cloud
                        // head to local lines. An exception from either read drops the half-filled
                        // detail.
                        const PurchaseCloudRepository cloud(api);
                        PurchaseDetail detail;
                        detail.purchase = cloud.getPurchase(id);
                        detail.lines = cloud.lines(id);
                        return detail;
                    },
                    [&] {
                        PurchaseDetail detail;
                        detail.purchase = repository->getPurchase(id);
                        detail.lines = repository->lines(id);
                        return detail;
                    },
                    online);
            });
        },
        true);
