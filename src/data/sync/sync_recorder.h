#pragma once

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

    // service: none when no user with a tenant is signed in.
    SyncRecorder(SyncStore &store, std::optional<QString> branch, Signals signalsOut,
                 SyncService *service, bool cloudDirect, bool online);
    virtual ~SyncRecorder() = default;
    SyncRecorder(const SyncRecorder &) = delete;
    SyncRecorder &operator=(const SyncRecorder &) = delete;

    // The operational branch new records are booked to; none when there is none.
    [[nodiscard]] const std::optional<QString> &branch() const { return m_branch; }
    // Whether the device was online when the recorder was built.
    [[nodiscard]] bool isOnline() const { return m_online; }

    // Sends or queues one write; a write without a branch takes the recorder's. Throws
    // DirectWriteConflict, and an outbox insert's error; never a network or server failure.
    virtual void enqueue(const QString &collection, const QString &localPk, const QString &op,
                         const std::optional<QString> &branch = std::nullopt,
                         const Json &payload = Json::object());
    // Several writes of one local change: each is sent as enqueue would send it, and those left
    // for the outbox are queued together in one transaction. Throws as enqueue does.
    virtual void enqueueAll(const QList<SyncWriteOperation> &operations);
    // Sends the writes of one sale together, or queues them all in one transaction. Answers the
    // order number the cloud gave when sent at once. Only an outbox error reaches the caller.
    virtual std::optional<QString>
    enqueueCheckoutBatch(const QString &checkoutId, const QList<SyncWriteOperation> &operations);

    [[nodiscard]] virtual std::optional<QString> localIdFor(const QString &collection,
                                                            const QString &cloudId) const;
    [[nodiscard]] virtual std::optional<QString> cloudIdFor(const QString &collection,
                                                            const QString &localId) const;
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
    void queue(const SyncWriteOperation &operation,
               const std::optional<QString> &checkoutId = std::nullopt);
    void collectionChanged(const QString &collection) const;

    SyncStore &m_store;
    std::optional<QString> m_branch;
    Signals m_signals;
    SyncService *m_service;
    bool m_cloudDirect;
    bool m_online;
};
