#pragma once

#include "data/sync/sync_database.h"
#include "data/sync/sync_tables.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Pending entries of one (collection, op) pair.
struct SyncBreakdownLine
{
    QString collection;
    int count = 0;
    QString op;

    bool operator==(const SyncBreakdownLine &) const = default;
};

// A local id paired with a cloud id in one collection.
struct IdPair
{
    QString cloudId;
    QString localId;

    bool operator==(const IdPair &) const = default;
};

// The data-access object of the sync database: the outbox with its due, done and dead entries,
// the id map, the pull watermarks and the migration markers. Every operation is one statement
// (or one transaction where said) and throws what the database throws; none bumps a change
// signal, that is the caller's part.
class SyncStore final
{
public:
    static constexpr int pendingLimit = 200;
    static constexpr int pendingForCollectionLimit = 100;
    static constexpr int deadEntriesLimit = 50;
    // Cloud ids per IN list of the id-map look-ups and deletes.
    static constexpr int idRunLength = 200;

    explicit SyncStore(SyncDatabase &db);

    [[nodiscard]] SyncDatabase &database() const { return m_db; }

    // Outbox.

    // Queues a write as due, with no attempt counted; an entry of the same id is replaced whole.
    // checkoutId names the sale whose batch the write belongs to.
    void enqueue(const QString &id, const QString &collection, const QString &op,
                 const QString &localPk, const QString &payload,
                 const std::optional<QString> &branch, qint64 createdAt,
                 const std::optional<QString> &checkoutId = std::nullopt);
    // Queues a write under the id it was given when its local change was stored; an entry that
    // has the id already stays as it is, whatever its status, so that no write is queued twice.
    void enqueueOnce(const QString &id, const QString &collection, const QString &op,
                     const QString &localPk, const QString &payload,
                     const std::optional<QString> &branch, qint64 createdAt,
                     const std::optional<QString> &checkoutId = std::nullopt);
    // The status of each of ids that names an entry.
    [[nodiscard]] QHash<QString, QString> statusesOf(const QStringList &ids) const;
    // The oldest pending entries due at now (nextAttemptAt <= now), at most pendingLimit.
    [[nodiscard]] QList<SyncOutboxData> pending(qint64 now) const;
    [[nodiscard]] QList<SyncOutboxData> pendingForCollection(const QString &collection,
                                                             qint64 now) const;
    // The pending entries of one sale's batch, due or not, in the order they were queued.
    [[nodiscard]] QList<SyncOutboxData> pendingOfCheckout(const QString &checkoutId) const;
    void markDone(const QString &id);
    void markRetry(const QString &id, qint64 attempts, const QString &lastError,
                   qint64 nextAttemptAt);
    // A send that failed for want of a network: no attempt is counted.
    void deferNetwork(const QString &id, const QString &lastError, qint64 nextAttemptAt);
    void markDead(const QString &id, const QString &lastError);
    void discard(const QString &id);
    // Makes every pending entry due at once with no attempts counted; dead entries stay dead.
    void resetAttempts();
    // Every dead entry becomes pending and due at once; its last error stays.
    void reviveDead();
    // Finishes every unfinished entry (pending or dead) of one local row.
    void markEntityWritesDone(const QString &collection, const QString &localPk);

    [[nodiscard]] int pendingCount() const;
    [[nodiscard]] int deadCount() const;
    [[nodiscard]] int pendingCountForCollection(const QString &collection) const;
    // Only collections with pending entries appear.
    [[nodiscard]] QMap<QString, int> pendingCountByCollection() const;
    // One line per (collection, op) among the pending entries; a missing (NULL or empty)
    // collection or op reads "?". No order is promised.
    [[nodiscard]] QList<SyncBreakdownLine> pendingBreakdown() const;
    [[nodiscard]] std::optional<SyncOutboxData> oldestPending() const;
    // The newest dead entries first, at most deadEntriesLimit.
    [[nodiscard]] QList<SyncOutboxData> deadEntries() const;
    // Every create of the collection, whatever its status: the done ones first, each group in
    // the order queued.
    [[nodiscard]] QList<SyncOutboxData> createsOf(const QString &collection) const;
    // Local ids of Stocks rows whose writes have not reached the cloud (pending or dead).
    [[nodiscard]] QSet<QString> unfinishedLocalPks() const;
    // Whether a write of the row has not reached the cloud (pending or dead).
    [[nodiscard]] bool hasUnfinishedWrite(const QString &collection, const QString &localPk) const;

    // Runs body in one transaction of the sync database; a throw rolls it back and goes on to
    // the caller.
    template<typename Body>
    auto transaction(Body &&body)
    {
        return m_db.transaction(std::forward<Body>(body));
    }

    // Empties the outbox, the id map, the owed order numbers, the watermarks and the markers
    // in one transaction; the branch prices stay.
    void clearAllSyncData();
    // The same, except that unsent entries (pending or dead) of collections outside replaced
    // stay queued: for a refill of those collections that would otherwise drop the offline
    // writes of the others, which nothing else carries to the cloud. With none replaced only
    // the done entries go.
    void clearAllSyncData(const QStringList &replaced);

    // Id map.

    [[nodiscard]] std::optional<QString> cloudIdFor(const QString &collection,
                                                    const QString &localId) const;
    // A non-empty preferredLocalId is the answer without a look-up.
    [[nodiscard]] std::optional<QString>
    localIdFor(const QString &collection, const QString &cloudId,
               const std::optional<QString> &preferredLocalId = std::nullopt) const;
    // cloud id -> local id for the given ids that have a pair; none given, no query.
    [[nodiscard]] QHash<QString, QString> localIdsFor(const QString &collection,
                                                      const QStringList &cloudIds) const;
    [[nodiscard]] QList<IdPair> allMappings(const QString &collection) const;
    // The largest local id of the collection written as decimal digits alone (up to 18 of
    // them); none when there is no such id.
    [[nodiscard]] std::optional<qint64> largestIntegerLocalId(const QString &collection) const;
    void putMapping(const QString &collection, const QString &localId, const QString &cloudId);
    // Stores the pairs in one transaction and keeps the collection one-to-one: later pairs win,
    // and every given cloud id ends owned by exactly the local id its last pair gave it.
    void putMappings(const QString &collection, const QList<IdPair> &pairs);

    // Local ids the mirror merged into the row of another id, each with the cloud id of that
    // row, so that a write queued under the merged id still finds it. Cleared with the id map.
    void putMergedIds(const QString &collection, const QList<IdPair> &merged);
    [[nodiscard]] std::optional<QString> mergedCloudIdFor(const QString &collection,
                                                          const QString &localId) const;

    // Order numbers the cloud gave this device's sales and the sales have not taken yet:
    // owed in the transaction that stores the answer's pairs, taken once the sale holds it.
    void oweOrderNumber(const QString &orderId, const QString &number);
    // (order id, number), oldest first.
    [[nodiscard]] QList<std::pair<QString, QString>> owedOrderNumbers() const;
    void orderNumberTaken(const QString &orderId, const QString &number);

    // Watermarks and markers.

    [[nodiscard]] std::optional<QString> watermark(const QString &collection) const;
    void setWatermark(const QString &collection, const QString &isoText);
    // The value under "stocks_branch_v1" only.
    [[nodiscard]] std::optional<QString> migrationState() const;
    // Stores "done" under key.
    void setMigrationState(const QString &key);

private:
    // onConflict: "REPLACE" or "IGNORE", for an entry that has the id already.
    [[nodiscard]] static QString insertSql(const QString &onConflict);
    void insertEntry(const QString &sql, const QString &id, const QString &collection,
                     const QString &op, const QString &localPk, const QString &payload,
                     const std::optional<QString> &branch, qint64 createdAt,
                     const std::optional<QString> &checkoutId);
    [[nodiscard]] QList<SyncOutboxData> outboxRows(const QString &where, const SqlArgs &args) const;

    SyncDatabase &m_db;
};
