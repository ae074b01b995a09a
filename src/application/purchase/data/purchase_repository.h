#pragma once

#include "foundation/models/purchase_cost.h"
#include "data/local/tables/purchase_tables.h"
#include "data/sync/sync_write_operation.h"
#include "application/purchase/data/purchase_detail.h"
#include "domain/purchase/purchase_models.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PurchaseDao;
class SyncRecorder;

// What a new purchase records; the form has checked it.
struct NewPurchase
{
    QString supplierId{};
    QString supplierName{};
    std::optional<QString> supplierPhone{};
    QString payFromAccount{};
    CostMethod costMethod = CostMethod::Average;
    bool stockAdjustment = true;
    QList<PurchaseLineInput> lines{};
    // The id to record it under, kept by the form across its saves; a new one when none.
    std::optional<QString> requestId{};

    bool operator==(const NewPurchase &) const = default;
};

// A recorded purchase. allQueued is false when its sync records could not all be handed to the
// sync queue; the purchase stands all the same.
struct CreatedPurchase
{
    QString id{};
    bool allQueued = true;

    bool operator==(const CreatedPurchase &) const = default;
};

// Purchases from suppliers: recording and voiding them with their sync records, and their local
// reads. Blocking; throws the store's errors.
class PurchaseRepository final
{
public:
    static constexpr int PageSize = 50;

    // recorder: none in lite.
    PurchaseRepository(PurchaseDao &dao, std::shared_ptr<SyncRecorder> recorder);

    // Records the purchase, its stock-in, the items' new costs and its payment in one
    // transaction, then queues them. Throws AppException before any write when an amount does
    // not fit in 64 bits; throws nothing once the transaction has committed. A request id that
    // is already recorded books and queues nothing again.
    CreatedPurchase create(const NewPurchase &purchase);
    // Voids a "Completed" purchase, optionally refunding its payment and taking its stock back;
    // false when there is no such purchase or it is no longer "Completed". Moves no signal.
    bool voidPurchase(const QString &id, bool refundPayment, bool returnStock);

    // One page of PageSize purchases, newest first, void ones included.
    [[nodiscard]] QList<PurchaseListItem> list(const PurchaseFilter &filter, int offset) const;
    [[nodiscard]] PurchaseListSummary summary(const PurchaseFilter &filter) const;
    [[nodiscard]] QList<PurchaseLineDetail> lines(const QString &purchaseId) const;
    [[nodiscard]] std::optional<PurchaseRow> getPurchase(const QString &id) const;

private:
    // Hands the stock rows written to the recorder, each booked to its own branch.
    [[nodiscard]] QList<SyncWriteOperation> stockRecords(const QList<qint64> &ids) const;

    PurchaseDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
};
