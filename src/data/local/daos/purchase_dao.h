#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/purchase_tables.h"
#include "data/local/tables/stock_tables.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class DatabaseConnection;
class DatabaseContext;
class ResultRow;

// Purchases from suppliers: recording one with its lines, stock-in, cost update and payment,
// voiding one, the day counts behind their numbers, the purchase list and the purchase report.
class PurchaseDao final
{
public:
    static constexpr int PageSize = 50;
    static constexpr int SupplierLimit = 8;

    // What a purchase writes besides its head and lines.
    struct Effects
    {
        // One stock-in row per line of a stock-tracked item when the purchase adjusts stock;
        // the branch is left for savePurchase to fill.
        QList<StocksCompanion> stockRows{};
        // Item id and its cost after the line, in line order; none for the "None" method.
        QList<std::pair<QString, double>> newCosts{};

        bool operator==(const Effects &) const = default;
    };

    struct ListRow
    {
        QString id{};
        QString number{};
        QString supplierName{};
        std::optional<qint64> total{};
        QString status{};
        qint64 createdAt = 0;

        bool operator==(const ListRow &) const = default;
    };

    struct Totals
    {
        qint64 total = 0;
        qint64 cnt = 0;

        bool operator==(const Totals &) const = default;
    };

    struct SupplierTotal
    {
        QString name{};
        qint64 cnt = 0;
        qint64 total = 0;

        bool operator==(const SupplierTotal &) const = default;
    };

    struct LineDetail
    {
        QString id{};
        std::optional<qint64> price{};
        std::optional<qint64> qty{};
        std::optional<qint64> subtotal{};
        std::optional<qint64> baseQty{};
        std::optional<QString> unitName{};
        std::optional<QString> productName{};
        std::optional<QString> itemName{};

        bool operator==(const LineDetail &) const = default;
    };

    explicit PurchaseDao(DatabaseContext &db);

    // The stock rows and new costs of a purchase, by its cost method and stock flag, against the
    // items' current balances and costs. Lines are taken in order, each one seeing the balance
    // and cost left by the lines before it, so an item bought on two lines ends as if bought on
    // one.
    [[nodiscard]] Effects planPurchase(const PurchaseCompanion &purchase,
                                       const QList<PurchaseItemsCompanion> &lines) const;
    // Inserts the purchase, its lines and the stock rows (branch defaulting to the active one),
    // sets the new costs and inserts the payment when one is given, in one transaction. The
    // caller gives none for a purchase worth nothing. Returns the ids of the stock rows written,
    // in order.
    QList<qint64> savePurchase(const PurchaseCompanion &purchase,
                               const QList<PurchaseItemsCompanion> &lines, const Effects &effects,
                               const std::optional<AccountStatementsCompanion> &payment);
    // Voids a "Completed" purchase; optionally takes its stock-in back (in the branch it went
    // into, without a sufficiency check) and refunds its payment with the given statement id and
    // number. Only rows of this purchase are reversed. Returns the ids of the stock rows written
    // (empty without a stock return); none when the purchase is missing or not "Completed", and
    // then nothing is written. Throws AppException, writing nothing, when its stock rows cannot
    // be told from those of another purchase with the same number.
    std::optional<QList<qint64>> voidPurchase(qint64 at, const QString &purchaseId,
                                              bool refundPayment, bool reverseStock,
                                              const QString &refundStatementId,
                                              const QString &refundStatementNumber);

    [[nodiscard]] std::optional<PurchaseRow> getPurchase(const QString &purchaseId) const;
    [[nodiscard]] std::optional<AccountStatement> statementById(const QString &statementId) const;
    [[nodiscard]] std::optional<Item> getItem(const QString &itemId) const;
    // The stock rows with these ids, in id order, deleted ones included.
    [[nodiscard]] QList<Stock> stockRowsByIds(const QList<qint64> &ids) const;
    // The item's live stock within the active stock branch.
    [[nodiscard]] qint64 lastStockBalance(const QString &itemId) const;

    // Rows created within [start, end], both seconds included.
    [[nodiscard]] qint64 purchaseSeqToday(qint64 start, qint64 end) const;
    [[nodiscard]] qint64 statementSeqToday(qint64 start, qint64 end) const;
    // "PO/" + today's "yyMMdd" + "/" + today's purchase count plus one.
    [[nodiscard]] QString nextPurchaseNumber() const;
    // "TRX/" (payment) or "VOID/" (refund) + "yyMMdd/" + today's statement count plus one.
    [[nodiscard]] QString nextPaymentNumber() const;
    [[nodiscard]] QString nextRefundNumber() const;

    // A page of live purchases, void ones included, newest first. A blank search matches all; the
    // date range applies only when both ends are given (both included).
    [[nodiscard]] QList<ListRow> purchaseListRows(std::optional<qint64> start, int offset,
                                                  const QString &search,
                                                  std::optional<qint64> end) const;
    [[nodiscard]] Totals purchaseListSummary(std::optional<qint64> start, const QString &search,
                                             std::optional<qint64> end) const;
    // Completed purchases created within [start, end].
    [[nodiscard]] Totals purchaseSummary(qint64 start, qint64 end) const;
    // The same purchases by supplier name, largest total first, at most SupplierLimit.
    [[nodiscard]] QList<SupplierTotal> purchaseBySupplier(qint64 start, qint64 end) const;
    [[nodiscard]] QList<LineDetail> purchaseItemsDetailed(const QString &purchaseId) const;

private:
    QList<qint64> writeStockReversal(DatabaseConnection &connection, qint64 at,
                                     const PurchaseRow &purchase);
    // The purchase's stock-in rows summed per item and branch: those of its note and time, or of
    // its payment's time, or of its note alone while no other purchase has its number.
    [[nodiscard]] QList<ResultRow> ownStockIn(DatabaseConnection &connection,
                                              const PurchaseRow &purchase) const;
    void writeRefund(DatabaseConnection &connection, qint64 at, const PurchaseRow &purchase,
                     const QString &statementId, const QString &statementNumber);

    DatabaseContext &m_db;
};
