/*
 * Reads the order history from the local database and voids orders there, queuing the changes for
 * the cloud. Reads turn a TxFilter into a query and its rows into list items. The public void
 * methods lead to voidOrder, which finds the local row and hands an order with a loyalty account
 * to voidLoyaltyOrder. For other orders it writes the void, builds the sync records in the same
 * step and then queues them. The loyalty path stages a request in a journal and has the sync
 * service settle it.
 */
#include "application/transactions/data/transaction_repository.h"

#include "foundation/utils/json.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/tables/loyalty_rules.h"
#include "data/sync/loyalty_journal.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_write_operation.h"
#include "data/sync/sale_sync_records.h"
#include "application/common/data/write_support.h"

#include <QDateTime>
#include <QHash>
#include <QtDebug>

#include <exception>
#include <utility>

namespace {

const QString kCompleted = QStringLiteral("Completed");
const QString kSaved = QStringLiteral("Saved");
const QString kUpdate = QStringLiteral("update");
constexpr int kSavedLimit = 200;
constexpr qint64 kYear = 31536000;

TransactionListItem itemOf(const OrderListRow &row)
{
    // An order without a number shows a dash, as a cloud row without one does.
    return {row.id,           row.number.isEmpty() ? QStringLiteral("-") : row.number,
            row.total,        row.createdAt,
            row.customerName, row.paymentMethod,
            row.paymentLabel, row.status,
            row.orderType};
}

QList<TransactionListItem> itemsOf(const QList<OrderListRow> &rows)
{
    QList<TransactionListItem> items;
    items.reserve(rows.size());
    for (const OrderListRow &row : rows)
        items.append(itemOf(row));
    return items;
}

// The list and the summary both build their query here, so the summary counts the orders that the
// unpaged list would show.
OrderListFilter queryOf(const TxFilter &filter)
{
    return {filter.from,
            filter.to,
            txStatuses(filter.status),
            filter.search,
            filter.orderTypeText(),
            filter.paymentMethod};
}

SyncWriteOperation update(QLatin1StringView collection, const QString &id, Json payload)
{
    return {QString(collection), kUpdate, id, std::move(payload), std::nullopt};
}

// Puts a statement read back from the database into the form that the sync record builder takes.
AccountStatementsCompanion companionOf(const AccountStatement &row)
{
    AccountStatementsCompanion companion =
        AccountStatementsCompanion::insert({.id = row.id, .number = row.number});
    companion.type = row.type;
    companion.account = row.account;
    companion.amount = row.amount;
    companion.createdAt = row.createdAt;
    companion.entity = row.entity;
    companion.description = row.description;
    return companion;
}

} // namespace

TransactionRepository::TransactionRepository(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{}

QList<TransactionListItem> TransactionRepository::list(const TxFilter &filter, int limit,
                                                       int offset) const
{
    return itemsOf(
        m_deps.queries.orderList(queryOf(filter), txLocalSort(filter.sort), limit, offset));
}

TxSummary TransactionRepository::summary(const TxFilter &filter) const
{
    const OrderListSummary sum = m_deps.queries.orderSummary(queryOf(filter));
    return {sum.cnt, sum.total};
}

QList<TransactionListItem>
TransactionRepository::savedOrders(const std::optional<QString> &branch) const
{
    // The range runs from 0 to 365 days past now, so a held order is not left out for its date,
    // even when it is stamped somewhat ahead of this device's clock.
    const OrderListFilter held{0, DateX::nowUnix() + kYear, {kSaved}, {}, {}, {}};
    return itemsOf(m_deps.queries.orderList(held, OrderSort::NewestFirst, kSavedLimit, 0,
                                            branch && !branch->isEmpty() ? branch : std::nullopt));
}

QList<TransactionListItem> TransactionRepository::byCustomer(const QString &customerId) const
{
    return itemsOf(m_deps.queries.ordersByCustomer(customerId));
}

QString TransactionRepository::nextVoidNumber(qint64 at) const
{
    // The day's count of statements alone can hand out a number already stored (a mirrored
    // refund dated another day); the highest stored suffix of today's prefix keeps it fresh.
    const QDateTime local = DateX::fromUnix(at);
    // The prefix carries the local day, so numbering starts again each day. When the last sequence
    // is 7, the new number ends in 008.
    const QString prefix = QStringLiteral("VOID/") + DateX::receiptDate(local) + QLatin1Char('/');
    return prefix
           + DateX::pad3(m_deps.statements.lastSequence(DateX::startOfDay(local),
                                                        DateX::endOfDay(local), prefix)
                         + 1);
}

// Reverses a loyalty sale in one of three ways: it settles a void already open, replaces a sale
// the server has not answered, or stages a new void, which needs a connection. It throws
// LoyaltyPendingException when an open request has to be settled first or the void must wait for a
// connection, and AppException when the journal or branch is missing or a new void is tried
// offline.
VoidResult TransactionRepository::voidLoyaltyOrder(const OrderRow &order, const QString &orderId,
                                                   bool refundPayment, bool restoreStock)
{
    const std::shared_ptr<SyncService> sync = m_deps.loyaltySync;
    // A value set in the dependencies wins over the recorder's; with neither, the device counts as
    // offline.
    const bool online =
        m_deps.online.value_or(m_deps.recorder ? m_deps.recorder->isOnline() : false);
    // The order's own branch comes first; the recorder's is used when the order has none.
    std::optional<QString> branch = order.branch;
    if (!branch || branch->isEmpty())
        branch = m_deps.recorder ? m_deps.recorder->branch() : std::nullopt;
    const std::shared_ptr<LoyaltyJournal> journal = sync ? sync->loyaltyJournal() : nullptr;
    if (!journal || !branch || branch->isEmpty())
        throw AppException(QStringLiteral("Sesi Loyalty tidak tersedia."));

    const QString done = LoyaltyCheckoutStateX::storageName(LoyaltyCheckoutState::Done);
    const QString failed = LoyaltyCheckoutStateX::storageName(LoyaltyCheckoutState::Failed);
    // Entries of this order that are neither done nor failed can still change the outcome, so they
    // decide which way the void goes.
    QList<LoyaltyJournalEntry> open;
    for (const LoyaltyJournalEntry &entry : journal->entries()) {
        if (entry.orderId == order.id && entry.state != done && entry.state != failed)
            open << entry;
    }

    const QString complete = QStringLiteral("complete");
    // An earlier void still unsettled: settle that one rather than staging another.
    for (const LoyaltyJournalEntry &entry : open) {
        // A "complete" entry belongs to the sale itself; an open entry with another action is
        // taken as an earlier void.
        if (entry.action == complete)
            continue;
        if (!online)
            throw LoyaltyPendingException(entry.id);
        // The entry is acknowledged after recovery has run; if recovery throws, it stays
        // unacknowledged and no success is returned.
        sync->recoverLoyalty();
        journal->acknowledge(entry.id);
        return {true, true};
    }
    std::optional<LoyaltyJournalEntry> pending;
    for (const LoyaltyJournalEntry &entry : open) {
        // A sale committed on this device but without a response can be replaced by a void that
        // carries it along.
        if (entry.localCommitted && !entry.response) {
            pending = entry;
            break;
        }
    }
    // Any other open sale request, such as one already answered, has to finish first; the caller
    // gets its id to wait for.
    if (!pending && !open.isEmpty())
        throw LoyaltyPendingException(open.first().id);
    // A void that replaces a pending sale may be staged offline, as both go out together later. A
    // new one is refused before anything is written.
    if (!pending && !online)
        throw AppException(QStringLiteral("Pembatalan Loyalty memerlukan koneksi internet."));

    // One id serves as the request's own id, the journal entry's id and the id to acknowledge or
    // report as pending.
    const QString requestId = IdGen::v4();
    Json request = Json::object();
    request["request_id"] = requestId;
    request["branch"] = *branch;
    // The server knows the order by its cloud id; a sale it has not seen yet by the local one.
    QString target = order.id;
    if (!pending) {
        target = m_deps.recorder
                     ? m_deps.recorder->cloudIdFor(QString(Collection::Orders), order.id)
                           .value_or(orderId)
                     : orderId;
    }
    request["order"] = target;
    request["refund_payment"] = refundPayment;
    request["restore_stock"] = restoreStock;
    if (pending) {
        // The sale's stored request travels inside the void, so one request tells the server of
        // both.
        const QByteArray text = pending->request.toUtf8();
        request["pending"] = Json::parse(text.cbegin(), text.cend(), nullptr, false);
    }
    // Staging the void, superseding the sale and marking the order belong together: done apart, a
    // stop between them could leave both the sale and its void open.
    m_deps.orders.transaction([&] {
        journal->stage(pending ? QStringLiteral("void-pending") : QStringLiteral("void"), *branch,
                       requestId, pending.has_value(), order.id, request);
        if (pending) {
            journal->supersede(pending->id);
            OrdersCompanion state;
            state.loyaltyState = QStringLiteral("void_pending");
            m_deps.orders.updateOrder(order.id, state);
        }
    });
    // The request is already staged here, so this throw means waiting and not failure. A later
    // void of the same order finds the open entry and settles that one.
    if (!online)
        throw LoyaltyPendingException(requestId);
    sync->recoverLoyalty();
    journal->acknowledge(requestId);
    return {true, true};
}

// Builds the records of the stock rows that the void wrote; despite the name it queues nothing
// itself. Rows are looked up by note text, so those of another order with the same note are
// dropped by order id.
QList<SyncWriteOperation> TransactionRepository::enqueueStockMoves(const QString &orderId,
                                                                   const QString &note) const
{
    QList<Stock> rows = m_deps.stock.movementsByNote(note);
    rows.removeIf([&](const Stock &row) { return row.orders != orderId; });
    return SaleSyncRecords::stocks(rows);
}

bool TransactionRepository::queueAll(const QList<SyncWriteOperation> &records) const
{
    // Without a recorder, or with no records, there is nothing to send, and that counts as
    // success.
    if (!m_deps.recorder || records.isEmpty())
        return true;
    try {
        m_deps.recorder->enqueueAll(records);
        return true;
    } catch (const std::exception &error) {
        // The void has committed and a second one answers false: report, never undo.
        qWarning("Order void stored but not queued for sync (%s): %s",
                 qUtf8Printable(records.first().localPk), error.what());
        return false;
    }
}

VoidResult TransactionRepository::voidTransaction(const QString &orderId, bool refundPayment,
                                                  bool restoreStock)
{
    return voidOrder(orderId, refundPayment, restoreStock, false);
}

// A held order is voided without a refund or a stock return. The last argument makes voidOrder
// refuse an order that is no longer Saved, for example one paid in the meantime.
VoidResult TransactionRepository::voidSavedOrder(const QString &orderId)
{
    return voidOrder(orderId, false, false, true);
}

// Picks the void by the stored status. An unknown order, or one that is neither held nor
// completed, gives the empty result and changes nothing. The caller's id is passed on as it came,
// since voidOrder looks up the local one itself.
VoidResult TransactionRepository::voidTableOrder(const QString &orderId)
{
    const QString localId =
        WriteSupport::localId(m_deps.recorder.get(), QString(Collection::Orders), orderId);
    const std::optional<OrderRow> order = m_deps.orders.getOrder(localId);
    if (!order)
        return {};
    if (order->status == kSaved)
        return voidSavedOrder(orderId);
    if (order->status == kCompleted)
        return voidTransaction(orderId);
    return {};
}

// Must run after the order has been voided, because it reads the productions, item costs, stock
// rows and refund back as the void left them. It also needs a recorder, which the refund's cloud
// id comes from.
QList<SyncWriteOperation> TransactionRepository::voidRecords(const QString &localId,
                                                             const QString &orderId,
                                                             const QString &number, bool wasSale,
                                                             bool refundPayment, bool restoreStock,
                                                             const QString &refundId) const
{
    QList<SyncWriteOperation> records;
    records << update(Collection::Orders, localId, Json{{"status", "Void"}});
    // A held order sends its new status alone; productions, stock and money are reversed for a
    // completed sale.
    if (!wasSale)
        return records;
    for (const Production &run : m_deps.orders.productionsOfOrder(localId)) {
        records << update(Collection::Productions, run.id, Json{{"status", "Void"}});
        // A cost is sent when the run is marked as having updated it and this device may write
        // costs; otherwise the run's status goes alone.
        if (!run.costAutoUpdated || !m_deps.canWriteCosts)
            continue;
        if (const std::optional<Item> item = m_deps.production.itemById(run.item)) {
            // An item without a cost sends an explicit null, so the cloud's value is cleared
            // rather than left as it was.
            records << update(Collection::Items, run.item,
                              Json{{"cost", item->cost ? Json(*item->cost) : Json()}});
        }
    }
    // The stock rows are found by this note, so its wording has to stay the same as what the void
    // stores with them.
    if (restoreStock)
        records << enqueueStockMoves(localId, QStringLiteral("Pembatalan ") + number);
    if (refundPayment) {
        // The refund is found by the id chosen before the void; when the void stored no statement,
        // no record is made.
        if (const std::optional<AccountStatement> refund = m_deps.orders.statementById(refundId)) {
            const QString entityId =
                m_deps.recorder->cloudIdOr(QString(Collection::Orders), localId, orderId);
            records << SaleSyncRecords::statement(companionOf(*refund), entityId);
        }
    }
    return records;
}

// The common path of the voids. It gives the empty result when the order is missing, is not held
// although heldOnly asks for it, or is refused by the write. Otherwise the first value is true and
// the second tells whether queuing went through.
VoidResult TransactionRepository::voidOrder(const QString &orderId, bool refundPayment,
                                            bool restoreStock, bool heldOnly)
{
    // One time serves the void and its number, so the day in the number agrees with the void's
    // even around midnight.
    const qint64 now = DateX::nowUnix();
    const QString refundNumber = nextVoidNumber(now);
    const QString localId =
        WriteSupport::localId(m_deps.recorder.get(), QString(Collection::Orders), orderId);
    const std::optional<OrderRow> order = m_deps.orders.getOrder(localId);
    if (!order || (heldOnly && order->status != kSaved))
        return {};
    if (order->loyaltyAccount && !order->loyaltyAccount->isEmpty()) {
        // A loyalty order is reversed by the cloud through the loyalty journal only.
        return voidLoyaltyOrder(*order, orderId, refundPayment, restoreStock);
    }

    // The id is made before the write, so the refund statement can be found again when the records
    // are built.
    const QString refundId = IdGen::v4();
    const bool wasSale = order->status == kCompleted;
    const QString number = order->number;
    // Set from inside the lambda, since an empty record list cannot tell a refused void from one
    // made without a recorder.
    bool voided = false;
    // The records are made inside the void's transaction and kept with it, so that a crash or a
    // failed queue write after the commit cannot leave the void unsent.
    const auto write = [&]() -> QList<SyncWriteOperation> {
        // heldOnly is passed on so that the rule also holds within the write, not just for the row
        // read earlier.
        voided = m_deps.orders.voidOrder(now, localId, refundPayment, restoreStock, refundId,
                                         refundNumber, heldOnly);
        if (!voided || !m_deps.recorder)
            return {};
        return voidRecords(localId, orderId, number, wasSale, refundPayment, restoreStock,
                           refundId);
    };
    // With a recorder, the write runs inside storeWith, which keeps the records; without one, it
    // runs directly and gives none.
    const QList<SyncWriteOperation> records =
        m_deps.recorder ? m_deps.recorder->storeWith(write) : write();
    if (!voided)
        return {};
    return {true, queueAll(records)};
}
