/*
 * Derives the two sales ratios, testing the divisor for 0 first; netto 200 with cogs 150 gives 25
 * percent.
 */
#include "domain/reports/report_models.h"

#include "foundation/utils/money.h"

namespace Reports {

qint64 SalesSummary::aov() const
{
    return count == 0 ? 0 : roundHalfAwayFromZero(double(netto) / double(count));
}

double SalesSummary::marginPct() const
{
    return netto == 0 ? 0.0 : double(netto - cogs) / double(netto) * 100.0;
}

} // namespace Reports
