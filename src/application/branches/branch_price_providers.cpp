/*
 * Turns the operational branch into a repository for its prices, then into a hash of those prices
 * keyed by item. The hash provider watches the repository provider, so a change of mode, branch,
 * online flag or role gives a new repository and with it a new read. A null repository is the
 * agreed sign that there are no branch prices, and callers have to test for it.
 */
#include "application/branches/branch_price_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/providers/table_watch.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/branches/data/branch_price_repository.h"

#include <optional>

const Provider<std::shared_ptr<BranchPriceRepository>> branchPriceRepositoryProvider(
    QStringLiteral("branchPriceRepositoryProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<BranchPriceRepository> {
        // An empty id counts as no branch, so a repository built here has a non-empty branch id.
        const std::optional<QString> branch = ref.watch(operationalBranchProvider);
        if (ref.watch(appModeProvider) != AppMode::Pro || !branch || branch->isEmpty())
            return nullptr;
        // The online flag and the role are copied in at this point; the repository keeps them
        // until a watched provider causes a new one to be built. StaffRole::Kasir alone gets a
        // repository that leaves out cost.
        return std::make_shared<BranchPriceRepository>(
            ref.watch(branchPriceStoreProvider), ref.watch(syncRecorderProvider),
            ref.watch(cloudReadApiProvider), ref.watch(isOnlineProvider), *branch,
            ref.watch(effectiveRoleProvider) != StaffRole::Kasir);
    });

const NotifierProvider<FutureNotifier<QHash<QString, BranchItemPrice>>> cachedBranchPricesProvider(
    QStringLiteral("cachedBranchPricesProvider"),
    [](ProviderRef &ref) {
        using Prices = QHash<QString, BranchItemPrice>;
        (void)ref.watch(syncRevisionProvider);
        (void)ref.watch(localWriteSignalProvider);
        followsCollections(ref, {QString(Collection::BranchItemPrice)});
        const std::shared_ptr<BranchPriceRepository> repository =
            ref.watch(branchPriceRepositoryProvider);
        // The notifier starts out holding data, so without a repository a watcher sees an empty
        // hash at once instead of a loading state.
        if (!repository)
            return std::make_shared<FutureNotifier<Prices>>(AsyncValue<Prices>::data({}));
        auto notifier = std::make_shared<FutureNotifier<Prices>>();
        // The lambda holds its own share of the repository, which keeps it alive for this load
        // even if the provider is rebuilt meanwhile.
        notifier->load([repository] {
            Prices prices;
            // Rows marked deleted are skipped, so a missing key means the item has no branch
            // price. Were two live rows to name one item, the later would replace the earlier.
            for (const BranchItemPrice &price : repository->cachedAll()) {
                if (!price.isDeleted)
                    prices.insert(price.item, price);
            }
            return prices;
        });
        return notifier;
    },
    true);
