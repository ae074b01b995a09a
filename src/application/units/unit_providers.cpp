/*
 * Provides the unit repository and the list of units read through it. The list provider registers
 * what should trigger a new read, then fetches the units on a worker.
 */
#include "application/units/unit_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "data/local/daos/unit_dao.h"
#include "application/units/data/unit_repository.h"

const Provider<std::shared_ptr<UnitRepository>>
    unitRepositoryProvider(QStringLiteral("unitRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<UnitDao> dao = ref.watch(unitDaoProvider);
        // The repository holds the DAO only by reference. The deleter's copy of the shared pointer
        // keeps the DAO alive for as long as anyone holds the repository.
        return std::shared_ptr<UnitRepository>(
            new UnitRepository(*dao, ref.watch(syncRecorderProvider)),
            [dao](UnitRepository *repository) { delete repository; });
    });

const NotifierProvider<FutureNotifier<QList<MeasurementUnit>>> unitsProvider(
    QStringLiteral("unitsProvider"),
    [](ProviderRef &ref) {
        (void)ref.watch(syncRevisionProvider);
        // The return value is only the read itself, so a new source of changes has to be
        // registered here as well.
        followsCollections(ref, {QString(Collection::Units)});
        readsTables(ref, {Tables::MeasurementUnits});
        const std::shared_ptr<UnitRepository> repository = ref.watch(unitRepositoryProvider);
        // The captured repository, and through it the DAO, outlives a read still running on the
        // worker.
        return readOnWorker<QList<MeasurementUnit>>(ref,
                                                    [repository] { return repository->getAll(); });
    },
    true);
