#pragma once

#include "foundation/utils/json.h"
#include "data/sync/sync_tables.h"
#include "data/sync/sync_write_operation.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>

class SyncStore;

// What a push-now leaves behind in the outbox.
struct PushCounts
{
    int dead = 0;
    int pending = 0;
    // Entries this push got into the cloud.
    int sent = 0;
    // The push stopped because the cloud could not be reached.
    bool unreachable = false;

    bool operator==(const PushCounts &) const = default;
};

// What one drain did.
struct Drained
{
    int sent = 0;
    // It stopped on a write the cloud could not be reached for.
    bool unreachable = false;
};

// What happened to one entry sent alone.
enum class PushOutcome {
    Done,     // sent and marked done
    Deferred, // cannot be sent yet; left unchanged
    Errored,  // failed; the retry rules were applied
};

// Drains the outbox on demand: due entries oldest first through the single-write step, with the
// retry rules applied to what failed. Blocking; the drain is meant to run as one job of the
// write-job queue, which the caller hands in as a job runner.
class OutboxPusher final
{
public:
    static constexpr qint64 networkRetryDelay = 15;
    static constexpr qint64 deadAfterAttempts = 8;
    // Bytes of the server's answer kept in an entry's failure text.
    static constexpr qsizetype maxStoredBodyBytes = 2048;

    // Sends one write; true when the cloud holds it, false when it cannot be sent yet.
    using WriteOne = std::function<bool(const QString &collection, const QString &localPk,
                                        const QString &op, const Json &payload)>;
    // Called after an entry was marked dead, with its failure text.
    using DeadEntryCallback = std::function<void(const SyncOutboxData &entry, const QString &text)>;
    // Sends the queued writes of one sale as one checkout. Answers the (collection, local pk) of
    // the rows the cloud wrote, or none when a row the sale refers to is not in the cloud yet.
    using WriteCheckout = std::function<std::optional<QSet<QPair<QString, QString>>>(
        const QString &checkoutId, const QList<SyncWriteOperation> &operations)>;
    // Operations the checkout endpoint takes in one request; a larger sale goes row by row.
    static constexpr qsizetype maxCheckoutOperations = 500;
    // Runs a job on the write-job queue and returns once it has run (or rethrows its failure).
    using JobRunner = std::function<void(const std::function<void()> &job)>;

    // A push-now runs on `pool`; the pusher outlives what it started there.
    OutboxPusher(SyncStore &store, WriteOne writeOne, DeadEntryCallback onDead = {},
                 JobRunner runJob = {}, std::function<void()> recoverLoyalty = {},
                 QThreadPool *pool = QThreadPool::globalInstance());

    // From then on the writes a sale queued together go in one request when their first is
    // due; without it every entry goes alone. Set before the first push.
    void setCheckoutWriter(WriteCheckout writeCheckout);

    // Run before every drain (its failure does not stop the drain): the repair that queues
    // writes stored locally but missing from the outbox. Set before the first push.
    void setBeforeDrain(std::function<void()> beforeDrain);
    // Told the ids of the entries a pass of the drain (or a single send) got into the cloud, so
    // that the copies kept beside their changes can go; its failure is ignored (a later repair
    // finds them done). Set before the first push.
    void setAfterSent(std::function<void(const QStringList &ids)> afterSent);

    // Starts a push-now on the pool: resets the attempts of pending entries, drains, runs the
    // loyalty recovery and reads the counts. A call while one runs gets the running one's future.
    [[nodiscard]] QFuture<PushCounts> pushNow();
    // Revives every dead entry on the pool, then pushNow.
    [[nodiscard]] QFuture<PushCounts> retryDead();
    // One drain as a job of the write-job queue; blocks until it has run.
    Drained push();
    // The drain itself, on the calling thread.
    Drained drain();
    // One entry through the single write, on the calling thread; a failure is recorded on the
    // entry (a network failure only postpones it) and never thrown.
    [[nodiscard]] PushOutcome pushOneSafe(const SyncOutboxData &entry);

    // now + 2^n seconds, n clamped to 0..12 and the wait to 1..3600.
    [[nodiscard]] static qint64 nextAttemptAfter(qint64 attempts);
    [[nodiscard]] static QString errorMessage(std::exception_ptr error);

private:
    // What one step of the drain did.
    struct Step
    {
        int handled = 0;
        int sent = 0;
        bool stop = false;
        QStringList done; // the entries marked done
    };

    [[nodiscard]] Step pushAlone(const SyncOutboxData &entry);
    // The pending entries of the entry's sale, when they can go as one checkout: all due, all
    // objects, no more than one request takes.
    [[nodiscard]] std::optional<QList<SyncOutboxData>> saleOf(const SyncOutboxData &entry,
                                                              qint64 now) const;
    [[nodiscard]] Step pushSale(const QString &checkoutId, const QList<SyncOutboxData> &entries);
    [[nodiscard]] bool pushOne(const SyncOutboxData &entry);
    // True when the drain has to stop.
    [[nodiscard]] bool recordFailure(const SyncOutboxData &entry, std::exception_ptr error);
    void markDeadAndNotify(const SyncOutboxData &entry, const QString &text);
    void tellSent(const QStringList &ids) const;
    [[nodiscard]] QFuture<PushCounts> startPush(bool reviveDead);
    [[nodiscard]] PushCounts runPushNow();

    SyncStore &m_store;
    WriteOne m_writeOne;
    WriteCheckout m_writeCheckout;
    DeadEntryCallback m_onDead;
    JobRunner m_runJob;
    std::function<void()> m_recoverLoyalty;
    std::function<void()> m_beforeDrain;
    std::function<void(const QStringList &)> m_afterSent;
    QThreadPool *m_pool;

    std::mutex m_mutex;
    std::optional<QFuture<PushCounts>> m_running;
};
