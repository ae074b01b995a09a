/*
 * Divides by the previous magnitude, so going from -50 to 50 gives 200, not -200.
 */
#include "domain/reports/report_growth.h"

#include <cmath>

namespace ReportGrowth {

std::optional<double> percent(double current, double previous)
{
    if (previous == 0)
        return std::nullopt;
    return (current - previous) / std::abs(previous) * 100.0;
}

} // namespace ReportGrowth
