#include "data/sync/sync_service.h"

#include "core/utils/app_constants.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/held_order_mirror.h"
#include "data/sync/remote/remote_collection_source.h"
#include "data/sync/sync_store.h"

SyncService::SyncService(SyncStore &store, DirectusClient &client, DatabaseContext &mainDb,
                         SyncSources sources, Account account, DeadEntryCallback onDead,
                         std::chrono::milliseconds checkoutTimeLimit)
    : m_store(store)
    , m_client(client)
    , m_mainDb(mainDb)
    , m_sources(std::move(sources))
    , m_onDead(std::move(onDead))
    , m_account(std::move(account))
    , m_foreignKeys(foreignKeyTableOf(m_sources))
    , m_checkout(client, store, checkoutTimeLimit)
    , m_writer(client, store, mainDb, m_account.tenantId, m_foreignKeys,
               [this](const QString &orderId, const Json &payload, const QString &branch) {
                   // Already inside a job: the queued entry point would wait for itself.
                   return m_checkout.write(orderId,
                                           {{QString(Collection::Orders), QStringLiteral("create"),
                                             orderId, payload, branch}});
               })
    , m_pusher(
          store,
          [this](const QString &collection, const QString &localPk, const QString &op,
                 const Json &payload) {
              return m_writer.writeOne(collection, localPk, op, payload);
          },
          m_onDead, [this](const std::function<void()> &job) { m_queue.run(job); },
          [this] { recoverLoyaltyBody(); })
    , m_collectionPusher(client, store, m_writer, m_pusher, m_account.tenantId)
    , m_mirrors(m_sources, mainDb, store, m_account.tenantId,
                {!m_account.actorId.isEmpty(),
                 [this] { m_background.start([this] { recoverLoyalty(); }); }})
{
    m_background.setMaxThreadCount(1);
}

bool SyncService::writeDirect(const std::optional<QString> &branch, const QString &collection,
                              const QString &localPk, const QString &op, const Json &payload)
{
    return runJob([&] {
        return m_writer.writeOne(collection, localPk, op,
                                 DirectWriter::withBranch(collection, payload, branch));
    });
}

bool SyncService::writeOne(const QString &collection, const QString &localPk, const QString &op,
                           const Json &payload)
{
    return m_writer.writeOne(collection, localPk, op, payload);
}

std::optional<QString> SyncService::writeCheckoutBatch(const QString &checkoutId,
                                                       const QList<SyncWriteOperation> &operations)
{
    return runJob([&] { return m_checkout.write(checkoutId, operations); });
}

std::optional<QString>
SyncService::writeCheckoutBatchUnlocked(const QString &checkoutId,
                                        const QList<SyncWriteOperation> &operations)
{
    return m_checkout.write(checkoutId, operations);
}

CollectionPushResult SyncService::pushCollection(const QString &collection,
                                                 const CollectionPusher::Progress &progress)
{
    return runJob([&] { return m_collectionPusher.push(collection, progress); });
}

void SyncService::markSyncedWithoutPull()
{
    const QString stamp = MirrorEngine::watermarkStamp();
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources)
        m_store.setWatermark(source->collection(), stamp);
}

QFuture<void> SyncService::mirrorAfterRead(const QString &collection)
{
    return m_mirrors.mirrorCollectionsAfterRead({collection});
}

QFuture<void> SyncService::mirrorCollectionsAfterRead(const QStringList &collections)
{
    return m_mirrors.mirrorCollectionsAfterRead(collections);
}

QFuture<void> SyncService::mirrorCollectionsForCheckout(const QStringList &collections)
{
    return m_mirrors.mirrorCollectionsForCheckout(collections);
}

QFuture<void> SyncService::mirrorSavedOrder(const QString &orderId)
{
    return m_mirrors.queuePriorityMirror(QStringLiteral("saved-order:") + orderId, [this, orderId] {
        if (!m_account.actorId.isEmpty())
            assertLoyaltyMirrorSafe(m_mainDb, m_account.tenantId);
        HeldOrderMirror(m_client, m_mainDb, m_store, m_sources, m_account.tenantId).mirror(orderId);
    });
}

void SyncService::pull()
{
    m_mirrors.pull();
}

void SyncService::fullMirrorResync()
{
    m_mirrors.fullMirrorResync();
}

void SyncService::recoverLoyalty()
{
    runJob([this] { recoverLoyaltyBody(); });
}

void SyncService::recoverLoyaltyBody()
{
    // Nothing to recover until loyalty checkouts are sent; the job keeps its place on the
    // queue so that it never overlaps another write job.
}
