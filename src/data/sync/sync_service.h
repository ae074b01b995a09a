#pragma once

#include "foundation/utils/json.h"
#include "data/sync/checkout_batch_writer.h"
#include "data/sync/collection_pusher.h"
#include "data/sync/direct_writer.h"
#include "data/sync/mirror_engine.h"
#include "data/sync/outbox_pusher.h"
#include "data/sync/sync_job_queue.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_write_operation.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DatabaseContext;
class DirectusClient;
class LoyaltyJournal;
class PendingSyncWrites;
class SyncStore;

// The sync engine of one signed-in tenant user. The jobs that write to the cloud (direct
// writes, checkout batches, outbox drains, collection pushes, the loyalty recovery) share one
// queue and run strictly one after another, so that two of them never interleave. Mirrors of
// cloud collections into the local database run on a chain of their own (MirrorEngine) and may
// run beside a write job.
//
// Thread-safe; the write jobs block their caller (a worker thread), the mirrors answer futures.
// It owns nothing it was given: the client and both databases belong to their providers.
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

    // The mirror activity is the container's, shared with the readers of the local tables.
    SyncService(SyncStore &store, DirectusClient &client, DatabaseContext &mainDb,
                SyncSources sources, Account account, DeadEntryCallback onDead = {},
                std::chrono::milliseconds checkoutTimeLimit = CheckoutBatchWriter::defaultTimeLimit,
                std::shared_ptr<MirrorActivity> mirrorActivity = {});
    SyncService(const SyncService &) = delete;
    SyncService &operator=(const SyncService &) = delete;

    [[nodiscard]] const QString &tenantId() const { return m_account.tenantId; }
    [[nodiscard]] const QString &actorId() const { return m_account.actorId; }
    [[nodiscard]] const SyncSources &sources() const { return m_sources; }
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

    // Where local changes keep their writes until queued: every push first queues those
    // missing from the outbox, and the full re-sync counts them as unsent. Set before use.
    void setPendingWrites(PendingSyncWrites *pending);
    // Queues the writes stored but missing from the outbox, and forgets those the cloud has.
    void repairUnqueuedWrites();
    // Forgets the writes kept for these collections, whose outbox entries a refill of the
    // collections (the cloud migration) takes the place of.
    void forgetKeptWrites(const QStringList &collections);

    // The outbox push: its drain is a job of this queue and sends through the single write.
    [[nodiscard]] OutboxPusher &outboxPusher() { return m_pusher; }

    // The queued creates of one collection in pages, as a job; progress is called once per
    // entry completed (on the job's thread).
    [[nodiscard]] CollectionPushResult pushCollection(const QString &collection,
                                                      const CollectionPusher::Progress &progress);
    // Tells the mirrors that the cloud holds nothing newer than this device: every source's
    // watermark becomes now minus two minutes.
    void markSyncedWithoutPull();

    // Mirrors of cloud collections into the local database (see MirrorEngine). Each future
    // completes when its mirror has run and fails with the mirror's error.
    [[nodiscard]] QFuture<void> mirrorAfterRead(const QString &collection);
    [[nodiscard]] QFuture<void> mirrorCollectionsAfterRead(const QStringList &collections);
    [[nodiscard]] QFuture<void> mirrorCollectionsForCheckout(const QStringList &collections);
    // Copies one held order (local or cloud id) with everything it points at, ahead of the
    // ordinary mirrors; a second call for the same id shares the first.
    [[nodiscard]] QFuture<void> mirrorSavedOrder(const QString &orderId);
    // Incremental pull of every collection, outside the mirror chain; blocks.
    void pull();
    // Replaces the local business data with the cloud's; blocks. Refuses, deleting nothing,
    // while a loyalty checkout is unsettled or writes wait in the outbox (or to be queued).
    void fullMirrorResync();
    [[nodiscard]] MirrorEngine &mirrors() { return m_mirrors; }

    // The loyalty checkout journal of this user; none without an actor.
    [[nodiscard]] std::shared_ptr<LoyaltyJournal> loyaltyJournal();
    // As a job of the write queue: sends what the journal still owes the server, then writes
    // the server's receipt of every settled request not yet reflected locally. Throws the first
    // failure; later requests wait for the next run.
    void recoverLoyalty();
    // Stores the branch's current products and items as the server prices a loyalty sale.
    // Not queued.
    void prepareLoyaltyCheckout(const QString &branch);

private:
    // Each sale of this device takes the number the cloud gave it (another order holding that
    // number steps aside), and the number is no longer owed. Inside a job; a failure leaves the
    // rest owed.
    void takeOwedNumbers();
    void recoverLoyaltyBody();
    // Writes the rows of a loyalty answer ({collection: [cloud rows]}) through the mirror
    // sources, parents first; keys that name no source or hold no list are ignored.
    void applyLoyaltyRows(const Json &data);

    SyncStore &m_store;
    PendingSyncWrites *m_pending = nullptr;
    DirectusClient &m_client;
    DatabaseContext &m_mainDb;
    SyncSources m_sources;
    DeadEntryCallback m_onDead;
    Account m_account;
    ForeignKeyTable m_foreignKeys;
    SyncJobQueue m_queue;
    // Set while a job sends writes taken from the outbox; read and written inside jobs only,
    // which the queue runs one at a time.
    bool m_sendingQueued = false;
    CheckoutBatchWriter m_checkout;
    DirectWriter m_writer;
    OutboxPusher m_pusher;
    CollectionPusher m_collectionPusher;
    // Work started by a mirror and not awaited (the loyalty recovery); before the mirrors, so
    // it outlives what they start.
    QThreadPool m_background;
    MirrorEngine m_mirrors;
};
