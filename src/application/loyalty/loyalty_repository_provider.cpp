/*
 * Supplies the loyalty repository for the current user and translates local customer ids to cloud
 * ids. The repository provider watches the user, client and database, so a change in one of them
 * builds a new repository. The id provider wraps the blocking loyaltyCloudCustomerId in a notifier
 * that loads it in the background.
 */
#include "application/loyalty/loyalty_repository_provider.h"

#include "data/local/cloud_collections.h"
#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "data/sync/sync_store.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "domain/loyalty/loyalty_text.h"
#include "application/common/locale_controller.h"

#include <QLocale>

const Provider<std::shared_ptr<LoyaltyRepository>>
    loyaltyRepositoryProvider(QStringLiteral("loyaltyRepositoryProvider"), [](ProviderRef &ref) {
        // All three are watched before the early return, so the dependencies are the same whether
        // or not a repository results.
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        std::shared_ptr<DirectusClient> client = ref.watch(directusClientProvider);
        std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        // A user without a tenant, or with an empty one, gets null, so callers must test the
        // pointer.
        if (!user || !user->subscription || user->subscription->isEmpty())
            return std::shared_ptr<LoyaltyRepository>();
        return std::make_shared<LoyaltyRepository>(std::move(client), std::move(db),
                                                   *user->subscription);
    });

const ProviderFamily<std::shared_ptr<FutureNotifier<QString>>, QString> loyaltyCustomerIdProvider(
    QStringLiteral("loyaltyCustomerIdProvider"),
    [](ProviderRef &ref, const QString &localId) {
        std::shared_ptr<SyncStore> store = ref.watch(syncStoreProvider);
        auto notifier = std::make_shared<FutureNotifier<QString>>();
        // The task holds its own reference to the store and a copy of the id, so it does not
        // depend on the provider's arguments outliving this call.
        notifier->load([store, localId] { return loyaltyCloudCustomerId(store, localId); });
        return notifier;
    },
    true);

QString loyaltyCloudCustomerId(const std::shared_ptr<SyncStore> &store, const QString &localId)
{
    if (!store)
        return localId;
    // An id without a mapping is returned unchanged, so the caller cannot tell from the result
    // whether one was found.
    return store->cloudIdFor(QString(Collection::Customers), localId).value_or(localId);
}

QString loyaltyText(ProviderContainer &container, const QString &indonesian, const QString &english)
{
    // Read, not watched: the text is in the language of this moment, and a caller must ask again
    // after a language change.
    const std::optional<QString> chosen = container.read(localeControllerProvider)->state();
    return chosen ? loyaltyText(*chosen, indonesian, english)
                  : loyaltyText(QLocale::system(), indonesian, english);
}
