/*
 * Copies and orders purchase filters and joins product and item names for display. copyWith treats
 * an absent argument as "keep".
 */
#include "domain/purchase/purchase_models.h"

#include <tuple>

PurchaseFilter PurchaseFilter::copyWith(std::optional<QString> search, std::optional<qint64> from,
                                        std::optional<qint64> to,
                                        std::optional<QString> periodLabel) const
{
    PurchaseFilter next = *this;
    if (search)
        next.search = *search;
    if (from)
        next.from = from;
    if (to)
        next.to = to;
    if (periodLabel)
        next.periodLabel = *periodLabel;
    return next;
}

bool PurchaseFilter::operator<(const PurchaseFilter &other) const
{
    // An absent date sorts before any set one. The label takes part too, so equal dates under
    // different labels remain separate keys.
    return std::tie(search, from, to, periodLabel)
           < std::tie(other.search, other.from, other.to, other.periodLabel);
}

QString purchaseLineName(const QString &productName, const QString &itemName)
{
    if (itemName.isEmpty())
        return productName;
    return productName + QStringLiteral(" · ") + itemName;
}
