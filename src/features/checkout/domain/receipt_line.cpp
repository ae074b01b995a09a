/*
 * Decides when a receipt line shows a variant: "Kopi" with item name "Kopi" has none, while
 * "Besar" gives the title "Kopi · Besar".
 */
#include "features/checkout/domain/receipt_line.h"

std::optional<QString> receiptVariant(const QString &name, const std::optional<QString> &itemName)
{
    if (!itemName || itemName->isEmpty() || *itemName == name)
        return std::nullopt;
    return itemName;
}

QString receiptLineTitle(const ReceiptLine &line)
{
    if (!line.variant || line.variant->isEmpty())
        return line.name;
    return line.name + QStringLiteral(" · ") + *line.variant;
}
