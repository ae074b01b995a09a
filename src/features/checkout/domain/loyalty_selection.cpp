/*
 * Changes a loyalty selection by copying it, leaving the original untouched.
 */
#include "features/checkout/domain/loyalty_selection.h"

LoyaltySelection LoyaltySelection::withRedemption(qint64 points) const
{
    LoyaltySelection copy = *this;
    copy.redeemPoints = points;
    return copy;
}
