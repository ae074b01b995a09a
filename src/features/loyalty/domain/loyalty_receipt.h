#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The loyalty fields of an order that its receipt block reads.
struct LoyaltyReceiptFields
{
    std::optional<QString> status;
    std::optional<QString> loyaltyState;
    std::optional<QString> loyaltyReason;
    std::optional<QString> loyaltyAccount;
    std::optional<qint64> loyaltyEarned;
    std::optional<qint64> loyaltyRedeemed;
};

using LoyaltyReceiptLine = QPair<QString, QString>; // label, value

// The loyalty rows of a receipt, Indonesian or English; none without a loyalty account.
[[nodiscard]] QList<LoyaltyReceiptLine> loyaltyReceiptLines(const LoyaltyReceiptFields &order,
                                                            bool english = false);
// The text of a rejection or failure code; an unknown code is itself, none gives "-".
[[nodiscard]] QString loyaltyReasonLabel(const std::optional<QString> &code, bool english);
