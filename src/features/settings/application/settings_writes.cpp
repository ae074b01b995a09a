/*
 * Writes the pairs one after another inside a single worker task that owns both the list and a
 * share of the repository; a throw from one write leaves the later pairs unwritten.
 */
#include "features/settings/application/settings_writes.h"

#include "core/utils/run_async.h"
#include "features/settings/data/settings_repository.h"

QFuture<void> writeSettingsInOrder(std::shared_ptr<SettingsRepository> settings,
                                   QList<QPair<QString, QString>> writes)
{
    return runAsync([settings = std::move(settings), writes = std::move(writes)] {
        for (const auto &[key, value] : writes)
            settings->set(key, value);
    });
}
