#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class BranchPriceStore;
class SyncDatabase;
class SyncStore;

// The one sync database of the container ("brindo_sync.db" beside the main database), opened by
// its first statement and closed when the provider is disposed.
extern const Provider<std::shared_ptr<SyncDatabase>> syncDatabaseProvider;
// The store over that database.
extern const Provider<std::shared_ptr<SyncStore>> syncStoreProvider;
// The branch prices over that database.
extern const Provider<std::shared_ptr<BranchPriceStore>> branchPriceStoreProvider;
