/*
 * Holds the rules that turn a cart into order amounts, and the mapping between order types and
 * their stored text. percentageAmount is the shared step: adjustmentAmount uses it for discounts
 * and extra costs given as a percentage, and orderCharges uses it for service and tax. For items
 * made on sale, the result of onSaleUnitCost is meant to go into orderLineAmounts, which does the
 * rounding.
 */
#include "domain/sale/order_rules.h"

#include "foundation/utils/money.h"

#include <algorithm>

QString OrderTypeX::storageName(OrderType type)
{
    switch (type) {
    case OrderType::DineIn:
        return QStringLiteral("DineIn");
    case OrderType::Delivery:
        return QStringLiteral("Delivery");
    case OrderType::Takeaway:
        // Takeaway shares the final return, which also answers for a value outside the enum.
        break;
    }
    return QStringLiteral("Takeaway");
}

OrderType OrderTypeX::fromStorage(const std::optional<QString> &stored, bool hasDiningTable)
{
    const QString text = stored.value_or(QString()).trimmed().toLower();
    if (text == QLatin1StringView("dinein") || text == QLatin1StringView("dine in"))
        return OrderType::DineIn;
    if (text == QLatin1StringView("delivery"))
        return OrderType::Delivery;
    if (text == QLatin1StringView("takeaway"))
        return OrderType::Takeaway;
    return hasDiningTable ? OrderType::DineIn : OrderType::Takeaway;
}

qint64 percentageAmount(qint64 base, qint64 percentage)
{
    qint64 product = 0;
    // Past 64 bits the share is still formed, in doubles, and held at the range's end when
    // rounded, instead of wrapping.
    if (__builtin_mul_overflow(percentage, base, &product))
        return roundHalfAwayFromZero(double(percentage) * double(base) / 100.0);
    // For example, 10 percent of 1255 is 12550 / 100 = 125.5, which rounds to 126.
    return roundHalfAwayFromZero(double(product) / 100.0);
}

qint64 adjustmentAmount(const std::optional<QString> &type, qint64 value, qint64 subtotal)
{
    // The match is exact, with no trimming or lower-casing as in fromStorage. An absent type
    // equals neither word and ends at 0.
    if (type == QStringLiteral("amount"))
        return value;
    if (type == QStringLiteral("percentage"))
        return percentageAmount(subtotal, value);
    return 0;
}

OrderCharges orderCharges(const OrderChargeInput &input)
{
    OrderCharges charges;
    using namespace MoneyMath;
    // The floor applies after the extra cost is added, so that cost first fills any shortfall:
    // 10000 - 12000 + 3000 gives 1000, not 3000.
    charges.base = std::max<qint64>(
        0, add(subtract(subtract(input.subtotal, input.discountAmount), input.redemption),
               input.additionalCostAmount));
    charges.serviceChargeAmount = percentageAmount(charges.base, input.serviceChargePercentage);
    // Tax builds on the already rounded service charge, so service must be set first. A base of
    // 10000 with 5 percent service and 10 percent tax gives 500, then 1050, and a total of 11550.
    charges.taxAmount =
        percentageAmount(add(charges.base, charges.serviceChargeAmount), input.taxPercentage);
    charges.total = add(add(charges.base, charges.serviceChargeAmount), charges.taxAmount);
    return charges;
}

OrderLineAmounts orderLineAmounts(double unitCost, qint64 price, qint64 qty)
{
    OrderLineAmounts amounts;
    // Rounding happens before multiplying so that totalCost agrees with the stored unit cost:
    // 333.4 for 3 pieces gives 333 and 999, not 1000.
    amounts.cost = roundHalfAwayFromZero(unitCost);
    amounts.totalCost = MoneyMath::multiply(amounts.cost, qty);
    amounts.subtotal = MoneyMath::multiply(price, qty);
    return amounts;
}

double onSaleUnitCost(qint64 materialCost, qint64 qty)
{
    return qty < 1 ? 0.0 : double(materialCost) / double(qty);
}
