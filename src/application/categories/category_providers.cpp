/*
 * Provides the category repository and the list of categories read through it. The list is read on
 * a worker, from the cloud first with the local repository as the fallback, and is read again when
 * one of the watched signals, tables or providers changes.
 */
#include "application/categories/category_providers.h"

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
#include "data/local/daos/category_dao.h"
#include "application/categories/data/category_repository.h"

const Provider<std::shared_ptr<CategoryRepository>>
    categoryRepositoryProvider(QStringLiteral("categoryRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<CategoryDao> dao = ref.watch(categoryDaoProvider);
        // The repository is built on a reference to the DAO, so the deleter captures the shared
        // DAO and keeps it alive until the repository has been deleted. A plain make_shared would
        // not tie the two lifetimes together.
        return std::shared_ptr<CategoryRepository>(
            new CategoryRepository(*dao, ref.watch(syncRecorderProvider),
                                   ref.watch(effectiveRoleProvider)),
            [dao](CategoryRepository *repository) { delete repository; });
    });

const NotifierProvider<FutureNotifier<QList<Category>>> categoriesProvider(
    QStringLiteral("categoriesProvider"),
    [](ProviderRef &ref) {
        (void)ref.watch(syncRevisionProvider);
        // Cloud and local changes are followed separately, as the list can come from either side:
        // this line covers the collection, the next one the local table.
        followsCollections(ref, {QString(Collection::Categories)});
        readsTables(ref, {Tables::Categories});
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<CategoryRepository> repository =
            ref.watch(categoryRepositoryProvider);
        // Reader and repository are captured as shared pointers, so both outlive the read even if
        // the provider is rebuilt during it. The online flag is the one seen at build time; a
        // change of it starts a new read.
        return readOnWorker<QList<Category>>(ref, [reader, online, repository] {
            return cloudFirst(
                reader.get(),
                [](CloudReadApi &cloud) { return CategoriesCloudRepository(cloud).getAll(); },
                [&] { return repository->getAll(); }, online);
        });
    },
    true);
