#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

#include <optional>

// A customer's loyalty choice carried by the cart: the account and programme version it was read
// from, the programme's rules, the balance at that time and the points redeemed on this cart.
//
// The arithmetic never fails: the cart's base is clamped to 0..2^31-1, products saturate
// instead of overflowing, and a selection whose earnEvery or redeemValue is below 1 (which the
// server should never send) counts as a programme that is off: maximum and estimate give 0.
struct LoyaltySelection
{
    QString accountId{};
    QString programId{};
    qint64 programVersion = 0;
    qint64 earnEvery = 0;
    qint64 redeemValue = 0; // rupiah per point
    qint64 minimumRedeem = 0;
    qint64 maximumPercent = 0;
    qint64 balance = 0;
    qint64 redeemPoints = 0; // 0 means none

    // From a programme record and an account record; redeemPoints 0. Throws LoyaltyTypeError
    // when a number is missing, not a number or beyond 64 bits, or an "id" is not text.
    [[nodiscard]] static LoyaltySelection fromRows(const Json &program, const Json &account);

    // Both divisors are at least 1; otherwise nothing may be earned or redeemed.
    [[nodiscard]] bool isUsable() const { return earnEvery >= 1 && redeemValue >= 1; }
    // The most points that may be redeemed on a cart with this subtotal and discount; 0 or a
    // number from minimumRedeem to balance.
    [[nodiscard]] qint64 maximum(qint64 subtotal, qint64 discount) const;
    // The points the sale should earn once redeemPoints are taken off.
    [[nodiscard]] qint64 estimate(qint64 subtotal, qint64 discount) const;
    // Whether points may be applied to that cart now: at least 1, at least minimumRedeem and at
    // most maximum(subtotal, discount).
    [[nodiscard]] bool accepts(qint64 points, qint64 subtotal, qint64 discount) const;

    // A copy with redeemPoints replaced.
    [[nodiscard]] LoyaltySelection withRedemption(qint64 points) const;
    // This fresh selection keeping the previous one's points when the account, programme and
    // version are unchanged and the points still pass accepts() on this cart; else with none.
    [[nodiscard]] LoyaltySelection carryingOver(const std::optional<LoyaltySelection> &previous,
                                                qint64 subtotal, qint64 discount) const;
    // What the redeemed points take off the cart, in rupiah (saturating).
    [[nodiscard]] qint64 redemptionAmount() const;

    bool operator==(const LoyaltySelection &) const = default;
};
