/*
 * Works out how many loyalty points a cart may redeem and earn from one programme and one account.
 * fromRows fills a selection, maximum sets the ceiling for the cart, accepts tests a chosen number
 * against it, and withRedemption or carryingOver returns a copy holding the points. estimate then
 * counts earnings on what is left after the discount and those points. The methods change no
 * stored state, so a caller has to keep the returned copy.
 */
#include "domain/sale/loyalty_selection.h"

#include "foundation/utils/json.h"
#include "domain/sale/loyalty_record.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kMaxBase = 2147483647; // 2^31 - 1
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

qint64 saturatingSub(qint64 a, qint64 b)
{
    qint64 out = 0;
    // The builtin reports overflow through its result. A difference can pass the top only when b
    // is negative, so the sign of b alone picks the end.
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? kMax : kMin;
    return out;
}

qint64 saturatingMul(qint64 a, qint64 b)
{
    qint64 out = 0;
    // A zero operand cannot overflow, so comparing signs is enough: equal signs saturate upward,
    // different ones downward.
    if (__builtin_mul_overflow(a, b, &out))
        return (a < 0) == (b < 0) ? kMax : kMin;
    return out;
}

qint64 clampedBase(qint64 value)
{
    return std::clamp<qint64>(value, 0, kMaxBase);
}

} // namespace

LoyaltySelection LoyaltySelection::fromRows(const Json &program, const Json &account)
{
    using namespace LoyaltyRecord;
    LoyaltySelection selection;
    // A throw from any read leaves the caller with no half-filled selection. Ranges are not
    // checked here; isUsable and maximum deal with odd numbers later.
    selection.accountId = text(account, "id");
    selection.programId = text(program, "id");
    selection.programVersion = integer(program, "version");
    selection.earnEvery = integer(program, "earn_every");
    selection.redeemValue = integer(program, "redeem_value");
    selection.minimumRedeem = integer(program, "minimum_redeem");
    selection.maximumPercent = integer(program, "maximum_percent");
    selection.balance = integer(account, "balance");
    return selection;
}

qint64 LoyaltySelection::maximum(qint64 subtotal, qint64 discount) const
{
    if (!isUsable())
        return 0;
    const qint64 base = clampedBase(saturatingSub(subtotal, discount));
    // Multiplying before dividing keeps precision, and both divisions drop the remainder. A base
    // of 50000 at 20 percent gives 10000, which at 100 per point is 100 points; a balance of 80
    // then lowers it to 80, and a minimumRedeem of 90 would turn that into 0.
    const qint64 byPercent = saturatingMul(base, maximumPercent) / 100 / redeemValue;
    const qint64 candidate = std::min(byPercent, balance);
    // A negative balance or percentage from the server allows nothing.
    if (candidate <= 0 || candidate < minimumRedeem)
        return 0;
    return candidate;
}

qint64 LoyaltySelection::estimate(qint64 subtotal, qint64 discount) const
{
    if (!isUsable())
        return 0;
    const qint64 afterDiscount = saturatingSub(subtotal, discount);
    // With 50000, a discount of 5000 and 10 points worth 100 each, 44000 remains; an earnEvery of
    // 10000 gives 4 points.
    return clampedBase(saturatingSub(afterDiscount, redemptionAmount())) / earnEvery;
}

bool LoyaltySelection::accepts(qint64 points, qint64 subtotal, qint64 discount) const
{
    return points >= 1 && points >= minimumRedeem && points <= maximum(subtotal, discount);
}

LoyaltySelection LoyaltySelection::withRedemption(qint64 points) const
{
    LoyaltySelection copy = *this;
    copy.redeemPoints = points;
    return copy;
}

LoyaltySelection LoyaltySelection::carryingOver(const std::optional<LoyaltySelection> &previous,
                                                qint64 subtotal, qint64 discount) const
{
    const bool sameRules = previous && previous->accountId == accountId
                           && previous->programId == programId
                           && previous->programVersion == programVersion;
    // accepts runs on this selection's fresh balance and rules. Points that no longer fit are
    // dropped to 0, not reduced to the new maximum.
    const bool keep = sameRules && accepts(previous->redeemPoints, subtotal, discount);
    return withRedemption(keep ? previous->redeemPoints : 0);
}

qint64 LoyaltySelection::redemptionAmount() const
{
    return saturatingMul(redeemPoints, redeemValue);
}
