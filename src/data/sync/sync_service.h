#pragma once

#include "core/utils/json.h"
#include "data/sync/checkout_batch_writer.h"
#include "data/sync/direct_writer.h"
#include "data/sync/outbox_pusher.h"
#include "data/sync/sync_job_queue.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class DatabaseContext;
class DirectusClient;
class SyncStore;

// The sync engine of one signed-in tenant user. The jobs that write to the cloud (direct
// writes, checkout batches, outbox drains, collection pushes, the loyalty recovery) share one
// queue and run strictly one after another, so that two of them never interleave.
//
// Blocking and thread-safe; callers are worker threads. It owns nothing it was given: the
// client and both databases belong to their providers.
class SyncService final
{
public:
    // Called when an outbox entry is given up, with its failure text.
    using DeadEntryCallback = OutboxPusher::DeadEntryCallback;

    struct Account
    {
        QString tenantId; // the cloud's "subscription"
        QString actorId;  // the signed-in user
    };

    SyncService(
        SyncStore &store, DirectusClient &client, DatabaseContext &mainDb,
        QList<SyncSourceInfo> sources, Account account, DeadEntryCallback onDead = {},
        std::chrono::milliseconds checkoutTimeLimit = CheckoutBatchWriter::defaultTimeLimit);
    SyncService(const SyncService &) = delete;
    SyncService &operator=(const SyncService &) = delete;

    [[nodiscard]] const QString &tenantId() const { return m_account.tenantId; }
    [[nodiscard]] const QString &actorId() const { return m_account.actorId; }
    [[nodiscard]] const QList<SyncSourceInfo> &sources() const { return m_sources; }
    [[nodiscard]] const ForeignKeyTable &foreignKeys() const { return m_foreignKeys; }

    // Runs job as one job of the write-job queue and answers its result; its exception goes to
    // this caller alone. A job must use the unqueued steps below, never a queued entry point.
    template<typename Job>
    auto runJob(Job &&job)
    {
        return m_queue.run(std::forward<Job>(job));
    }

    // One local write as a job: true when the cloud holds it or nothing was left to do, false
    // when it cannot be sent yet. Failed calls throw.
    [[nodiscard]] bool writeDirect(const std::optional<QString> &branch, const QString &collection,
                                   const QString &localPk, const QString &op, const Json &payload);
    // The same single write, unqueued, for use inside a job.
    [[nodiscard]] bool writeOne(const QString &collection, const QString &localPk,
                                const QString &op, const Json &payload);

    // Every write of one sale as a job; the order number the cloud gave it, or none.
    [[nodiscard]] std::optional<QString>
    writeCheckoutBatch(const QString &checkoutId, const QList<SyncWriteOperation> &operations);
    // The same call, unqueued, for use inside a job.
    [[nodiscard]] std::optional<QString>
    writeCheckoutBatchUnlocked(const QString &checkoutId,
                               const QList<SyncWriteOperation> &operations);

    // The outbox push: its drain is a job of this queue and sends through the single write.
    [[nodiscard]] OutboxPusher &outboxPusher() { return m_pusher; }

private:
    SyncStore &m_store;
    DirectusClient &m_client;
    DatabaseContext &m_mainDb;
    QList<SyncSourceInfo> m_sources;
    DeadEntryCallback m_onDead;
    Account m_account;
    ForeignKeyTable m_foreignKeys;
    SyncJobQueue m_queue;
    CheckoutBatchWriter m_checkout;
    DirectWriter m_writer;
    OutboxPusher m_pusher;
};
