#pragma once

#include <QString>

// A customer's loyalty choice carried by the cart: the account and programme version it was read
// from, the programme's rules, the balance at that time and the points redeemed on this cart.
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

    // A copy with redeemPoints replaced.
    [[nodiscard]] LoyaltySelection withRedemption(qint64 points) const;
    // What the redeemed points take off the cart, in rupiah.
    [[nodiscard]] qint64 redemptionAmount() const { return redeemPoints * redeemValue; }

    bool operator==(const LoyaltySelection &) const = default;
};
