#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/json_fwd.h"
#include "domain/backup/backup_outcome.h"

#include <QList>

// The tenant's cloud backup records, newest first: empty offline or without a tenant; at most
// three in lite, a hundred in pro. Follows the signed-in tenant, the mode, the online state and the
// business name older backups were named after. Dropped when nothing watches it.
extern const NotifierProvider<FutureNotifier<QList<Json>>> backupListProvider;
// The ZIP files of the local export folder, newest first. Dropped when nothing watches it.
extern const NotifierProvider<FutureNotifier<QList<LocalBackupFile>>> localBackupsProvider;
