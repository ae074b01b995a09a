#pragma once

#include "domain/sale/order_rules.h"
#include "domain/sale/cart_line.h"
#include "domain/sale/loyalty_selection.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The kind of a discount or an extra cost: a rupiah amount or a whole percent of the subtotal.
enum class AdjustType { Amount, Percentage };

namespace AdjustTypeX {

// "amount" or "percentage", as orders store it.
[[nodiscard]] QString storageName(AdjustType type);

} // namespace AdjustTypeX

// The customer picked for the order; the cart compares ids and shows the name.
struct CartCustomer
{
    QString id{};
    QString name{};
    std::optional<QString> phone{};

    bool operator==(const CartCustomer &) const = default;
};

// A stock-checked add of one unit: available is the item's known balance, -1 when none was read.
struct CartAddResult
{
    qint64 added = 0;
    qint64 rejected = 0;
    qint64 available = -1;

    bool operator==(const CartAddResult &) const = default;
};

// A cart checked against stock: lines cut down to their balance, and lines dropped.
struct CartLoadResult
{
    qint64 adjusted = 0;
    qint64 removed = 0;

    bool operator==(const CartLoadResult &) const = default;
};

// What a copyWith changes. A value that is given replaces the current one; a clear flag wins
// over a value given in the same change. The resumed-order link can be cleared, never set.
struct CartChange
{
    std::optional<LoyaltySelection> loyalty{};
    std::optional<QList<CartLine>> lines{};
    std::optional<CartCustomer> customer{};
    std::optional<AdjustType> discountType{};
    std::optional<qint64> discountValue{};
    std::optional<AdjustType> additionalType{};
    std::optional<qint64> additionalValue{};
    std::optional<QString> diningTableId{};
    std::optional<QString> diningTableName{};
    std::optional<OrderType> orderType{};
    std::optional<int> taxPercentage{};
    std::optional<int> serviceChargePercentage{};
    std::optional<bool> restaurantDefaultsApplied{};
    bool clearDiscount = false;
    bool clearAdditional = false;
    bool clearCustomer = false;
    bool clearLoyalty = false;
    bool clearResumed = false;
    bool clearDiningTable = false;
};

struct CartStockCheck;

// The order being built at the till. Immutable: every change is a new value from copyWith, and
// every amount is derived on demand. A default-constructed value is the empty cart.
struct CartState
{
    std::optional<LoyaltySelection> loyalty{};
    QList<CartLine> lines{}; // in the order the items were first added
    std::optional<CartCustomer> customer{};
    std::optional<AdjustType> discountType{};
    qint64 discountValue = 0; // rupiah or percent
    std::optional<AdjustType> additionalType{};
    qint64 additionalValue = 0; // rupiah or percent
    std::optional<QString> resumedOrderId{};
    std::optional<QString> resumedOrderNumber{};
    std::optional<QString> diningTableId{};
    std::optional<QString> diningTableName{};
    OrderType orderType = OrderType::Takeaway;
    int taxPercentage = 0;
    int serviceChargePercentage = 0;
    // The restaurant defaults were applied, or the percentages were set by hand.
    bool restaurantDefaultsApplied = false;

    // A change of the amounts (lines, adjustments, percentages, order type, table) keeps the
    // loyalty selection with no points redeemed; a customer with another id drops it.
    [[nodiscard]] CartState copyWith(const CartChange &change) const;

    [[nodiscard]] qint64 subtotal() const;
    [[nodiscard]] qint64 discountAmount() const;
    [[nodiscard]] qint64 additionalAmount() const;
    // Subtotal less discount and redeemed points plus extra cost, never below 0.
    [[nodiscard]] qint64 restaurantChargeBase() const;
    [[nodiscard]] qint64 serviceChargeAmount() const;
    // Taken on the base plus service.
    [[nodiscard]] qint64 taxAmount() const;
    [[nodiscard]] qint64 total() const;
    // Units, not lines.
    [[nodiscard]] qint64 itemCount() const;
    [[nodiscard]] bool isEmpty() const { return lines.isEmpty(); }
    // Every line amount, the subtotal, the adjustments and the total can be stored and sent;
    // a cart that fails this is never sold or held.
    [[nodiscard]] bool amountsInRange() const;
    static constexpr const char *amountsOutOfRangeMessage =
        "Total transaksi terlalu besar untuk diproses. Kurangi jumlah atau harga item.";

    // The item's line, or null.
    [[nodiscard]] const CartLine *lineOf(const QString &itemId) const;
    // Each stock-tracked line whose item has a known balance is cut down to it, or dropped when
    // it is below 1; other lines stay. Unchanged lines keep the loyalty points; otherwise the
    // lines are set through copyWith (points back to 0) and a cart left empty loses its resumed
    // order.
    [[nodiscard]] CartStockCheck checkedAgainst(const QHash<QString, qint64> &balances) const;

    bool operator==(const CartState &) const = default;

private:
    [[nodiscard]] OrderCharges charges() const;
};

struct CartStockCheck
{
    CartState state;
    CartLoadResult result;
};
