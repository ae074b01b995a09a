/*
 * Builds cart lines from sellable items and derives changed copies, amounts and shown names
 * without modifying the source line.
 */
#include "domain/sale/cart_line.h"

#include "foundation/utils/money.h"

CartLine CartLine::of(const CartItem &item, qint64 qty)
{
    return CartLine{.itemId = item.itemId,
                    .productId = item.productId,
                    .name = item.name,
                    .variant = item.variant,
                    .price = item.price,
                    .cost = item.cost,
                    .qty = qty,
                    .stockEnabled = item.stockEnabled,
                    .note = std::nullopt};
}

CartLine CartLine::copyWith(std::optional<qint64> qty, std::optional<QString> note,
                            bool clearNote) const
{
    CartLine copy = *this;
    // An absent quantity keeps the current one; a given one is taken as it is, so keeping it
    // within 1 to maxQty is up to the caller.
    if (qty)
        copy.qty = *qty;
    if (clearNote)
        copy.note.reset();
    else if (note)
        copy.note = std::move(note);
    return copy;
}

qint64 CartLine::amount() const
{
    return MoneyMath::multiply(price, qty);
}

QString CartLine::displayName() const
{
    // An empty variant counts as none, which avoids a dangling separator.
    if (variant && !variant->isEmpty())
        return name + QStringLiteral(" · ") + *variant;
    return name;
}
