/*
 * Converts a cost method to its stored text and back. The match on reading is exact, case
 * included, so "Last" gives Last but "last" gives Average.
 */
#include "data/local/tables/purchase_rules.h"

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
