#include "data/sync/sync_service.h"

#include "core/utils/app_constants.h"

SyncService::SyncService(SyncStore &store, DirectusClient &client, DatabaseContext &mainDb,
                         QList<SyncSourceInfo> sources, Account account, DeadEntryCallback onDead,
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
          m_onDead, [this](const std::function<void()> &job) { m_queue.run(job); })
{}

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
