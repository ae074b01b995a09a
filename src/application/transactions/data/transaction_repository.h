#pragma once

#include "application/transactions/data/transaction_filter.h"
#include "application/transactions/data/void_result.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class OrderDao;
struct OrderRow;
class OrderQueryDao;
class ProductionDao;
class StatementDao;
class StockDao;
class SyncRecorder;
class SyncService;
struct SyncWriteOperation;

// The local order history (lists, summary, held orders, a customer's orders) and the order
// void. Blocking; for worker threads.
class TransactionRepository final
{
public:
    struct Dependencies
    {
        std::shared_ptr<SyncService> loyaltySync{}; // the loyalty recovery; none without a user
        std::optional<bool> online{};
        OrderQueryDao &queries;
        OrderDao &orders;
        StockDao &stock;
        StatementDao &statements;
        ProductionDao &production;
        std::shared_ptr<SyncRecorder> recorder{}; // none in lite
        // A cashier may not write item costs: the cost a void puts back stays on this device.
        bool canWriteCosts = true;
    };

    explicit TransactionRepository(Dependencies dependencies);

    // One page of the filtered orders of every branch.
    [[nodiscard]] QList<TransactionListItem> list(const TxFilter &filter, int limit,
                                                  int offset = 0) const;
    [[nodiscard]] TxSummary summary(const TxFilter &filter) const;
    // At most 200 held orders, newest first; the branch applies only when it is non-empty.
    [[nodiscard]] QList<TransactionListItem>
    savedOrders(const std::optional<QString> &branch) const;
    // The customer's completed orders, newest first.
    [[nodiscard]] QList<TransactionListItem> byCustomer(const QString &customerId) const;

    // Cancels the order (a local or a cloud id): a held order changes status only; a sale also
    // returns its stock and refunds its payment when asked. Its sync records are handed over in
    // one call after the local transaction. A loyalty order is voided by the server through the
    // loyalty journal: throws AppException when that cannot start here and LoyaltyPendingException
    // while a request of the order is unsettled; database errors pass through.
    VoidResult voidTransaction(const QString &orderId, bool refundPayment = true,
                               bool restoreStock = true);
    // Cancels a held order only while it is still held: an order paid, voided or gone by now
    // is left alone (voided false). Status only; no stock or money moves.
    VoidResult voidSavedOrder(const QString &orderId);
    // Cancels the order of a dining table as it stands: a held order with the held-only void, a
    // paid one with the full void (payment refunded, stock returned); any other is left alone.
    VoidResult voidTableOrder(const QString &orderId);

private:
    VoidResult voidOrder(const QString &orderId, bool refundPayment, bool restoreStock,
                         bool heldOnly);
    // Stages the void of a loyalty order in the journal and settles it with the server when
    // online; throws what the journal's state asks for.
    VoidResult voidLoyaltyOrder(const OrderRow &order, const QString &orderId, bool refundPayment,
                                bool restoreStock);
    // The order's stock rows with this note, deleted ones too, as "Stocks" creates. Another
    // till's rows mirrored here may carry the same note.
    [[nodiscard]] QList<SyncWriteOperation> enqueueStockMoves(const QString &orderId,
                                                              const QString &note) const;
    // The sync records of a void just written; needs a recorder.
    [[nodiscard]] QList<SyncWriteOperation>
    voidRecords(const QString &localId, const QString &orderId, const QString &number, bool wasSale,
                bool refundPayment, bool restoreStock, const QString &refundId) const;
    [[nodiscard]] QString nextVoidNumber(qint64 at) const;
    [[nodiscard]] bool queueAll(const QList<SyncWriteOperation> &records) const;

    Dependencies m_deps;
};
