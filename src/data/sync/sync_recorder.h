#pragma once

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PendingSyncWrites;
class SyncService;
class SyncStore;

// The cloud refused a write because a dining table is already held by another order.
class DirectWriteConflict final : public AppException
{
public:
    explicit DirectWriteConflict(QString collection);

    [[nodiscard]] const QString &collection() const { return m_collection; }

private:
    QString m_collection;
};

// The one door through which a feature hands a local write, already committed locally, to the
// sync engine. With the cloud written directly and the device online the write is sent at once
// (and the collection's change signal moves); otherwise, or when that send fails, it waits in
// the outbox (and the local-write signal moves). Only a refused dining-table claim on Orders
// comes back to the caller, as DirectWriteConflict.
//
// A local change keeps its writes beside it until the cloud has them (storeWith, stage; see
// PendingSyncWrites): handed over afterwards by enqueueAll or enqueueCheckoutBatch, they are
// never lost to a crash, a failed queue write or a lost sync database, nor queued twice. A shop
// not moved to the cloud yet keeps no such copy of the collections the migration moves: the
// migration sends their rows from the local tables and replaces their queued writes, so the
// outbox entry is the one copy there.
//
// A stock row's create gets the key it goes out with here, once (see SyncKeys): a sale's rows
// the sale's keys, others a fresh one, a row that went out before the key it was kept with. The
// key is kept beside the row (StockSyncKeys), in the change's transaction when staged, so that
// the till knows the row as its own when it pulls it back without its pair.
//
// The flags and the branch are those of the moment it was built. Blocking; for worker threads.
// The operations are virtual so that repositories' tests can record what they hand over.
class SyncRecorder
{
public:
    struct Signals
    {
        std::function<void()> localWrite;
        std::function<void(const QString &collection)> collectionChanged;
    };

    // service: none when no user with a tenant is signed in. pending: where changes keep their
    // writes until queued; without it (tests of other parts) nothing is kept.
    SyncRecorder(SyncStore &store, std::optional<QString> branch, Signals signalsOut,
                 SyncService *service, bool cloudDirect, bool online,
                 PendingSyncWrites *pending = nullptr);
    virtual ~SyncRecorder() = default;
    SyncRecorder(const SyncRecorder &) = delete;
    SyncRecorder &operator=(const SyncRecorder &) = delete;

    // The operational branch new records are booked to; none when there is none.
    [[nodiscard]] const std::optional<QString> &branch() const { return m_branch; }
    // Whether the device was online when the recorder was built.
    [[nodiscard]] bool isOnline() const { return m_online; }

    // Runs write, a local change that answers its writes, in one transaction of the main
    // database with the writes kept beside it; answers them for enqueueAll once it has
    // committed. Throws what write throws, with nothing stored.
    [[nodiscard]] QList<SyncWriteOperation>
    storeWith(const std::function<QList<SyncWriteOperation>()> &write);
    // The same inside a transaction of the main database that the caller holds.
    [[nodiscard]] QList<SyncWriteOperation> stage(QList<SyncWriteOperation> operations);
    // The writes of one sale, normalised as enqueueCheckoutBatch sends them, inside the sale's
    // transaction.
    [[nodiscard]] QList<SyncWriteOperation>
    stageCheckoutBatch(const QString &checkoutId, QList<SyncWriteOperation> operations);
    // Inside the transaction that writes the stock rows, for writes sent by another road (the
    // loyalty journal): each stock row's create without a key of its own gets the key it goes
    // out with (the sale's, with a checkout id) and keeps it beside the row.
    [[nodiscard]] QList<SyncWriteOperation> keyStockRows(const std::optional<QString> &checkoutId,
                                                         QList<SyncWriteOperation> operations);

    // Sends or queues one write; a write without a branch takes the recorder's. Throws
    // DirectWriteConflict, and an outbox insert's error; never a network or server failure.
    virtual void enqueue(const QString &collection, const QString &localPk, const QString &op,
                         const std::optional<QString> &branch = std::nullopt,
                         const Json &payload = Json::object());
    // Several writes of one local change: each is sent as enqueue would send it, and those left
    // for the outbox are queued together in one transaction. Throws as enqueue does; after
    // DirectWriteConflict the caller undoes its change, and none of its kept writes is sent.
    virtual void enqueueAll(const QList<SyncWriteOperation> &operations);
    // Sends the writes of one sale together, or queues them all in one transaction. Answers the
    // order number the cloud gave when sent at once. Only an outbox error reaches the caller.
    virtual std::optional<QString>
    enqueueCheckoutBatch(const QString &checkoutId, const QList<SyncWriteOperation> &operations);

    [[nodiscard]] virtual std::optional<QString> localIdFor(const QString &collection,
                                                            const QString &cloudId) const;
    [[nodiscard]] virtual std::optional<QString> cloudIdFor(const QString &collection,
                                                            const QString &localId) const;
    // The paired cloud id, else fallback, also when the sync database cannot be read: a payload
    // built inside a local change never fails the change.
    [[nodiscard]] QString cloudIdOr(const QString &collection, const QString &localId,
                                    const QString &fallback) const;
    // Whether the row (collection, local id) has a write kept on the device that the cloud may
    // not have yet (queued, being sent, or refused and waiting); false where nothing is kept.
    [[nodiscard]] virtual bool hasUnsentWrite(const QString &collection,
                                              const QString &localPk) const;
    // Pairs a record picked from a cloud list with the local copy made of it.
    virtual void putMapping(const QString &collection, const QString &localId,
                            const QString &cloudId);

    // True for an Orders write refused with 400 or 409 and an error coded "RECORD_NOT_UNIQUE".
    [[nodiscard]] static bool isDiningTableConflict(const QString &collection,
                                                    std::exception_ptr error);

private:
    [[nodiscard]] bool sendsDirectly() const;
    // True when the write reached the cloud; false leaves it for the outbox.
    bool trySendDirect(const SyncWriteOperation &operation);
    [[nodiscard]] std::optional<QString> branchOr(const std::optional<QString> &branch) const;
    // id: the entry's id when the write was not kept beside its change.
    void queue(const SyncWriteOperation &operation, const std::optional<QString> &checkoutId,
               const QString &id);
    // Several writes in one transaction of the sync database; those not kept beside their
    // change get their ids as one run.
    void queueAll(const QList<SyncWriteOperation> &operations,
                  const std::optional<QString> &checkoutId);
    // Keeps the writes a change stores beside it, those a shop not moved to the cloud needs.
    [[nodiscard]] QList<SyncWriteOperation> keep(QList<SyncWriteOperation> operations,
                                                 const std::optional<QString> &checkoutId);
    [[nodiscard]] bool keepsCopyOf(const QString &collection) const;
    // The writes with the recorder's branch where they have none, and their stock rows keyed
    // (rowsAreNew: rows this change wrote, which hold no key yet).
    [[nodiscard]] QList<SyncWriteOperation> normalised(QList<SyncWriteOperation> operations,
                                                       const std::optional<QString> &checkoutId,
                                                       bool rowsAreNew);
    // The staged writes still this recorder's to hand over, once earlier unqueued ones are
    // queued before them.
    [[nodiscard]] QList<SyncWriteOperation>
    beginHandOver(const QList<SyncWriteOperation> &operations);
    void handedOver(const QList<SyncWriteOperation> &queued, const QList<SyncWriteOperation> &sent);
    void handOverFailed(const QList<SyncWriteOperation> &operations);
    void collectionChanged(const QString &collection) const;

    SyncStore &m_store;
    std::optional<QString> m_branch;
    Signals m_signals;
    SyncService *m_service;
    bool m_cloudDirect;
    bool m_online;
    PendingSyncWrites *m_pending;
};
