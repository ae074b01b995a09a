/*
 * Turns stored order data into the words a receipt prints. receiptLineTitle tests its variant only
 * for absent or empty, so a variant equal to the name must already have been dropped by
 * receiptVariant, or the name prints twice.
 */
#include "domain/checkout/receipt_line.h"

#include "domain/sale/order_rules.h"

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

QString orderTypeLabel(const std::optional<QString> &stored, bool hasDiningTable)
{
    switch (OrderTypeX::fromStorage(stored, hasDiningTable)) {
    case OrderType::DineIn:
        return QStringLiteral("Dine In");
    case OrderType::Delivery:
        return QStringLiteral("Delivery");
    case OrderType::Takeaway:
        break;
    }
    return QStringLiteral("Takeaway");
}
