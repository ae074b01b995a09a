/*
 * Runs the migration on a worker and hands the caller a second future that follows it. That future
 * ends only after the subscription record has been invalidated, so whoever continues on it no
 * longer meets the old record.
 */
#include "application/pro/pro_upgrade.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/pro/pro_migration_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "data/sync/sync_service.h"

#include <QPointer>
#include <QPromise>

#include <memory>
#include <utility>

namespace ProUpgrade {

std::optional<QFuture<void>> migrate(ProviderContainer &container,
                                     ProMigrationService::Progress report)
{
    const std::shared_ptr<ProMigrationService> service =
        container.read(proMigrationServiceProvider);
    const std::shared_ptr<SyncService> sync = container.read(syncServiceProvider);
    if (!service || !sync)
        return std::nullopt;
    QFuture<void> run =
        runAsync([service, sync, report = std::move(report)] { service->migrate(report, *sync); });
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    const QPointer<ProviderContainer> owner = &container;
    whenFinished(run, &container, [promise, owner](QFuture<void> finished) {
        try {
            // The run is already over here; the call is made to rethrow its error. A failed run
            // therefore skips the invalidation and passes its exception on to the caller.
            finished.waitForFinished();
            // The record lives in the cloud, which tells nobody it changed.
            if (owner)
                owner->invalidate(subscriptionRecordProvider);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return done;
}

} // namespace ProUpgrade
