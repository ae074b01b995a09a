#pragma once

#include <QString>

#include <optional>

// One printed order line, as every receipt, ticket and on-screen receipt reads it.
struct ReceiptLine
{
    QString name;                   // empty when the product is unknown
    std::optional<QString> variant; // none when empty or equal to the name
    qint64 qty = 0;
    qint64 price = 0;
    qint64 subtotal = 0; // as stored, never recomputed
    std::optional<QString> note;

    bool operator==(const ReceiptLine &) const = default;
};

// The variant as a line shows it: none when absent, empty or the product's own name.
[[nodiscard]] std::optional<QString> receiptVariant(const QString &name,
                                                    const std::optional<QString> &itemName);
// The name, joined with " · " and the variant when there is one (the printed form).
[[nodiscard]] QString receiptLineTitle(const ReceiptLine &line);
// "Dine In", "Takeaway" or "Delivery" for a stored order type (a table makes an unknown type
// dine-in).
[[nodiscard]] QString orderTypeLabel(const std::optional<QString> &stored, bool hasDiningTable);
