/*
 * Wires the supplier repository, the search text and the supplier list together. The list depends
 * on everything it watches: a new search text, a change of connection, a sync revision or a change
 * in the suppliers table builds it again. Each build takes its inputs first and then reads on a
 * worker, through cloudFirst, which is given both a cloud and a local way to answer.
 */
#include "application/suppliers/supplier_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/supplier_dao.h"
#include "application/suppliers/data/supplier_cloud_repository.h"
#include "application/suppliers/data/supplier_repository.h"

const Provider<std::shared_ptr<SupplierRepository>>
    supplierRepositoryProvider(QStringLiteral("supplierRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<SupplierDao> dao = ref.watch(supplierDaoProvider);
        // The repository holds the DAO by plain reference, so the deleter captures the shared
        // pointer to it: the DAO cannot go before the repository, however long a worker keeps the
        // latter.
        return std::shared_ptr<SupplierRepository>(
            new SupplierRepository(*dao, ref.watch(syncRecorderProvider)),
            [dao](SupplierRepository *repository) { delete repository; });
    });

const NotifierProvider<ValueNotifier<QString>> supplierSearchProvider(
    QStringLiteral("supplierSearchProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<QString>>(); }, true);

const NotifierProvider<FutureNotifier<QList<Supplier>>> suppliersListProvider(
    QStringLiteral("suppliersListProvider"),
    [](ProviderRef &ref) {
        (void)ref.watch(syncRevisionProvider);
        followsCollections(ref, {QString(Collection::Suppliers)});
        readsTables(ref, {Tables::Suppliers});
        const QString text = ref.watch(supplierSearchProvider)->state().trimmed();
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<SupplierRepository> repository =
            ref.watch(supplierRepositoryProvider);
        // Everything is captured by value because the worker may still run after this build has
        // been replaced; ref is not used there.
        return readOnWorker<QList<Supplier>>(ref, [reader, online, repository, text] {
            // A blank text goes to the cloud search as it is, while the local side switches to
            // getAll.
            return cloudFirst(
                reader.get(),
                [&](CloudReadApi &api) { return SupplierCloudRepository(api).search(text); },
                [&] { return text.isEmpty() ? repository->getAll() : repository->search(text); },
                online);
        });
    },
    true);
