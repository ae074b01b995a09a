/*
 * Works out an item's cost after a purchase line and maps the costing method to and from its
 * stored text.
 */
#include "foundation/models/purchase_cost.h"

#include "foundation/utils/money.h"

#include <algorithm>

QString CostMethodX::storageName(CostMethod method)
{
    switch (method) {
    case CostMethod::None:
        return QStringLiteral("None");
    case CostMethod::Last:
        return QStringLiteral("Last");
    case CostMethod::Average:
        break;
    }
    return QStringLiteral("Average");
}

CostMethod CostMethodX::fromStorage(const QString &stored)
{
    if (stored == QLatin1StringView("None"))
        return CostMethod::None;
    if (stored == QLatin1StringView("Last"))
        return CostMethod::Last;
    return CostMethod::Average;
}

std::optional<double> costAfterPurchase(CostMethod method, const CostBasis &before,
                                        const PurchaseLineAmounts &line)
{
    switch (method) {
    case CostMethod::None:
        return std::nullopt;
    case CostMethod::Last:
        // With price 12000 and factor 12 this gives 1000. A factor below 1 counts as 1, which
        // avoids dividing by zero, and the result is not rounded.
        return double(line.price) / double(std::max<qint64>(line.conversionFactor, 1));
    case CostMethod::Average:
        break;
    }
    const qint64 onHand = std::max<qint64>(before.balance, 0);
    const qint64 units = line.baseQty + onHand;
    if (units <= 0)
        return double(roundHalfAwayFromZero(before.cost));
    // With 10 on hand at cost 100 and 2 purchase units at 1500 adding 20 base units, (1000 + 3000)
    // / 30 rounds to 133. Multiplying as doubles avoids integer overflow.
    const double value = double(onHand) * before.cost + double(line.price) * double(line.qty);
    return double(roundHalfAwayFromZero(value / double(units)));
}
