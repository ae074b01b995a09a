#pragma once

#include "core/providers/provider_container.h"
#include "data/sync/sync_signals.h"

#include <QString>

#include <memory>

extern const NotifierProvider<DataRevision> dataRevisionProvider;
extern const NotifierProvider<SyncRevision> syncRevisionProvider;
// One counter per cloud collection name, created at first use.
extern const ProviderFamily<std::shared_ptr<CollectionRevision>, QString>
    collectionRevisionProvider;
extern const NotifierProvider<LocalWriteSignal> localWriteSignalProvider;
extern const NotifierProvider<SyncQueueRevision> syncQueueRevisionProvider;
