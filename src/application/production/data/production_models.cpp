/*
 * Builds the display names of production rows by one shared rule: "Kopi" with item "Besar" gives
 * "Kopi · Besar", with item "Kopi" just "Kopi".
 */
#include "application/production/data/production_models.h"

QString itemDisplayName(const QString &productName, const QString &itemName)
{
    if (itemName.isEmpty() || itemName == productName)
        return productName;
    return productName + QStringLiteral(" · ") + itemName;
}

QString RecipeComponentView::displayName() const
{
    return itemDisplayName(productName, itemName);
}

QString ProductionListItem::displayName() const
{
    return itemDisplayName(productName, itemName);
}
