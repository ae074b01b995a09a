#pragma once

#include <QString>

#include <optional>

// The divider style of the receipt format settings ("receipt_separator_style").
enum class ReceiptSeparator { Full, Dashed, Dotted, Blank, None };

namespace ReceiptSeparatorX {

// "full", "dashed", "dotted", "blank", "none" exactly; anything else, and none, is Full.
[[nodiscard]] ReceiptSeparator fromKey(const std::optional<QString> &key);

} // namespace ReceiptSeparatorX
