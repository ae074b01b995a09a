#pragma once

#include "core/providers/provider_container.h"
#include "data/sync/sync_signals.h"

#include <QPointer>
#include <QString>

#include <functional>

#include <memory>

extern const NotifierProvider<DataRevision> dataRevisionProvider;
extern const NotifierProvider<SyncRevision> syncRevisionProvider;
// One counter per cloud collection name, created at first use.
extern const ProviderFamily<std::shared_ptr<CollectionRevision>, QString>
    collectionRevisionProvider;
extern const NotifierProvider<LocalWriteSignal> localWriteSignalProvider;
extern const NotifierProvider<SyncQueueRevision> syncQueueRevisionProvider;

// Runs fn on the container's thread, where the signals live; writers call from workers. Does
// nothing once the container is gone.
void onContainerThread(QPointer<ProviderContainer> container,
                       std::function<void(ProviderContainer &)> fn);
// A bump of dataRevisionProvider that a repository may call from any thread.
[[nodiscard]] std::function<void()> dataRevisionBumper(ProviderRef &ref);
