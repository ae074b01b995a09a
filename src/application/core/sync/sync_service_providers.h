#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"

#include <memory>

class MirrorActivity;
class PendingSyncWrites;
class SyncRecorder;
class SyncService;

// What the mirrors are doing, for the readers of the local tables: one for the container's life,
// handed to every sync engine it builds.
extern const Provider<std::shared_ptr<MirrorActivity>> mirrorActivityProvider;

// The sync engine of the signed-in user, in either mode, while that user has a tenant; none
// otherwise. Rebuilt when the user, the tenant, the role, the sync store, the cloud client or
// the main database changes. Loyalty recovery and the mirrors use it.
extern const Provider<std::shared_ptr<SyncService>> loyaltyRecoverySyncProvider;
// The same service for writes, in pro only.
extern const Provider<std::shared_ptr<SyncService>> syncServiceProvider;
// What repositories hand their writes to, in pro only; rebuilt when the store, the operational
// branch, the service, the cloud-direct flag or the online flag changes.
extern const Provider<std::shared_ptr<SyncRecorder>> syncRecorderProvider;
// Where local changes keep their sync writes until the outbox holds them; one per container.
extern const Provider<std::shared_ptr<PendingSyncWrites>> pendingSyncWritesProvider;
// In pro, queues once the writes a crash or a failed queue write left out of the outbox
// (answering how many); nothing in lite. Watched by the shell, so it runs at start.
extern const NotifierProvider<FutureNotifier<int>> unqueuedWritesRepairProvider;
