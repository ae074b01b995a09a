#pragma once

#include "data/local/stock_mutation.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/order_tables.h"
#include "data/local/tables/production_tables.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class DatabaseConnection;
class DatabaseContext;

// What a completed sale writes besides its head and lines; a held order has none of it.
struct OrderSaleRows
{
    QList<ProductionsCompanion> productionRows{};
    QList<ProductionMaterialsCompanion> productionMaterialRows{};
    QList<AtomicStockMutation> stockMutations{};
    // Item id and its new whole-rupiah cost, applied in list order.
    QList<std::pair<QString, qint64>> itemCostUpdates{};
    std::optional<AccountStatementsCompanion> statement{};
};

// Orders and their lines: the sale, hold and void transactions, renumbering, the reads of one
// order and the sale and statement numbers.
class OrderDao final
{
public:
    using SaleRows = OrderSaleRows;

    // A line for rebuilding a cart; the names and the stock flag are none when the product or
    // item row is missing.
    struct CartLine
    {
        std::optional<QString> itemId;
        std::optional<QString> productId;
        std::optional<qint64> price;
        std::optional<qint64> cost;
        std::optional<qint64> qty;
        std::optional<QString> note;
        std::optional<QString> productName;
        std::optional<QString> itemName;
        std::optional<bool> stockEnabled;
        std::optional<double> itemCost; // the item's cost now
    };

    // A line for the receipt.
    struct ReceiptLine
    {
        QString id;
        std::optional<qint64> qty;
        std::optional<qint64> price;
        std::optional<qint64> subtotal;
        std::optional<QString> note;
        std::optional<QString> productName;
        std::optional<QString> itemName;
    };

    struct TableSummary
    {
        QString id;
        QString name;
        std::optional<QString> area;
    };

    explicit OrderDao(DatabaseContext &db);

    // Runs body in one transaction of the database: the reads and writes made in it, the ones
    // below included, see and commit one state. A throw rolls it all back.
    void transaction(const std::function<void()> &body);

    // Inserts the order, its lines, productions and their materials, applies the stock
    // mutations, sets the item costs and inserts the statement, all in one transaction.
    // Throws AtomicInsufficientStockException (nothing written) on a strict shortage.
    void saveOrder(const OrdersCompanion &order, const QList<OrderItemsCompanion> &items,
                   const SaleRows &sale = {});
    // Writes a resumed held order over the row with that id: its present columns, new lines in
    // place of all old ones, then the sale rows. Returns the lines it had before.
    QList<OrderItem> replaceOrder(const OrdersCompanion &order, const QString &orderId,
                                  const QList<OrderItemsCompanion> &items,
                                  const SaleRows &sale = {});
    // Undoes a refused hold: removes a new order, or puts back the previous row and lines.
    void rollbackSavedOrder(const QString &orderId, const QList<OrderItem> &previousItems,
                            const std::optional<OrderRow> &previous);

    [[nodiscard]] std::optional<OrderRow> getOrder(const QString &orderId) const;
    // Writes the present columns of fields over the order's row.
    void updateOrder(const QString &orderId, const OrdersCompanion &fields);
    // Every line of the order, deleted-flagged ones included.
    [[nodiscard]] QList<OrderItem> itemsOfOrder(const QString &orderId) const;
    [[nodiscard]] QList<CartLine> orderItemsForCart(const QString &orderId) const;
    [[nodiscard]] QList<ReceiptLine> orderItemsDetailed(const QString &orderId) const;
    [[nodiscard]] std::optional<TableSummary> diningTableSummary(const QString &tableId) const;
    // The account a live payment method books its receipts to.
    [[nodiscard]] std::optional<QString> receiptAccount(const QString &paymentMethod) const;
    [[nodiscard]] std::optional<AccountStatement> statementById(const QString &statementId) const;
    [[nodiscard]] QList<Production> productionsOfOrder(const QString &orderId) const;

    // "SO-" + date part + one more than the highest running part stored under that prefix.
    [[nodiscard]] QString nextOrderNumber(const QString &datePart) const;
    // "TRX/" + date part + "/" + the same rule over the statements.
    [[nodiscard]] QString nextStatementNumber(const QString &datePart) const;
    // Statements created within [start, end], both ends included.
    [[nodiscard]] qint64 countToday(qint64 start, qint64 end) const;

    // Cancels a "Completed" or "Saved" order. For a sale it also returns the deducted stock (when
    // asked), voids its productions, puts back the costs they raised, and refunds the payment
    // (when asked) with the given statement id and number. False when the order is missing, in
    // another status, or changed status meanwhile; then nothing is written. heldOnly refuses a
    // sale, so that a pending order paid meanwhile is never voided by its delete.
    bool voidOrder(qint64 at, const QString &orderId, bool refundPayment, bool restoreStock,
                   const QString &refundStatementId, const QString &refundStatementNumber,
                   bool heldOnly = false);
    // Gives the order the cloud's number and rewrites the "Penjualan " texts of its rows; an
    // order missing here is left alone. One transaction, as takeNumber.
    void applyAuthoritativeOrderNumber(const QString &number, const QString &orderId);
    // The order of orderId, here or still to come from the cloud, takes the number the cloud
    // gave it: another order holding that number here first moves to a free number of the same
    // day, its texts with it (the cloud gives each number once, so the holder's is one not
    // sent yet or one the cloud has since replaced), then the order's own texts follow. Runs in
    // the caller's transaction.
    static void takeNumber(DatabaseConnection &connection, const QString &orderId,
                           const QString &number);
    // The item's stock balance in the active stock branch.
    [[nodiscard]] qint64 lastStockBalance(const QString &item) const;

private:
    void writeSale(DatabaseConnection &connection, const QList<OrderItemsCompanion> &items,
                   const SaleRows &sale);
    void restoreSaleStock(DatabaseConnection &connection, qint64 at, const QString &orderId,
                          const QString &number);
    void writeRefund(DatabaseConnection &connection, qint64 at, const QString &orderId,
                     const QString &number, const QString &statementId,
                     const QString &statementNumber);
    // Sets the order's number and rewrites the texts that carry the old one.
    static void renumber(DatabaseConnection &connection, const QString &orderId,
                         const QString &from, const QString &to);
    // The yyMMdd of a sale number, or today's.
    [[nodiscard]] static QString datePartOf(const QString &number);

    DatabaseContext &m_db;
};
