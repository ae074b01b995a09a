#pragma once

#include <QString>

#include <optional>

// The text of a rejection or failure code: its label, the code itself when it has none, "-"
// without a code.
[[nodiscard]] QString loyaltyReasonLabel(const std::optional<QString> &code, bool english);
// The text of a kind of point event: its label, the kind itself when unknown, "-" without one.
[[nodiscard]] QString loyaltyEventLabel(const std::optional<QString> &kind, bool english);
