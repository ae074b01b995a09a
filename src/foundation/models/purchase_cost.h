#pragma once

#include <QString>

#include <optional>

// How a purchase updates the cost of the items it buys.
enum class CostMethod { None, Average, Last };

namespace CostMethodX {

// "None", "Average" or "Last".
[[nodiscard]] QString storageName(CostMethod method);
// The three stored texts map back; anything else counts as Average, as the column's default.
[[nodiscard]] CostMethod fromStorage(const QString &stored);

} // namespace CostMethodX

// An item's stock balance and cost just before a purchase line (cost 0 when it has none).
struct CostBasis
{
    qint64 balance = 0;
    double cost = 0.0;

    bool operator==(const CostBasis &) const = default;
};

// The amounts of one purchase line: price per purchase unit, purchase units, base units in one
// purchase unit (at least 1) and the base units going into stock.
struct PurchaseLineAmounts
{
    qint64 price = 0;
    qint64 qty = 0;
    qint64 conversionFactor = 1;
    qint64 baseQty = 0;

    bool operator==(const PurchaseLineAmounts &) const = default;
};

// The item's cost after the line, or none for CostMethod::None. "Average" weighs the stock on
// hand at the old cost against the line's amount and rounds half away from zero; a negative
// balance counts as no stock on hand, so that an overdrawn item cannot get a negative or inflated
// cost; without any units it keeps the old cost, rounded. "Last" is the price of one base unit.
[[nodiscard]] std::optional<double> costAfterPurchase(CostMethod method, const CostBasis &before,
                                                      const PurchaseLineAmounts &line);
