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

// The sync writes of local changes, kept in the main database until the sync database's outbox
// (or the cloud) holds them. A change and its writes are stored in one transaction of the main
// database (stage); once it has committed, the recorder sends or queues the writes under the
// outbox ids given here. A crash, or a failed queue write, between the two commits leaves them
// here, and repair() queues them, in the order they were stored: at start, before each push and
// before the next write is handed over. Each write keeps its outbox id, the outbox's key, and
// every queue insert leaves an existing entry alone, so a write reaches the outbox once whoever
// queues it.
//
// The marks of writes handed over are removed with the next staged change (or by a repair), so
// that a queued write costs no commit of its own. Thread-safe; blocking.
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
    // In the outbox now; their marks go with the next staged change.
    void queued(const QList<SyncWriteOperation> &operations);
    // In the cloud now: their marks go at once.
    void sent(const QList<SyncWriteOperation> &operations);
    // Not queued: their marks stay for the next repair.
    void failed(const QList<SyncWriteOperation> &operations);
    // Their change was undone: they must never be sent.
    void dropped(const QList<SyncWriteOperation> &operations);

    // Whether writes may wait here unqueued: true at start and after a failed hand-over, until
    // a repair has run.
    [[nodiscard]] bool needsRepair() const;
    // Queues the kept writes the outbox does not hold, in the order they were stored, then
    // forgets every kept write that is queued or sent. Answers how many it queued. Throws what
    // the databases throw (what it did so far stands).
    int repair();
    // The kept writes the outbox does not hold yet, in the order they were stored: unsent like
    // the outbox's pending entries.
    [[nodiscard]] QList<PendingSyncWrite> unqueued() const;
    // Forgets the kept writes of these outbox ids, for entries taken out of the outbox by hand.
    void forget(const QStringList &ids);

private:
    int repairLocked();
    [[nodiscard]] QList<PendingSyncWrite> kept() const;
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
    // Writes in the outbox or the cloud whose marks are still to go.
    QSet<QString> m_settled;
};
