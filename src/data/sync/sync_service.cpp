/*
 * Sends local writes to the cloud and brings cloud rows back, for one account and one main
 * database. Direct writes, collection pushes, outbox drains and loyalty recovery run as jobs, and
 * a job already running calls the unqueued variants, since queueing again would wait for itself.
 * Inside a job a write goes through the single-row writer or the checkout writer, and order
 * numbers the cloud gave are then copied from the sync store to the local orders. The flag
 * m_sendingQueued tells the order callback whether the current job empties the outbox or makes a
 * fresh write. Mirroring is delegated, while loyalty rows are applied here through the same
 * collection sources.
 */
#include "data/sync/sync_service.h"

#include "foundation/utils/json.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/http_error_code.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/order_dao.h"
#include "data/local/database_context.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/remote/directus_client.h"
#include "data/sync/loyalty_journal.h"
#include "data/sync/held_order_mirror.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/remote/remote_collection_source.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_store.h"

#include <QScopedValueRollback>

// The later initialisers read m_sources, m_account and m_onDead because the parameters are moved
// from by then. Members are initialised in declaration order, so these three must stay declared
// before the writer, pushers and mirrors that use them.
SyncService::SyncService(SyncStore &store, DirectusClient &client, DatabaseContext &mainDb,
                         SyncSources sources, Account account, DeadEntryCallback onDead,
                         std::chrono::milliseconds checkoutTimeLimit,
                         std::shared_ptr<MirrorActivity> mirrorActivity)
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
                   const QList<SyncWriteOperation> order = {{QString(Collection::Orders),
                                                             QStringLiteral("create"), orderId,
                                                             payload, branch}};
                   // Sent from the outbox, the order's later writes (its payment, say) are
                   // still to go; only a write made now supersedes what waits for the row.
                   const std::optional<QString> number =
                       m_sendingQueued ? m_checkout.writeQueued(orderId, order).orderNumber
                                       : m_checkout.write(orderId, order);
                   // The local order takes its number here, within the same job, instead of
                   // waiting for the next push.
                   takeOwedNumbers();
                   return number;
               })
    , m_pusher(
          store,
          [this](const QString &collection, const QString &localPk, const QString &op,
                 const Json &payload) {
              return m_writer.writeOne(collection, localPk, op, payload);
          },
          m_onDead,
          [this](const std::function<void()> &job) {
              // The whole drain is one job, so the callbacks given to the pusher call the writers
              // directly. The flag is set inside the job, not before it, so a job still running
              // ahead of this one never sees it; the rollback restores it even when the drain
              // throws.
              m_queue.run([&] {
                  const QScopedValueRollback queued(m_sendingQueued, true);
                  takeOwedNumbers();
                  job();
              });
          },
          [this] { recoverLoyaltyBody(); })
    , m_collectionPusher(client, store, m_writer, m_pusher, m_account.tenantId)
    , m_mirrors(m_sources, mainDb, store, m_account.tenantId,
                {!m_account.actorId.isEmpty(),
                 [this] {
                     // recoverLoyalty queues a job of its own, so it goes to a background thread
                     // and the mirror that asked does not wait for it.
                     m_background.start([this] {
                         try {
                             recoverLoyalty();
                         } catch (const std::exception &) {
                             // Started by a mirror in passing; the recovery card shows what
                             // is still open.
                         }
                     });
                 }},
                std::move(mirrorActivity))
{
    // With a single thread, recoveries requested by several mirrors run one after another.
    m_background.setMaxThreadCount(1);
    // Sends the outbox entries of one sale together. No value means the sale has to wait;
    // otherwise the answer is the set of (collection, local id) pairs the cloud now holds. Errors
    // other than the missing foreign key pass on to the pusher.
    m_pusher.setCheckoutWriter(
        [this](const QString &checkoutId, const QList<SyncWriteOperation> &operations)
            -> std::optional<QSet<QPair<QString, QString>>> {
            CheckoutBatchWriter::Answer answer;
            try {
                // Inside the drain's job already.
                answer = m_checkout.writeQueued(checkoutId, operations);
            } catch (const HttpException &error) {
                // A row the sale names is not in the cloud yet: the sale waits for it, as its
                // single writes would.
                if (httpErrorCode(error) == QStringLiteral("INVALID_FOREIGN_KEY"))
                    return std::nullopt;
                throw;
            }
            // The answer may cover only part of the sale: with three operations and two of them
            // mapped, stock keys are kept for those two and the third is not treated as sent.
            QList<SyncWriteOperation> written;
            for (const SyncWriteOperation &operation : operations) {
                if (answer.mapped.contains({operation.collection, operation.localPk}))
                    written.append(operation);
            }
            StockSyncKeys(m_mainDb.connection()).keepSent(written);
            takeOwedNumbers();
            return answer.mapped;
        });
}

// Queued entry point for a single write. The branch is merged into the payload inside the job,
// just before sending.
bool SyncService::writeDirect(const std::optional<QString> &branch, const QString &collection,
                              const QString &localPk, const QString &op, const Json &payload)
{
    return runJob([&] {
        return m_writer.writeOne(collection, localPk, op,
                                 DirectWriter::withBranch(collection, payload, branch));
    });
}

// Does not queue, so it belongs inside a job that is already running; from elsewhere it would run
// beside the current job.
bool SyncService::writeOne(const QString &collection, const QString &localPk, const QString &op,
                           const Json &payload)
{
    return m_writer.writeOne(collection, localPk, op, payload);
}

std::optional<QString> SyncService::writeCheckoutBatch(const QString &checkoutId,
                                                       const QList<SyncWriteOperation> &operations)
{
    return runJob([&] { return writeCheckoutBatchUnlocked(checkoutId, operations); });
}

// The body without the queueing, for code that already is in a job. If the write throws, neither
// the stock keys nor the owed numbers are touched.
std::optional<QString>
SyncService::writeCheckoutBatchUnlocked(const QString &checkoutId,
                                        const QList<SyncWriteOperation> &operations)
{
    std::optional<QString> number = m_checkout.write(checkoutId, operations);
    // The cloud holds every row of the sale now, each stock row under the key it carries.
    StockSyncKeys(m_mainDb.connection()).keepSent(operations);
    takeOwedNumbers();
    return number;
}

// Copies each number still owed to its local order. Failures are swallowed because the callers
// have already written to the cloud, and an error here would make that write look failed. An error
// ends the loop, and the numbers not reached stay owed.
void SyncService::takeOwedNumbers()
{
    try {
        OrderDao orders(m_mainDb);
        for (const auto &[orderId, number] : m_store.owedOrderNumbers()) {
            // Applied first and struck off second: a crash in between leaves the number owed and
            // it is applied again, whereas the other order could lose it.
            orders.applyAuthoritativeOrderNumber(number, orderId);
            m_store.orderNumberTaken(orderId, number);
        }
    } catch (const std::exception &) {
        // The sale is in the cloud either way; what is still owed is taken at the next send
        // or push, and the mirror of the sale's cloud row gives it the number too.
    }
}

CollectionPushResult SyncService::pushCollection(const QString &collection,
                                                 const CollectionPusher::Progress &progress)
{
    return runJob([&] {
        // Makes order creates in this push take the writeQueued path, so they do not supersede
        // later writes waiting for the same order.
        const QScopedValueRollback queued(m_sendingQueued, true);
        return m_collectionPusher.push(collection, progress);
    });
}

void SyncService::markSyncedWithoutPull()
{
    // One stamp, taken before the loop, gives all collections the same watermark. No rows are
    // fetched.
    const QString stamp = MirrorEngine::watermarkStamp();
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources)
        m_store.setWatermark(source->collection(), stamp);
}

QFuture<void> SyncService::mirrorAfterRead(const QString &collection)
{
    return m_mirrors.mirrorCollectionsAfterRead({collection});
}

QFuture<void> SyncService::mirrorCollectionsAfterRead(const QStringList &collections)
{
    return m_mirrors.mirrorCollectionsAfterRead(collections);
}

QFuture<void> SyncService::mirrorCollectionsForCheckout(const QStringList &collections)
{
    return m_mirrors.mirrorCollectionsForCheckout(collections);
}

// The key carries the order id, so order 42 is queued as "saved-order:42", apart from other
// orders. The lambda copies the id because it may run after this call has returned.
QFuture<void> SyncService::mirrorSavedOrder(const QString &orderId)
{
    return m_mirrors.queuePriorityMirror(QStringLiteral("saved-order:") + orderId, [this, orderId] {
        if (!m_account.actorId.isEmpty())
            assertLoyaltyMirrorSafe(m_mainDb, m_account.tenantId);
        HeldOrderMirror(m_client, m_mainDb, m_store, m_sources, m_account.tenantId).mirror(orderId);
    });
}

void SyncService::pull()
{
    m_mirrors.pull();
}

// The pusher's hooks hold this raw pointer, so the object must outlive them or be replaced by null
// first, which clears both hooks.
void SyncService::setPendingWrites(PendingSyncWrites *pending)
{
    m_pending = pending;
    if (!pending) {
        m_pusher.setBeforeDrain({});
        m_pusher.setAfterSent({});
        return;
    }
    // Writes that were kept but never queued enter the outbox before the drain starts, so that
    // drain can send them too.
    m_pusher.setBeforeDrain([pending] { (void)pending->repair(); });
    m_pusher.setAfterSent([pending](const QStringList &ids) { pending->confirmed(ids); });
}

void SyncService::repairUnqueuedWrites()
{
    if (m_pending)
        (void)m_pending->repair();
}

void SyncService::forgetKeptWrites(const QStringList &collections)
{
    if (m_pending)
        m_pending->forgetCollections(collections);
}

void SyncService::fullMirrorResync()
{
    if (!m_pending) {
        m_mirrors.fullMirrorResync();
        return;
    }
    // Queued first, so that the refusal counts them and the marks of sent writes are gone
    // before the re-sync forgets what the cloud has.
    repairUnqueuedWrites();
    // Passed as a callback, so the count is read when the mirrors ask for it and not fixed at this
    // point.
    m_mirrors.fullMirrorResync([pending = m_pending] { return int(pending->unqueued().size()); });
}

void SyncService::recoverLoyalty()
{
    runJob([this] { recoverLoyaltyBody(); });
}

// Answers null when the account has no actor, so callers must test it. Each call builds a new
// journal over the same databases.
std::shared_ptr<LoyaltyJournal> SyncService::loyaltyJournal()
{
    if (m_account.actorId.isEmpty())
        return nullptr;
    return std::make_shared<LoyaltyJournal>(m_mainDb, m_client, m_store, m_account.tenantId,
                                            m_account.actorId);
}

namespace {

// The "data" object of a loyalty answer; any other shape throws.
Json loyaltyData(DirectusClient &client, const QString &action, const Json &body)
{
    const Json reply = client.post(DirectusClient::path({QStringLiteral("brindo-checkout"),
                                                         QStringLiteral("loyalty"), action}),
                                   body);
    // An answer such as {"data": []} is refused too, so callers can look up keys in the result
    // without checking its type.
    if (!reply.is_object() || !reply.contains("data") || !reply.at("data").is_object()) {
        throw AppException(
            QStringLiteral("Jawaban Loyalty \"%1\" tidak berbentuk yang diharapkan.").arg(action));
    }
    return reply.at("data");
}

// The order's loyalty state the entry was last mirrored with, else the server's.
QString recordedLoyaltyState(const LoyaltyJournalEntry &entry)
{
    // Stays an empty object when the stored response is absent, malformed or not an object.
    // Parsing runs without exceptions, so one damaged entry does not stop the recovery of the
    // others.
    Json response = Json::object();
    if (entry.response) {
        const QByteArray text = entry.response->toUtf8();
        Json parsed = Json::parse(text.cbegin(), text.cend(), nullptr, false);
        if (parsed.is_object())
            response = std::move(parsed);
    }
    // The mirrored state wins over the server's: {"mirrored_order_state": "reversed", "loyalty":
    // {"state": "active"}} gives "reversed". A value that is not a string is passed over, and with
    // neither present the result is empty.
    const auto mirrored = response.find("mirrored_order_state");
    if (mirrored != response.end() && mirrored->is_string())
        return mirrored->get<QString>();
    const auto loyalty = response.find("loyalty");
    if (loyalty != response.end() && loyalty->is_object()) {
        const auto state = loyalty->find("state");
        if (state != loyalty->end() && state->is_string())
            return state->get<QString>();
    }
    return {};
}

} // namespace

// Settles the journal, then fetches receipts for this actor's entries that the local rows do not
// reflect yet. It queues nothing itself. An exception ends the run, leaving the remaining entries
// for a later one.
void SyncService::recoverLoyaltyBody()
{
    const std::shared_ptr<LoyaltyJournal> journal = loyaltyJournal();
    if (!journal)
        return;
    // Drained before the entries are read, so the loop sees the states the drain left behind.
    journal->drain();

    const QString reversed = QStringLiteral("reversed");
    OrderDao orders(m_mainDb);
    for (const LoyaltyJournalEntry &entry : journal->entries()) {
        if (entry.actor != m_account.actorId)
            continue;
        bool replay = entry.state == QLatin1String("committed");
        if (entry.state == QLatin1String("done")) {
            // A reversal made here after the request was settled is fetched once more.
            const std::optional<OrderRow> order = orders.getOrder(entry.orderId);
            // A done entry recorded as anything but "reversed" is replayed once its local order
            // reads "reversed"; when both say "reversed", or the order is missing, it is skipped.
            replay =
                order && order->loyaltyState == reversed && recordedLoyaltyState(entry) != reversed;
        }
        if (!replay)
            continue;
        const Json data =
            loyaltyData(m_client, QStringLiteral("receipt"), {{"request_id", entry.id}});
        applyLoyaltyRows(data);
        // Read again because the receipt's rows may just have changed the order. The entry is
        // marked mirrored only after this check, so a throw leaves it open to another replay.
        const std::optional<OrderRow> order = orders.getOrder(entry.orderId);
        if (!order || !order->loyaltyAccount || order->loyaltyAccount->isEmpty())
            throw AppException(QStringLiteral("Mirror transaksi Loyalty belum lengkap."));
        journal->mirrored(entry.id, order->loyaltyState);
    }
}

// Brings in the loyalty rows the server gives for this branch. An answer of the wrong shape throws
// before any row is applied.
void SyncService::prepareLoyaltyCheckout(const QString &branch)
{
    applyLoyaltyRows(
        loyaltyData(m_client, QStringLiteral("checkout-context"), {{"branch", branch}}));
}

// Walks the sources and not the answer, so rows are applied in source order and keys without a
// source are ignored. Collections are applied one by one: a bad row in a later one throws after
// the earlier ones have been handed over.
void SyncService::applyLoyaltyRows(const Json &data)
{
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
        const auto found = data.find(source->collection().toStdString());
        if (found == data.end() || !found->is_array())
            continue;
        CloudRows rows;
        for (const Json &element : *found) {
            if (!element.is_object()) {
                throw AppException(
                    QStringLiteral("Baris %1 dari server bukan objek.").arg(source->collection()));
            }
            Json row = element;
            // The server names a sale by its cloud id, the local statements by the local one.
            if (source->collection() == Collection::AccountStatements
                && row.value("entity", Json()) == "Orders") {
                const auto entityId = row.find("entity_id");
                if (entityId != row.end() && !entityId->is_null()) {
                    // The id may arrive as text or as a number. A number such as 57 is dumped to
                    // "57", but dumping text would add quotation marks and the lookup would find
                    // no pair.
                    const QString cloudId = entityId->is_string()
                                                ? entityId->get<QString>()
                                                : QString::fromStdString(entityId->dump());
                    // Without a known pair the row keeps the cloud id it came with.
                    if (const std::optional<QString> local =
                            m_store.localIdFor(QString(Collection::Orders), cloudId))
                        row["entity_id"] = *local;
                }
            }
            rows << std::move(row);
        }
        // Reached only once the whole array has been checked, so one element that is not an object
        // keeps all rows of its collection from being applied.
        source->applyRows(m_mainDb, m_store, std::move(rows));
    }
}
