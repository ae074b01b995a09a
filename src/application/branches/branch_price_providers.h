#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/sync/sync_tables.h"

#include <QHash>
#include <QString>

#include <memory>

class BranchPriceRepository;

// The branch prices of the operational branch; none in lite and without an operational branch
// (the all-branches view). Rebuilt with the mode, the branch, the store, the recorder, the cloud
// read API and the online flag.
extern const Provider<std::shared_ptr<BranchPriceRepository>> branchPriceRepositoryProvider;

// The live branch prices of the operational branch by local item id, from the local store only;
// empty without a repository. Recomputed on the sync, local-write and "BranchItemPrice" signals.
extern const NotifierProvider<FutureNotifier<QHash<QString, BranchItemPrice>>>
    cachedBranchPricesProvider;
