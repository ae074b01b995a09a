#include "application/production/production_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_recorder.h"
#include "application/production/data/production_repository.h"

#include <QPointer>

#include <utility>

namespace {

// A read of the repository after its mirror, whose answer is not looked at: offline or after a
// failed pull the screens show what this device holds. It follows the recipes, the batches and
// the stock they move (in the stock branch), whoever writes them: a run, a void, the mirror.
template<typename T, typename Read>
std::shared_ptr<FutureNotifier<T>> readAfterMirror(ProviderRef &ref, Read read)
{
    (void)ref.watch(syncRevisionProvider);
    (void)ref.watch(stockBranchProvider);
    readsTables(ref, {Tables::ProductionRecipes, Tables::ProductionRecipeItems, Tables::Productions,
                      Tables::ProductionMaterials, Tables::Stocks, Tables::StockBalances,
                      Tables::Items, Tables::Products, Tables::MeasurementUnits});
    const std::shared_ptr<ProductionRepository> repository =
        ref.watch(productionRepositoryProvider);
    const bool online = ref.watch(isOnlineProvider);
    return readOnWorker<T>(ref, [repository, online, read] {
        (void)repository->prepareMirror(online);
        return read(*repository);
    });
}

} // namespace

const Provider<std::shared_ptr<ProductionRepository>> productionRepositoryProvider(
    QStringLiteral("productionRepositoryProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<ProductionRepository> {
        for (const QLatin1StringView name :
             {Collection::Items, Collection::ProductionRecipes, Collection::ProductionRecipeItems,
              Collection::Productions, Collection::ProductionMaterials, Collection::Stocks})
            followsCollections(ref, {QString(name)});
        const std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider);
        const std::shared_ptr<ProductionDao> production = ref.watch(productionDaoProvider);
        const std::shared_ptr<StockDao> stock = ref.watch(stockDaoProvider);
        const std::shared_ptr<SyncRecorder> recorder = ref.watch(syncRecorderProvider);
        // Production data moves the sync state besides the data revision the commit moves.
        auto written = [container = QPointer<ProviderContainer>(&ref.container())] {
            onContainerThread(container,
                              [](ProviderContainer &c) { c.read(syncRevisionProvider)->bump(); });
        };
        // The repository refers to what it was built over: they live as long as it does.
        return std::shared_ptr<ProductionRepository>(
            new ProductionRepository(*production, *stock, recorder,
                                     ProductionRepository::mirrorsOf(service.get()),
                                     std::move(written)),
            [production, stock, service](ProductionRepository *repository) { delete repository; });
    });

const NotifierProvider<FutureNotifier<QList<ProductionCandidate>>> productionCandidatesProvider(
    QStringLiteral("productionCandidatesProvider"),
    [](ProviderRef &ref) {
        return readAfterMirror<QList<ProductionCandidate>>(
            ref, [](ProductionRepository &repository) { return repository.stockCandidates(); });
    },
    true);

const NotifierProvider<FutureNotifier<QList<ProductionListItem>>> productionHistoryProvider(
    QStringLiteral("productionHistoryProvider"),
    [](ProviderRef &ref) {
        return readAfterMirror<QList<ProductionListItem>>(
            ref, [](ProductionRepository &repository) { return repository.list(); });
    },
    true);
