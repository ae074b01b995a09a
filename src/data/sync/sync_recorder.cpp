/*
 * Takes writes of local rows and gets them to the cloud: directly when cloud-direct mode, the
 * connection and a service allow it, otherwise through the outbox. storeWith stages writes in the
 * transaction of the change they belong to; enqueueAll or enqueueCheckoutBatch then hands them
 * over and reports to m_pending how each ended. On the way, normalised fills in the branch and
 * sees that stock creates carry a key of their own. Without m_pending nothing is staged and the
 * hand-over works on the caller's list.
 */
#include "data/sync/sync_recorder.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/remote/json_text.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_keys.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"

#include <QSet>

#include <utility>

// The base is initialised before the members, so the message is built before collection is moved
// away.
DirectWriteConflict::DirectWriteConflict(QString collection)
    : AppException(QStringLiteral("Data %1 bentrok dengan data lain di cloud.").arg(collection))
    , m_collection(std::move(collection))
{}

// service and pending may be null: without the first nothing is sent directly, without the second
// the staging steps give their operations back as they came.
SyncRecorder::SyncRecorder(SyncStore &store, std::optional<QString> branch, Signals signalsOut,
                           SyncService *service, bool cloudDirect, bool online,
                           PendingSyncWrites *pending)
    : m_store(store)
    , m_branch(std::move(branch))
    , m_signals(std::move(signalsOut))
    , m_service(service)
    , m_cloudDirect(cloudDirect)
    , m_online(online)
    , m_pending(pending)
{}

bool SyncRecorder::sendsDirectly() const
{
    return m_cloudDirect && m_online && m_service;
}

std::optional<QString> SyncRecorder::branchOr(const std::optional<QString> &branch) const
{
    return branch ? branch : m_branch;
}

// Answers false both when direct sending is off and when the attempt failed, so the caller queues
// the write either way. A uniqueness conflict on an order is the exception: it leaves as
// DirectWriteConflict, and the write is not queued.
bool SyncRecorder::trySendDirect(const SyncWriteOperation &operation)
{
    if (!sendsDirectly())
        return false;
    bool sent = false;
    try {
        sent = m_service->writeDirect(operation.branch, operation.collection, operation.localPk,
                                      operation.op, operation.payload);
    } catch (...) {
        if (isDiningTableConflict(operation.collection, std::current_exception()))
            throw DirectWriteConflict(operation.collection);
        // Any other failure leaves the write to the outbox.
    }
    if (sent)
        collectionChanged(operation.collection);
    return sent;
}

// Hands over a single write that was not staged. The row may have gone out before, so rowsAreNew
// is false and a key kept for a stock row is used again. localWrite is signalled only when the
// write went to the outbox.
void SyncRecorder::enqueue(const QString &collection, const QString &localPk, const QString &op,
                           const std::optional<QString> &branch, const Json &payload)
{
    // normalised answers with as many operations as it was given, so there is a first one.
    const SyncWriteOperation operation =
        normalised({{collection, op, localPk, payload, branch}}, std::nullopt, false).constFirst();
    if (trySendDirect(operation))
        return;
    queue(operation, std::nullopt, IdGen::v4());
    if (m_signals.localWrite)
        m_signals.localWrite();
}

QList<SyncWriteOperation>
SyncRecorder::storeWith(const std::function<QList<SyncWriteOperation>()> &write)
{
    if (!m_pending)
        return write();
    // write() runs inside the transaction, so the changed rows and their kept writes are committed
    // together; a throw from either step undoes both.
    return m_pending->mainDb().connection().transaction([&] { return stage(write()); });
}

QList<SyncWriteOperation> SyncRecorder::stage(QList<SyncWriteOperation> operations)
{
    if (!m_pending || operations.isEmpty())
        return operations;
    // The rows were made by this very change, so a key already kept under the same stock id
    // belongs to an earlier row and must not be taken over.
    return keep(normalised(std::move(operations), std::nullopt, true), std::nullopt);
}

QList<SyncWriteOperation> SyncRecorder::stageCheckoutBatch(const QString &checkoutId,
                                                           QList<SyncWriteOperation> operations)
{
    if (!m_pending || operations.isEmpty())
        return operations;
    // With the checkout id, stock keys follow from the sale and the row: sale "A1" and row "12"
    // give "checkout:A1:stock:12", the same whenever they are built again.
    return keep(normalised(std::move(operations), checkoutId, true), checkoutId);
}

// Gives a key to each stock create that has none of its own and leaves the other operations alone.
// The key is also kept in the main database when m_pending is there and localPk is a whole number;
// otherwise the payload alone carries it.
QList<SyncWriteOperation> SyncRecorder::keyStockRows(const std::optional<QString> &checkoutId,
                                                     QList<SyncWriteOperation> operations)
{
    for (SyncWriteOperation &operation : operations) {
        if (!SyncKeys::lacksOwnKey(operation.collection, operation.op, operation.localPk,
                                   operation.payload))
            continue;
        const QString key = checkoutId ? SyncKeys::saleStockKey(*checkoutId, operation.localPk)
                                       : SyncKeys::newStockKey();
        operation.payload = SyncKeys::withKey(operation.payload, key);
        const std::optional<qint64> stockId = StockSyncKeys::stockIdOf(operation.localPk);
        if (m_pending && stockId)
            StockSyncKeys(m_pending->mainDb().connection()).keep(*stockId, key);
    }
    return operations;
}

bool SyncRecorder::keepsCopyOf(const QString &collection) const
{
    if (m_cloudDirect)
        return true;
    const CloudCollection *declared = CloudCollections::find(collection);
    // A collection that is not declared counts as not migrated, so its writes are kept too.
    return !declared || !declared->isMigrated();
}

// Stages the operations that keepsCopyOf picks and returns the full list in its old order. Of a, b
// and c with b not kept, places is [0, 2], stage gets [a, c], and its answers go back to 0 and 2.
// This needs stage to answer one operation for each it is given, in the same order. Callers check
// m_pending first.
QList<SyncWriteOperation> SyncRecorder::keep(QList<SyncWriteOperation> operations,
                                             const std::optional<QString> &checkoutId)
{
    if (m_cloudDirect)
        return m_pending->stage(std::move(operations), checkoutId, Clock::nowUnix());
    QList<qsizetype> places;
    QList<SyncWriteOperation> kept;
    for (qsizetype i = 0; i < operations.size(); ++i) {
        if (keepsCopyOf(operations.at(i).collection)) {
            places << i;
            kept << std::move(operations[i]);
        }
    }
    // Nothing has been moved out of operations in this case, so the list is still whole.
    if (kept.isEmpty())
        return operations;
    kept = m_pending->stage(std::move(kept), checkoutId, Clock::nowUnix());
    // Back in their places, with the ids they were kept under.
    for (qsizetype i = 0; i < places.size(); ++i)
        operations[places.at(i)] = std::move(kept[i]);
    return operations;
}

// Fills in the recorder's branch where an operation names none, then sees to the keys of stock
// creates. Kept keys are looked up only for rows that may have gone out before; a new row needs a
// new key, and a sale's key can be rebuilt from its ids.
QList<SyncWriteOperation> SyncRecorder::normalised(QList<SyncWriteOperation> operations,
                                                   const std::optional<QString> &checkoutId,
                                                   bool rowsAreNew)
{
    bool keyless = false;
    for (SyncWriteOperation &operation : operations) {
        operation.branch = branchOr(operation.branch);
        keyless = keyless
                  || SyncKeys::lacksOwnKey(operation.collection, operation.op, operation.localPk,
                                           operation.payload);
    }
    if (!keyless)
        return operations;
    if (!rowsAreNew && !checkoutId && m_pending) {
        // A row handed over without being staged (the migration's) may have gone out before:
        // it goes again with the key it went out with.
        const StockSyncKeys kept(m_pending->mainDb().connection());
        for (SyncWriteOperation &operation : operations) {
            const std::optional<qint64> stockId = StockSyncKeys::stockIdOf(operation.localPk);
            if (!stockId
                || !SyncKeys::lacksOwnKey(operation.collection, operation.op, operation.localPk,
                                          operation.payload))
                continue;
            // A row without a kept key stays keyless here and gets one from keyStockRows, which
            // skips the rows keyed in this loop.
            if (const std::optional<QString> key = kept.keyOf(*stockId))
                operation.payload = SyncKeys::withKey(operation.payload, *key);
        }
    }
    // Every later send of the row, from the outbox too, carries the same key, so the cloud finds
    // the row a send whose answer was lost may have written.
    return keyStockRows(checkoutId, std::move(operations));
}

// Callers must go on with the list returned here and not with their own: it can come back empty
// when a repair has already queued the writes.
QList<SyncWriteOperation> SyncRecorder::beginHandOver(const QList<SyncWriteOperation> &operations)
{
    if (!m_pending)
        return operations;
    const QList<SyncWriteOperation> mine = m_pending->beginHandOver(operations);
    // Writes of earlier changes that never reached the outbox go first, so the order holds (a
    // void after its sale).
    if (m_pending->needsRepair()) {
        try {
            m_pending->repair();
        } catch (const std::exception &) {
            // They stay kept; this write's own queueing says whether the outbox works.
        }
    }
    return mine;
}

void SyncRecorder::handedOver(const QList<SyncWriteOperation> &queued,
                              const QList<SyncWriteOperation> &sent)
{
    if (!m_pending)
        return;
    m_pending->queued(queued);
    m_pending->sent(sent);
}

void SyncRecorder::handOverFailed(const QList<SyncWriteOperation> &operations)
{
    if (m_pending)
        m_pending->failed(operations);
}

// Tries each write directly and queues those that did not go in one outbox transaction. Afterwards
// m_pending hears of every write: as queued or sent, as failed, or, after a conflict, as dropped,
// which covers even those already sent.
void SyncRecorder::enqueueAll(const QList<SyncWriteOperation> &operations)
{
    const QList<SyncWriteOperation> mine =
        normalised(beginHandOver(operations), std::nullopt, false);
    QList<SyncWriteOperation> waiting;
    QList<SyncWriteOperation> sent;
    try {
        for (const SyncWriteOperation &operation : mine) {
            if (trySendDirect(operation))
                sent.append(operation);
            else
                waiting.append(operation);
        }
        if (!waiting.isEmpty())
            queueAll(waiting, std::nullopt);
    } catch (const DirectWriteConflict &) {
        // The caller undoes its change: none of its writes may go out later.
        if (m_pending)
            m_pending->dropped(mine);
        throw;
    } catch (...) {
        // Those sent stay sent; the rest wait for a repair.
        QList<SyncWriteOperation> unsent;
        // Worked out from mine and not from waiting, because a throw inside the loop leaves later
        // operations in neither list.
        for (const SyncWriteOperation &operation : mine) {
            if (!sent.contains(operation))
                unsent.append(operation);
        }
        handedOver({}, sent);
        handOverFailed(unsent);
        throw;
    }
    // Reported only once queueAll has returned; before that the outbox could still refuse the
    // writes.
    handedOver(waiting, sent);
    if (!waiting.isEmpty() && m_signals.localWrite)
        m_signals.localWrite();
}

// Hands over a sale as one batch and returns the number the cloud answered. None can mean that
// there was nothing to send, that a repair had queued the sale, that it went to the outbox, or
// that the cloud gave no number.
std::optional<QString>
SyncRecorder::enqueueCheckoutBatch(const QString &checkoutId,
                                   const QList<SyncWriteOperation> &operations)
{
    if (operations.isEmpty())
        return std::nullopt;
    const QList<SyncWriteOperation> normalisedOps =
        normalised(beginHandOver(operations), checkoutId, false);
    if (normalisedOps.isEmpty())
        return std::nullopt; // a repair queued the sale
    if (sendsDirectly()) {
        try {
            std::optional<QString> number =
                m_service->writeCheckoutBatch(checkoutId, normalisedOps);
            handedOver({}, normalisedOps);
            // One signal for each collection, however many rows it has: an order and three stock
            // rows give two.
            QSet<QString> told;
            for (const SyncWriteOperation &operation : normalisedOps) {
                if (!told.contains(operation.collection)) {
                    told.insert(operation.collection);
                    collectionChanged(operation.collection);
                }
            }
            return number;
        } catch (const std::exception &) {
            // Sent or not, the writes go to the outbox; the cloud pairs rows it already holds.
        }
    }
    // Marked with the sale, so that the push sends them again as one batch.
    try {
        queueAll(normalisedOps, checkoutId);
    } catch (...) {
        handOverFailed(normalisedOps);
        throw;
    }
    handedOver(normalisedOps, {});
    if (m_signals.localWrite)
        m_signals.localWrite();
    return std::nullopt;
}

// Writes one outbox entry, under the operation's own outboxId if it has one, else under id. In the
// first case id is not read, so queueAll passes an empty one.
void SyncRecorder::queue(const SyncWriteOperation &operation,
                         const std::optional<QString> &checkoutId, const QString &id)
{
    // A null payload is stored as an empty object, not as the text "null".
    const auto dumped = [&operation] {
        return QString::fromStdString(operation.payload.is_null() ? Json::object().dump()
                                                                  : operation.payload.dump());
    };
    if (operation.outboxId) {
        // The entry holds what is kept beside the change. A repair may have queued it already;
        // that entry stands.
        const QString text = operation.keptPayload.isEmpty() ? dumped() : operation.keptPayload;
        m_store.enqueueOnce(*operation.outboxId, operation.collection, operation.op,
                            operation.localPk, text, operation.branch, Clock::nowUnix(),
                            checkoutId);
        return;
    }
    const QString text = dumped();
    m_store.enqueue(id, operation.collection, operation.op, operation.localPk, text,
                    operation.branch, Clock::nowUnix(), checkoutId);
}

// The entries go in within one transaction, so a failure leaves none of them behind and the caller
// can report the whole list as failed.
void SyncRecorder::queueAll(const QList<SyncWriteOperation> &operations,
                            const std::optional<QString> &checkoutId)
{
    qsizetype unkept = 0;
    for (const SyncWriteOperation &operation : operations)
        unkept += operation.outboxId ? 0 : 1;
    // One fresh id for each operation without an outboxId, and next advances only for those. Of
    // three operations with the second kept, two ids are made, for the first and the third.
    const QStringList ids = IdGen::v4Run(unkept);
    qsizetype next = 0;
    m_store.transaction([&] {
        for (const SyncWriteOperation &operation : operations)
            queue(operation, checkoutId, operation.outboxId ? QString() : ids.at(next++));
    });
}

void SyncRecorder::collectionChanged(const QString &collection) const
{
    if (!m_signals.collectionChanged)
        return;
    // enqueueCheckoutBatch calls this inside its try block: an exception let out here would send a
    // sale the cloud already has to the outbox as well.
    try {
        m_signals.collectionChanged(collection);
    } catch (const std::exception &) {
        // The write is in the cloud; a screen that misses the signal reloads later.
    }
}

std::optional<QString> SyncRecorder::localIdFor(const QString &collection,
                                                const QString &cloudId) const
{
    return m_store.localIdFor(collection, cloudId);
}

std::optional<QString> SyncRecorder::cloudIdFor(const QString &collection,
                                                const QString &localId) const
{
    return m_store.cloudIdFor(collection, localId);
}

bool SyncRecorder::hasUnsentWrite(const QString &collection, const QString &localPk) const
{
    // Asks m_pending alone; without it the answer is false, even if the outbox holds a write of
    // the row.
    return m_pending && m_pending->holdsWriteOf(collection, localPk);
}

// The fallback stands for both a row without a pair and a store that cannot be read; the caller
// cannot tell them apart.
QString SyncRecorder::cloudIdOr(const QString &collection, const QString &localId,
                                const QString &fallback) const
{
    try {
        return cloudIdFor(collection, localId).value_or(fallback);
    } catch (const std::exception &) {
        return fallback;
    }
}

void SyncRecorder::putMapping(const QString &collection, const QString &localId,
                              const QString &cloudId)
{
    m_store.putMapping(collection, localId, cloudId);
}

// True for an order refused with status 400 or 409 when at least one entry of "errors" has the
// extensions code RECORD_NOT_UNIQUE. One match among several errors is enough. With false,
// trySendDirect leaves the write to the outbox.
bool SyncRecorder::isDiningTableConflict(const QString &collection, std::exception_ptr error)
{
    if (collection != Collection::Orders || !error)
        return false;
    try {
        // An exception_ptr does not show what it holds; rethrowing lets the handlers pick by type.
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        if (http.status() != 400 && http.status() != 409)
            return false;
        const std::string body = http.body().toStdString();
        // With exceptions off, a body that is not JSON parses to a discarded value; that is no
        // object, so errors stays null and the answer is false.
        const Json answer = Json::parse(body, nullptr, false);
        const Json errors = answer.is_object() ? answer.value("errors", Json()) : Json();
        if (!errors.is_array())
            return false;
        for (const Json &entry : errors) {
            const Json extensions = entry.is_object() ? entry.value("extensions", Json()) : Json();
            if (jsonTextOf(extensions, "code") == QStringLiteral("RECORD_NOT_UNIQUE"))
                return true;
        }
        return false;
    } catch (const std::exception &) {
        return false;
    }
}
