#pragma once

#include "domain/sale/cart_state.h"

#include <QList>
#include <QString>

#include <optional>

struct MaterialShortage;

// The checks and texts of the till's way from the cart to a sale, free of screens.
namespace CheckoutRules {

// What the stock re-check changed, as one notice; none when nothing was cut or removed.
[[nodiscard]] std::optional<QString> stockAdjustedNotice(const CartLoadResult &result);
// The refusal of a held order whose dining table another open order holds.
[[nodiscard]] QString tableTakenText(const std::optional<QString> &tableName);
// "Bahan baku tidak cukup: " and one entry per short material.
[[nodiscard]] QString shortageText(const QList<MaterialShortage> &shortages);

// The adjust sheet's check of a discount or extra cost; the error text, or none to accept.
[[nodiscard]] std::optional<QString> adjustError(AdjustType type, qint64 value, bool isDiscount,
                                                 qint64 subtotal);
// The percentage sheet's reading: a whole number 0 … 100 (spaces and a sign allowed), or none.
[[nodiscard]] std::optional<int> parsePercentage(const QString &text);

} // namespace CheckoutRules
