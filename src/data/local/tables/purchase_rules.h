#pragma once

#include <QString>

// How a purchase updates the cost of the items it buys.
enum class CostMethod { None, Average, Last };

namespace CostMethodX {

// "None", "Average" or "Last".
[[nodiscard]] QString storageName(CostMethod method);
// The three stored texts map back; anything else counts as Average, as the column's default.
[[nodiscard]] CostMethod fromStorage(const QString &stored);

} // namespace CostMethodX
