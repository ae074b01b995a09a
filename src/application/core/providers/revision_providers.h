#pragma once

#include "application/core/providers/provider_container.h"
#include "data/sync/sync_signals.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>

// The five change signals. The commits move the first, the fourth and the fifth: business
// tables of the main database, new outbox entries, any outbox change. The cloud-direct write
// path moves the collections (collectionsChanged); the sync page moves the sync revision.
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
// The cloud-direct write path: the collections a write reached in the cloud without a local
// commit of it. Callable from any thread.
void collectionsChanged(QPointer<ProviderContainer> container, QStringList collections);
