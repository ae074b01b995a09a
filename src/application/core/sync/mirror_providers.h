#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_tables.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

class AttachmentStorage;

// The photo folder of orders: "attachments" under the documents folder.
extern const Provider<std::shared_ptr<AttachmentStorage>> attachmentStorageProvider;
// The mirror sources in mirror order over the cloud client; a cashier's sources request no
// costs. Rebuilt when the client, the role or the branch price store changes.
extern const Provider<std::shared_ptr<const SyncSources>> syncSourcesProvider;

// Whether local stock balances can be trusted: true at once off the cloud or without a sync
// engine, or once the ledger has been mirrored; otherwise it mirrors "Stocks" (with what the
// ledger refers to) and answers whether that worked, trying again after
// stockMirrorRetryDelayProvider while it fails and something watches it.
extern const NotifierProvider<FutureNotifier<bool>> stockMirrorReadyProvider;
extern const Provider<std::chrono::milliseconds> stockMirrorRetryDelayProvider;
