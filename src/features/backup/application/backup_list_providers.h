#pragma once

#include "core/providers/future_notifier.h"
#include "core/providers/provider_container.h"
#include "core/utils/json_fwd.h"
#include "data/sync/sync_signals.h"
#include "features/backup/domain/backup_outcome.h"

#include <QList>

// Moves when a backup has been stored in the cloud: the file store has no table here to follow.
class BackupFilesRevision final : public RevisionCounter
{
};
extern const NotifierProvider<BackupFilesRevision> backupFilesRevisionProvider;

// The tenant's cloud backup records, newest first: empty offline or without a tenant; at most
// three in lite, a hundred in pro. Follows the signed-in tenant, the mode, the online state and the
// business name older backups were named after. Dropped when nothing watches it.
extern const NotifierProvider<FutureNotifier<QList<Json>>> backupListProvider;
// The ZIP files of the local export folder, newest first. Dropped when nothing watches it.
extern const NotifierProvider<FutureNotifier<QList<LocalBackupFile>>> localBackupsProvider;
