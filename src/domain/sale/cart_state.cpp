/*
 * Derives new cart values from changes, computes the order's amounts and trims lines to stock.
 * copyWith settles the loyalty selection first, then the remaining fields. No amount is cached:
 * the lines feed the subtotal, which feeds the discount and extra cost, and charges passes these
 * with the redemption and percentages to orderCharges, from which service, tax and total are read.
 * Stock checking hands trimmed lines back to copyWith, so the same loyalty rules apply.
 */
#include "domain/sale/cart_state.h"

#include "foundation/utils/money.h"

namespace {

// Without a type the value has no effect. With a subtotal of 50000, a value of 10 means 5000 as a
// percentage and 10 as an amount.
qint64 adjustment(const std::optional<AdjustType> &type, qint64 value, qint64 subtotal)
{
    if (!type)
        return 0;
    return *type == AdjustType::Percentage ? percentageAmount(subtotal, value) : value;
}

// Type and value are replaced independently: giving only a new type reinterprets the current
// value, so an amount of 10 becomes 10 percent.
void applyAdjustment(std::optional<AdjustType> &type, qint64 &value,
                     const std::optional<AdjustType> &givenType,
                     const std::optional<qint64> &givenValue, bool clear)
{
    if (clear) {
        type.reset();
        value = 0;
        return;
    }
    if (givenType)
        type = givenType;
    if (givenValue)
        value = *givenValue;
}

// Whether a change touches what the redeemed points were chosen against.
bool changesAmounts(const CartChange &change)
{
    // The table name and the restaurant-defaults flag are left out because they feed no amount. A
    // new field that affects the amounts has to be listed here, or the redeemed points would
    // outlive the change.
    return change.lines || change.discountType || change.discountValue || change.additionalType
           || change.additionalValue || change.taxPercentage || change.serviceChargePercentage
           || change.orderType || change.diningTableId || change.clearDiscount
           || change.clearAdditional || change.clearDiningTable;
}

} // namespace

QString AdjustTypeX::storageName(AdjustType type)
{
    return type == AdjustType::Percentage ? QStringLiteral("percentage") : QStringLiteral("amount");
}

CartState CartState::copyWith(const CartChange &change) const
{
    // The loyalty branches below exclude each other, in order of rank. A selection given together
    // with a customer of another id is therefore dropped, and has to be set in a later change.
    CartState next = *this;

    // The selection is decided against the customer as it was before this change.
    if (change.clearLoyalty || change.clearCustomer)
        next.loyalty.reset();
    else if (change.customer && (!customer || customer->id != change.customer->id))
        next.loyalty.reset();
    else if (change.loyalty)
        next.loyalty = change.loyalty;
    else if (changesAmounts(change) && loyalty)
        next.loyalty = loyalty->withRedemption(0);

    if (change.lines)
        next.lines = *change.lines;
    if (change.clearCustomer)
        next.customer.reset();
    else if (change.customer)
        next.customer = change.customer;

    applyAdjustment(next.discountType, next.discountValue, change.discountType,
                    change.discountValue, change.clearDiscount);
    applyAdjustment(next.additionalType, next.additionalValue, change.additionalType,
                    change.additionalValue, change.clearAdditional);

    if (change.clearResumed) {
        next.resumedOrderId.reset();
        next.resumedOrderNumber.reset();
    }
    if (change.clearDiningTable) {
        next.diningTableId.reset();
        next.diningTableName.reset();
    } else {
        // Id and name are set separately, so a change that gives only the id keeps the previous
        // table's name.
        if (change.diningTableId)
            next.diningTableId = change.diningTableId;
        if (change.diningTableName)
            next.diningTableName = change.diningTableName;
    }

    if (change.orderType)
        next.orderType = *change.orderType;
    if (change.taxPercentage)
        next.taxPercentage = *change.taxPercentage;
    if (change.serviceChargePercentage)
        next.serviceChargePercentage = *change.serviceChargePercentage;
    if (change.restaurantDefaultsApplied)
        next.restaurantDefaultsApplied = *change.restaurantDefaultsApplied;
    return next;
}

qint64 CartState::subtotal() const
{
    qint64 sum = 0;
    for (const CartLine &line : lines)
        sum = MoneyMath::add(sum, line.amount());
    return sum;
}

qint64 CartState::discountAmount() const
{
    return adjustment(discountType, discountValue, subtotal());
}

qint64 CartState::additionalAmount() const
{
    return adjustment(additionalType, additionalValue, subtotal());
}

// The one source of base, service, tax and total, so these figures agree with each other. Each
// call walks the lines three times, once directly and once for each adjustment, which is why
// amountsInRange holds on to the result.
OrderCharges CartState::charges() const
{
    return orderCharges({.subtotal = subtotal(),
                         .discountAmount = discountAmount(),
                         .redemption = loyalty ? loyalty->redemptionAmount() : 0,
                         .additionalCostAmount = additionalAmount(),
                         .serviceChargePercentage = serviceChargePercentage,
                         .taxPercentage = taxPercentage});
}

qint64 CartState::restaurantChargeBase() const
{
    return charges().base;
}

qint64 CartState::serviceChargeAmount() const
{
    return charges().serviceChargeAmount;
}

qint64 CartState::taxAmount() const
{
    return charges().taxAmount;
}

qint64 CartState::total() const
{
    return charges().total;
}

qint64 CartState::itemCount() const
{
    qint64 units = 0;
    for (const CartLine &line : lines)
        units = MoneyMath::add(units, line.qty);
    return units;
}

bool CartState::amountsInRange() const
{
    for (const CartLine &line : lines) {
        if (!MoneyMath::inRange(line.amount()))
            return false;
    }
    // The parts are tested besides the total because a total in range can hide an oversized part,
    // such as a huge subtotal offset by a huge discount.
    const OrderCharges all = charges();
    return MoneyMath::inRange(subtotal()) && MoneyMath::inRange(discountAmount())
           && MoneyMath::inRange(additionalAmount()) && MoneyMath::inRange(all.total);
}

// The pointer leads into this cart's own list, so it must not be kept beyond the cart or a change
// to its lines.
const CartLine *CartState::lineOf(const QString &itemId) const
{
    for (const CartLine &line : lines) {
        if (line.itemId == itemId)
            return &line;
    }
    return nullptr;
}

CartStockCheck CartState::checkedAgainst(const QHash<QString, qint64> &balances) const
{
    CartLoadResult result;
    QList<CartLine> kept;
    kept.reserve(lines.size());
    // Each line is held against the full balance, which relies on no two lines sharing an itemId.
    // A quantity of 5 becomes 3 at a balance of 3 and is dropped at 0; without a known balance it
    // stays 5.
    for (const CartLine &line : lines) {
        const auto balance = balances.constFind(line.itemId);
        if (!line.stockEnabled || balance == balances.constEnd()) {
            kept << line;
        } else if (*balance < 1) {
            ++result.removed;
        } else if (*balance < line.qty) {
            kept << line.copyWith(*balance);
            ++result.adjusted;
        } else {
            kept << line;
        }
    }
    // Returns the cart without going through copyWith, where even identical lines count as a
    // change of amounts and would reset the redeemed points.
    if (result.adjusted == 0 && result.removed == 0)
        return {*this, result};
    return {copyWith({.lines = kept, .clearResumed = kept.isEmpty()}), result};
}
