#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "application/sync/sync_status.h"
#include "data/sync/sync_store.h"

#include <QList>
#include <QString>

#include <optional>

// The pending entries grouped by collection and operation, with the creation time of the
// oldest one.
struct PendingSyncBreakdown
{
    std::optional<qint64> oldestAt;
    QList<SyncBreakdownLine> rows;

    bool operator==(const PendingSyncBreakdown &) const = default;
};

// What the screens show of the outbox. Each is read again when a change signal that concerns it
// moves, lives while watched, and gives the empty answer at once outside pro. The store reads
// run on a worker; a failed read is the notifier's error.
extern const NotifierProvider<FutureNotifier<int>> pendingSyncCountProvider;
extern const NotifierProvider<FutureNotifier<int>> deadSyncCountProvider;
// Follows pushes and discards only, not local writes.
extern const NotifierProvider<FutureNotifier<QList<SyncOutboxData>>> deadSyncEntriesProvider;
extern const NotifierProvider<FutureNotifier<PendingSyncBreakdown>> pendingSyncBreakdownProvider;
// The newest damaged sync database kept beside the one made in its place; none in lite or when
// there is none. Read again when the outbox changes, as the refill of a new one does.
extern const NotifierProvider<FutureNotifier<std::optional<SyncDatabaseFile::SetAside>>>
    syncFileSetAsideProvider;
// What the sync status page says of it, in one line.
[[nodiscard]] QString syncFileSetAsideText(const SyncDatabaseFile::SetAside &setAside);
// Whether this device has no live updates because the server refuses its realtime socket (the
// self-order inbox's): every socket the account may hold is in use by its other devices. False
// without a connection, and once one holds.
extern const NotifierProvider<ValueNotifier<bool>> socketsFullProvider;
// The top-bar summary; none in lite and when everything is in the cloud while the realtime
// socket holds. Never fails: a count that is loading for the first time or failed counts as 0.
extern const Provider<std::optional<SyncSummary>> syncStatusProvider;
