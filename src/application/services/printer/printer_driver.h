#pragma once

#include <QString>

#include <optional>

// The kind of connection the chosen thermal printer speaks.
enum class PrinterDriver { Classic, BleStandard, BleIssc };

namespace PrinterDriverX {

// The stored key: "classic", "ble_standard", "ble_issc".
[[nodiscard]] QString key(PrinterDriver driver);
// Exact match of a stored key, older keys included ("ble", "ble_plus"); anything else classic.
[[nodiscard]] PrinterDriver fromKey(const std::optional<QString> &key);

} // namespace PrinterDriverX
