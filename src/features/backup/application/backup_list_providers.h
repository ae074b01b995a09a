#pragma once

#include "core/providers/future_notifier.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"
#include "features/backup/domain/backup_outcome.h"

#include <QList>

// The tenant's cloud backup records, newest first: empty offline or without a tenant; at most
// three in lite, a hundred in pro. Dropped when nothing watches it.
extern const NotifierProvider<FutureNotifier<QList<Json>>> backupListProvider;
// The ZIP files of the local export folder, newest first. Dropped when nothing watches it.
extern const NotifierProvider<FutureNotifier<QList<LocalBackupFile>>> localBackupsProvider;
