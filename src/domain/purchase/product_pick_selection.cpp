/*
 * Keeps the picks of a multi-picker as ready purchase lines, in tick order. An item id is held at
 * most once: toggle removes a picked item instead of adding it again, and toggleAll checks
 * contains before each append. Label and cost are fixed at the moment of picking.
 */
#include "domain/purchase/product_pick_selection.h"

#include "foundation/utils/money.h"
#include "domain/purchase/purchase_models.h"

namespace {

PickedItem pickOf(const QString &productName, const PickableItem &item)
{
    return PickedItem{item.productId, item.id,
                      ProductPickSelection::labelOf(productName, item.name),
                      roundHalfAwayFromZero(item.cost)};
}

} // namespace

void ProductPickSelection::toggle(const QString &productName, const PickableItem &item)
{
    for (qsizetype i = 0; i < m_picked.size(); ++i) {
        if (m_picked.at(i).itemId == item.id) {
            m_picked.removeAt(i);
            return;
        }
    }
    m_picked << pickOf(productName, item);
}

void ProductPickSelection::toggleAll(const QString &productName, const QList<PickableItem> &items)
{
    if (items.isEmpty())
        return;
    // With 2 of 3 items picked the counts differ, so only the missing one is added below; with 3
    // of 3 each toggle acts as a removal.
    if (countOf(items) == items.size()) {
        for (const PickableItem &item : items)
            toggle(productName, item);
        return;
    }
    for (const PickableItem &item : items) {
        if (!contains(item.id))
            m_picked << pickOf(productName, item);
    }
}

bool ProductPickSelection::contains(const QString &itemId) const
{
    for (const PickedItem &picked : m_picked) {
        if (picked.itemId == itemId)
            return true;
    }
    return false;
}

int ProductPickSelection::countOf(const QList<PickableItem> &items) const
{
    int n = 0;
    for (const PickableItem &item : items)
        n += contains(item.id) ? 1 : 0;
    return n;
}

QString ProductPickSelection::labelOf(const QString &productName, const QString &itemName)
{
    // purchaseLineName tests only for empty, so a name of spaces is emptied first. Any other name
    // passes untrimmed.
    return purchaseLineName(productName, itemName.trimmed().isEmpty() ? QString() : itemName);
}

PickCheck ProductPickSelection::checkOf(int variantCount, int picked)
{
    // For 3 variants, 0 picks are Unticked, 1 or 2 Partial, and 3 Ticked.
    if (variantCount > 1) {
        if (picked <= 0)
            return PickCheck::Unticked;
        return picked >= variantCount ? PickCheck::Ticked : PickCheck::Partial;
    }
    return picked >= 1 ? PickCheck::Ticked : PickCheck::Unticked;
}

QString ProductPickSelection::confirmLabel() const
{
    return m_picked.isEmpty() ? QStringLiteral("Tambahkan")
                              : QStringLiteral("Tambahkan (%1)").arg(m_picked.size());
}
