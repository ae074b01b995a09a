#pragma once

#include <optional>

namespace ReportGrowth {

// The change from previous to current in percent of the previous magnitude, so that a loss
// turning into a profit reads as a rise; none when previous is 0.
[[nodiscard]] std::optional<double> percent(double current, double previous);

} // namespace ReportGrowth
