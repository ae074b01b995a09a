#pragma once

#include "foundation/utils/id_gen.h"
#include "data/local/daos/order_dao.h"
#include "data/local/tables/customer_supplier_tables.h"
#include "data/sync/sync_write_operation.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <exception>
#include <memory>
#include <optional>

class LoyaltyJournal;
class ProductionDao;
class StockDao;
class SyncRecorder;
class SyncService;
struct CartState;

// The sale commit: a paid cart becomes a completed order with its lines, the on-sale production
// runs and their material use, the stock movements and the payment statement, written in one
// local transaction; in pro its sync records then go to the sync engine as one batch.
// Also the held (pending) orders: a cart stored as a "Saved" order, one per dining table, and
// the cart rebuilt from a stored order so that the till can resume it.
//
// Blocking; for worker threads. Several threads may commit at once: the numbers of a sale are
// taken inside its write transaction, which holds the database's one connection.
class CheckoutRepository final
{
public:
    // Mirrors the production data a sale needs from the cloud; false when that failed.
    using ProductionMirror = std::function<bool()>;
    // A sale committed locally whose sync records could not be handed over or whose cloud
    // number could not be applied: the sale stands; the text says sync is pending.
    using SyncPendingNotice = std::function<void(const QString &orderId, const QString &text)>;
    // A customer by id, deleted ones included; none when unknown.
    using CustomerLookup = std::function<std::optional<Customer>(const QString &customerId)>;
    // The operational branch's own cost of an item (local id), none where it has none.
    using BranchCostLookup = std::function<std::optional<double>(const QString &itemId)>;

    struct Dependencies
    {
        OrderDao &orders;
        StockDao &stock;
        ProductionDao &production;
        std::shared_ptr<SyncRecorder> recorder{}; // none in lite
        bool isPro = false;
        bool canSeeCost = true; // false for a kasir: no cost ever leaves the device
        ProductionMirror productionMirror{};
        SyncPendingNotice onSyncPending{};
        CustomerLookup customerById{};
        BranchCostLookup branchCost{};
        // Settles loyalty sales with the cloud (its journal and recovery); none without a
        // signed-in tenant user.
        std::shared_ptr<SyncService> loyaltySync{};
    };

    explicit CheckoutRepository(Dependencies dependencies);

    // Commits the cart as a completed order paid with amountPaid and answers its id. The receipt
    // goes to receiptAccount, else to the payment method's receipt account; none books no
    // statement. First, at every call, throws LoyaltyPendingException, storing nothing, while an
    // earlier loyalty request of the tenant has an uncertain outcome. Then throws AppException
    // for an empty cart or an amount below the total, ProductionRuleException,
    // InsufficientProductionMaterialsException or the write's error, with nothing stored. Once
    // the sale is stored it is never reported as failed: a later sync failure goes to
    // onSyncPending. A cart with a loyalty selection is settled through the
    // loyalty journal: online the server writes the sale and the recovery brings it here;
    // offline it is stored with its points pending and the request waits in the journal.
    QString completeSale(const CartState &cart, qint64 amountPaid,
                         const std::optional<QString> &paymentMethod,
                         const std::optional<QString> &receiptAccount = std::nullopt);

    // Stores the cart as a pending order without its loyalty selection and answers its id: a
    // resumed order still pending is written over in place (same id and number), any other cart
    // becomes a new order. Throws DiningTableClaimConflict when another pending order holds the
    // cart's table, here or in the cloud, and DirectWriteConflict for a cloud conflict on
    // another collection; the local store is then as before. Once stored, the order is held: a
    // later sync failure goes to onSyncPending. Does not move the data revision.
    QString holdOrder(const CartState &cart);

    // The cart of a stored order, to be resumed at the till; the empty cart when there is no
    // such order. The stored percentages stand: the restaurant defaults count as applied. A line
    // stored without a cost (a guest's, or one a cashier held) takes what its goods cost now,
    // as a line added at the till does.
    [[nodiscard]] CartState cartFromOrder(const QString &orderId) const;

    // Whether a failed local write was the one-pending-order-per-table index refusing it.
    [[nodiscard]] static bool isLocalDiningTableConflict(const std::exception &error);

private:
    struct OrderRef
    {
        QString id;
        QString number;
        bool resumed = false;
    };

    // Everything one sale wrote, as written.
    struct WrittenSale
    {
        OrderRef ref;
        OrdersCompanion order;
        QList<OrderItemsCompanion> items;
        QList<OrderItem> previousItems; // the lines a resumed order had
        OrderSaleRows rows;
        std::optional<OrderRow> previousOrder{}; // a resumed held order as it was
    };

    // Refuses raw materials, mirrors the production data when needed; the stock-tracked ids.
    // A failed mirror throws ProductionRuleException with mirrorFailure.
    [[nodiscard]] QSet<QString> checkProductionRules(const QList<QString> &itemIds, bool mayMirror,
                                                     const QString &mirrorFailure) const;
    static void refuseOutOfRange(const CartState &cart);
    void refusePendingLoyalty(LoyaltyJournal *journal) const;
    QString completeLoyaltySale(const CartState &cart, qint64 amountPaid,
                                const std::optional<QString> &paymentMethod,
                                const std::optional<QString> &receiptAccount,
                                const std::shared_ptr<LoyaltyJournal> &journal);
    // The "complete" request of a sale written (and about to be rolled back or kept) here,
    // inside its transaction; needs the recorder.
    [[nodiscard]] Json loyaltyRequest(const WrittenSale &sale, const CartState &cart,
                                      const QString &branch, bool online) const;
    // The stock-tracked ids among itemIds; refuses raw materials.
    [[nodiscard]] QSet<QString> trackedUnlessRaw(const QList<QString> &itemIds) const;
    // Builds and writes the sale; runs inside the caller's transaction.
    [[nodiscard]] WrittenSale writeSale(const CartState &cart, qint64 amountPaid,
                                        const std::optional<QString> &paymentMethod,
                                        const std::optional<QString> &receiptAccount,
                                        const QSet<QString> &tracked);
    // A held order being completed keeps its id and number; otherwise the next "SO-" of day.
    // New rows of one sale take their ids from one run.
    [[nodiscard]] OrderRef resolveOrderRef(const CartState &cart, const QString &day,
                                           IdGen::V4Run &ids) const;
    [[nodiscard]] OrdersCompanion orderRow(const OrderRef &ref, const CartState &cart,
                                           qint64 createdAt, const QString &status,
                                           const std::optional<QString> &paymentMethod,
                                           std::optional<qint64> paymentAmount) const;
    [[nodiscard]] QList<OrderItemsCompanion>
    itemRows(const QString &orderId, const CartState &cart, IdGen::V4Run &ids,
             const QHash<QString, qint64> &productionCost = {}) const;
    // Builds and writes the held order; runs inside the caller's transaction.
    [[nodiscard]] WrittenSale writeHeld(const CartState &cart);
    // The statement names the order by its cloud id when known, else (and always with
    // localStatementEntity) by the local id.
    [[nodiscard]] QList<SyncWriteOperation> saleRecords(const WrittenSale &sale,
                                                        bool localStatementEntity = false) const;
    // Hands the records over and applies the cloud's number; failures become a notice.
    void syncSale(const WrittenSale &sale, const QList<SyncWriteOperation> &records);
    // Sends the held order's records one by one; a cloud conflict undoes the local write.
    void syncHeld(const WrittenSale &held, const CartState &cart,
                  const QList<SyncWriteOperation> &records);
    void reportSyncPending(const QString &orderId, const QString &what,
                           const std::exception &error) const;
    // The local id behind an id that may come from a cloud list; the id itself when unmapped.
    [[nodiscard]] QString localIdOf(const QString &collection, const QString &id) const;
    [[nodiscard]] std::optional<QString> recorderBranch() const;

    Dependencies m_deps;
};
