#pragma once

#include "data/local/daos/order_dao.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ProductionDao;
class StockDao;
class SyncRecorder;
struct CartState;

// The sale commit: a paid cart becomes a completed order with its lines, the on-sale production
// runs and their material use, the stock movements and the payment statement, written in one
// local transaction; in pro its sync records then go to the sync engine as one batch.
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

    struct Dependencies
    {
        OrderDao &orders;
        StockDao &stock;
        ProductionDao &production;
        std::shared_ptr<SyncRecorder> recorder{}; // none in lite
        bool isPro = false;
        bool canSeeCost = true; // false for a kasir: no cost ever leaves the device
        ProductionMirror productionMirror{};
        std::function<void()> onChanged{}; // bumps the data revision
        SyncPendingNotice onSyncPending{};
    };

    explicit CheckoutRepository(Dependencies dependencies);

    // Commits the cart as a completed order paid with amountPaid and answers its id. The receipt
    // goes to receiptAccount, else to the payment method's receipt account; none books no
    // statement. Throws AppException for an empty cart or an amount below the total,
    // ProductionRuleException, InsufficientProductionMaterialsException or the write's error,
    // with nothing stored. Once the sale is stored it is never reported as
    // failed: a later sync failure goes to onSyncPending.
    QString completeSale(const CartState &cart, qint64 amountPaid,
                         const std::optional<QString> &paymentMethod,
                         const std::optional<QString> &receiptAccount = std::nullopt);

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
    };

    // Refuses raw materials, mirrors the production data when needed; the stock-tracked ids.
    [[nodiscard]] QSet<QString> checkProductionRules(const QList<QString> &itemIds) const;
    void refuseRawMaterials(const QList<QString> &itemIds) const;
    // Builds and writes the sale; runs inside the caller's transaction.
    [[nodiscard]] WrittenSale writeSale(const CartState &cart, qint64 amountPaid,
                                        const std::optional<QString> &paymentMethod,
                                        const std::optional<QString> &receiptAccount,
                                        const QSet<QString> &tracked);
    // A held order being completed keeps its id and number; otherwise the next "SO-" of day.
    [[nodiscard]] OrderRef resolveOrderRef(const CartState &cart, const QString &day) const;
    [[nodiscard]] OrdersCompanion orderRow(const OrderRef &ref, const CartState &cart,
                                           qint64 createdAt, const QString &status,
                                           const std::optional<QString> &paymentMethod,
                                           std::optional<qint64> paymentAmount) const;
    [[nodiscard]] QList<SyncWriteOperation> saleRecords(const WrittenSale &sale) const;
    // Hands the records over and applies the cloud's number; failures become a notice.
    void syncSale(const WrittenSale &sale);
    void notifyLocalChanged() const;
    [[nodiscard]] std::optional<QString> recorderBranch() const;

    Dependencies m_deps;
};
