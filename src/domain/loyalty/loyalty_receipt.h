#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The loyalty fields of an order that its receipt shows.
struct LoyaltyReceiptOrder
{
    std::optional<QString> status{};
    std::optional<QString> loyaltyState{};
    std::optional<QString> loyaltyReason{};
    std::optional<QString> loyaltyAccount{};
    std::optional<qint64> loyaltyEarned{};
    std::optional<qint64> loyaltyRedeemed{};

    bool operator==(const LoyaltyReceiptOrder &) const = default;
};

using LoyaltyReceiptLine = QPair<QString, QString>; // label, value

// The receipt's loyalty block, in order: redeemed points, then earned points or the state of the
// request, then a note when the sale was voided or its points reversed. Empty without an account.
[[nodiscard]] QList<LoyaltyReceiptLine> loyaltyReceiptLines(const LoyaltyReceiptOrder &order,
                                                            bool english = false);
