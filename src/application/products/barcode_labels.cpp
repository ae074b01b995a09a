/*
 * Decides which stored items of a product get a barcode label, how each label reads and how many
 * copies it prints. requests and total both take the count from copiesOf, so the sum matches the
 * requests when both get the same list and hash. requests keeps every item it is given; a list
 * that may hold blank SKUs goes through labelledItems first.
 */
#include "application/products/barcode_labels.h"

namespace BarcodeLabels {

QList<Item> labelledItems(const QList<Item> &items)
{
    QList<Item> out;
    for (const Item &item : items) {
        if (!item.sku.value_or(QString()).trimmed().isEmpty())
            out << item;
    }
    return out;
}

std::optional<QString> variantOf(const QString &productName, const Item &item)
{
    const QString name = item.name.value_or(QString());
    // The comparison is exact: under the product "Kopi" an item named "Kopi" has no variant, while
    // "kopi" gives the title "Kopi - kopi".
    if (name.isEmpty() || name == productName)
        return std::nullopt;
    return name;
}

QString titleOf(const QString &productName, const Item &item)
{
    const std::optional<QString> variant = variantOf(productName, item);
    return variant ? productName + QStringLiteral(" - ") + *variant : productName;
}

int copiesOf(const QHash<QString, int> &copies, const Item &item)
{
    return copies.value(item.id, minCopies);
}

int total(const QList<Item> &items, const QHash<QString, int> &copies)
{
    int sum = 0;
    for (const Item &item : items)
        sum += copiesOf(copies, item);
    return sum;
}

QList<BarcodeLabelRequest> requests(const QString &productName, const QList<Item> &items,
                                    const QHash<QString, int> &copies)
{
    QList<BarcodeLabelRequest> out;
    for (const Item &item : items) {
        BarcodeLabelRequest request;
        request.name = productName;
        request.price = item.price.value_or(0);
        request.qty = copiesOf(copies, item);
        request.sku = item.sku.value_or(QString());
        request.variant = variantOf(productName, item);
        out << request;
    }
    return out;
}

} // namespace BarcodeLabels
