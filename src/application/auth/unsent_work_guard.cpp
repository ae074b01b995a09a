#include "application/auth/unsent_work_guard.h"

#include "application/pro/cloud_migration_providers.h"
#include "application/core/database/local_reset_providers.h"
#include "application/core/providers/provider_container.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "data/sync/local_reset_service.h"
#include "data/sync/outbox_pusher.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"

#include <memory>
#include <stdexcept>

namespace {

// Every write not in the cloud yet: waiting, refused, or stored here and still to be queued.
int unsentChanges(const SyncStore &store, const PendingSyncWrites &kept)
{
    const int unqueued = int(kept.unqueued().size());
    return unqueued + store.pendingCount() + store.deadCount();
}

} // namespace

QString unsentWorkText(const UnsentWork &work)
{
    QStringList parts;
    if (work.changes > 0)
        parts << QStringLiteral("%1 perubahan yang belum terkirim ke cloud").arg(work.changes);
    if (work.records > 0)
        parts << QStringLiteral("%1 catatan toko").arg(work.records);
    return parts.join(QStringLiteral(" dan "));
}

UnsentWorkGuard::UnsentWorkGuard(ProviderContainer &container)
    : m_container(container)
{}

QFuture<UnsentWork> UnsentWorkGuard::beforeSignOut() const
{
    const std::shared_ptr<SyncStore> store = m_container.read(syncStoreProvider);
    const std::shared_ptr<PendingSyncWrites> kept = m_container.read(pendingSyncWritesProvider);
    return runAsync([store, kept] { return UnsentWork{unsentChanges(*store, *kept), 0}; });
}

QFuture<UnsentWork> UnsentWorkGuard::beforeDemoStart() const
{
    const std::shared_ptr<SyncStore> store = m_container.read(syncStoreProvider);
    const std::shared_ptr<PendingSyncWrites> kept = m_container.read(pendingSyncWritesProvider);
    // Demo data is the demo's own: replacing it loses nothing.
    const std::shared_ptr<LocalResetService> reset =
        m_container.read(demoModeProvider) ? nullptr : m_container.read(localResetServiceProvider);
    return runAsync([store, kept, reset] {
        return UnsentWork{unsentChanges(*store, *kept), reset ? reset->shopRecordCount() : 0};
    });
}

bool UnsentWorkGuard::canSendNow() const
{
    return whySendingWaits().isEmpty();
}

QString UnsentWorkGuard::whySendingWaits() const
{
    if (!m_container.read(syncServiceProvider))
        return QStringLiteral("Perubahan itu hanya dapat dikirim dari sesi Pro yang aktif.");
    // The cloud holds none of the records the queue refers to until the migration: the sync
    // status page refuses to push then, and so does this.
    if (m_container.read(awaitingCloudMigrationProvider))
        return QStringLiteral("Data toko ini belum dipindahkan ke cloud: perubahan itu baru "
                              "dapat dikirim setelah migrasi ke cloud selesai.");
    return {};
}

QFuture<UnsentWork> UnsentWorkGuard::sendNow() const
{
    const std::shared_ptr<SyncService> service = m_container.read(syncServiceProvider);
    if (!service)
        throw std::logic_error("no sync service to send with");
    // The service stays alive until the push it runs has ended.
    return service->outboxPusher().pushNow().then([service](const PushCounts &left) {
        return UnsentWork{left.dead + left.pending, 0};
    });
}
