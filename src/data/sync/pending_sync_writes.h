#pragma once

#include "data/local/tables/pending_sync_tables.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

class DatabaseContext;
class SyncStore;

// The sync writes of local changes, kept in the main database until the cloud has them. A change
// and its writes are stored in one transaction of the main database (stage); once it has
// committed, the recorder sends the writes or queues them in the outbox under the ids given
// here. A write sent at once forgets its mark; a queued one keeps it until the push finds its
// entry done. So the sync database holds nothing the main database does not: repair() queues
// again, in the order they were stored, the kept writes the outbox lacks, whether a crash or a
// failed queue write came between the two commits or the sync database was lost, or damaged and
// made anew. It runs at start, before each push and before the next write is handed over after
// a failure. Each write keeps its outbox id, the outbox's key, and every queue insert leaves an
// existing entry alone, so a write reaches the outbox once whoever queues it.
//
// Thread-safe; blocking.
class PendingSyncWrites final
{
public:
    PendingSyncWrites(DatabaseContext &mainDb, SyncStore &store);
    PendingSyncWrites(const PendingSyncWrites &) = delete;
    PendingSyncWrites &operator=(const PendingSyncWrites &) = delete;

    [[nodiscard]] DatabaseContext &mainDb() const { return m_mainDb; }

    // Inside the main database's transaction that stores the change: gives each write an
    // outbox id and keeps it, stamped createdAt, with the sale it belongs to. Throws
    // std::logic_error outside a transaction, and what the database throws.
    [[nodiscard]] QList<SyncWriteOperation> stage(QList<SyncWriteOperation> operations,
                                                  const std::optional<QString> &checkoutId,
                                                  qint64 createdAt);

    // Before staged writes are sent or queued: answers those still the caller's to hand over
    // (a repair may have queued some meanwhile). Then one of the four below for each.
    [[nodiscard]] QList<SyncWriteOperation> beginHandOver(const QList<SyncWriteOperation> &ops);
    // In the outbox now; their marks stay until the push has sent them.
    void queued(const QList<SyncWriteOperation> &operations);
    // In the cloud now: their marks go at once.
    void sent(const QList<SyncWriteOperation> &operations);
    // Not queued: their marks stay for the next repair.
    void failed(const QList<SyncWriteOperation> &operations);
    // Their change was undone: they must never be sent.
    void dropped(const QList<SyncWriteOperation> &operations);

    // The outbox entries of these ids reached the cloud: their marks go.
    void confirmed(const QStringList &ids);

    // Whether writes may wait here unqueued: true at start, after a failed hand-over and while
    // the sync database is found damaged, until a repair has run.
    [[nodiscard]] bool needsRepair() const;
    // Sets aside a sync database found damaged, so that a new one is made, and keeps the stock
    // keys a file of an earlier version owes (StockSyncKeys::fillOwed). Then queues the kept
    // writes the outbox does not hold, in the order they were stored, and forgets those the
    // cloud has (their entries done, or sent at once). Answers how many it queued. Throws what
    // the databases throw (what it did so far stands).
    int repair();
    // The kept writes the outbox does not hold yet, in the order they were stored: unsent like
    // the outbox's pending entries.
    [[nodiscard]] QList<PendingSyncWrite> unqueued() const;
    // Whether a write of this row (collection, local id) is kept, not yet known to be in the
    // cloud: the row holds a change the cloud may not have yet.
    [[nodiscard]] bool holdsWriteOf(const QString &collection, const QString &localPk) const;
    // Forgets the kept writes of these outbox ids, for entries taken out of the outbox by hand.
    void forget(const QStringList &ids);
    // Forgets the kept writes of these collections, whose entries a refill of the collections
    // takes the place of.
    void forgetCollections(const QStringList &collections);

private:
    int repairLocked();
    // The ids of the kept writes, in the order they were stored.
    [[nodiscard]] QStringList keptIds() const;
    // Those of ids that are kept, in the order stored; forgets the others as in flight.
    [[nodiscard]] QStringList keptAmong(const QStringList &ids) const;
    // The kept writes of ids (given in the order stored), in that order.
    [[nodiscard]] QList<PendingSyncWrite> keptOf(const QStringList &ids) const;
    void deleteMarks(const QStringList &ids);
    [[nodiscard]] static QStringList idsOf(const QList<SyncWriteOperation> &operations);

    DatabaseContext &m_mainDb;
    SyncStore &m_store;
    // One repair at a time; never held by stage, which runs inside a main-database transaction.
    std::mutex m_repairing;
    // Guards what follows; never held across a database call.
    mutable std::mutex m_mutex;
    bool m_needsRepair = true;
    quint64 m_failures = 0;
    // Writes being handed over by their recorder, which a repair leaves alone.
    QSet<QString> m_handingOver;
    // Writes a repair queued, which their recorder must no longer hand over.
    QSet<QString> m_claimed;
    // Writes sent at once whose marks are still to go.
    QSet<QString> m_settled;
    // Writes staged and not yet known to be queued or sent: after a repair that missed nothing,
    // the only ones that may be kept but not in the outbox.
    mutable QSet<QString> m_inFlight;
};
