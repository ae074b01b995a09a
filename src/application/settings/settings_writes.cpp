/*
 * Writes settings one after another in a single worker task, which owns the list and shares the
 * repository, so the caller need not keep either.
 */
#include "application/settings/settings_writes.h"

#include "foundation/utils/run_async.h"
#include "application/settings/data/settings_repository.h"

QFuture<void> writeSettingsInOrder(std::shared_ptr<SettingsRepository> settings,
                                   QList<QPair<QString, QString>> writes)
{
    return runAsync([settings = std::move(settings), writes = std::move(writes)] {
        for (const auto &[key, value] : writes)
            settings->set(key, value);
    });
}
