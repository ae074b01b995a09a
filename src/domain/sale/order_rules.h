#pragma once

#include <QString>

#include <optional>

// The kind of an order, stored in orders.order_type as "DineIn", "Takeaway" or "Delivery".
enum class OrderType { DineIn, Takeaway, Delivery };

namespace OrderTypeX {

[[nodiscard]] QString storageName(OrderType type);
// Trimmed and lower-cased: "dinein" and "dine in" give DineIn, "delivery" and "takeaway" their
// type; anything else, or no text, gives DineIn when the order has a table, else Takeaway.
[[nodiscard]] OrderType fromStorage(const std::optional<QString> &stored,
                                    bool hasDiningTable = false);

} // namespace OrderTypeX

// round(percentage × base / 100), the product taken in 64-bit integers, halves away from zero.
[[nodiscard]] qint64 percentageAmount(qint64 base, qint64 percentage);

// discount_amount or additional_cost_amount from its stored type: "amount" gives the value,
// "percentage" that percentage of the subtotal, no type (or another text) 0.
[[nodiscard]] qint64 adjustmentAmount(const std::optional<QString> &type, qint64 value,
                                      qint64 subtotal);

struct OrderChargeInput
{
    qint64 subtotal = 0;
    qint64 discountAmount = 0;
    qint64 redemption = 0; // rupiah value of the loyalty points redeemed
    qint64 additionalCostAmount = 0;
    qint64 serviceChargePercentage = 0;
    qint64 taxPercentage = 0;
};

struct OrderCharges
{
    qint64 base = 0;
    qint64 serviceChargeAmount = 0;
    qint64 taxAmount = 0;
    qint64 total = 0;

    bool operator==(const OrderCharges &other) const = default;
};

// The money rule of an order row:
// base = max(0, subtotal − discount − redemption + extra cost), service on the base, tax on the
// base plus service, total the sum of the three.
[[nodiscard]] OrderCharges orderCharges(const OrderChargeInput &input);

struct OrderLineAmounts
{
    qint64 cost = 0;      // unit cost, whole rupiah
    qint64 totalCost = 0; // cost × qty
    qint64 subtotal = 0;  // price × qty

    bool operator==(const OrderLineAmounts &other) const = default;
};

// The money columns of an order line from the cart line's real unit cost.
[[nodiscard]] OrderLineAmounts orderLineAmounts(double unitCost, qint64 price, qint64 qty);
// Unit cost of an item made on sale: the production's material cost over the line's quantity
// (0 for a quantity below 1), to be rounded by orderLineAmounts.
[[nodiscard]] double onSaleUnitCost(qint64 materialCost, qint64 qty);
