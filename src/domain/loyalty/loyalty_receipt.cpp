/*
 * Builds the loyalty block of a receipt as label and value pairs. The order of the appends is the
 * printed order: redeemed points, one line chosen by the state, then a reversal note. An absent or
 * empty account ends the work before any line is added.
 */
#include "domain/loyalty/loyalty_receipt.h"

#include "domain/loyalty/loyalty_labels.h"

QList<LoyaltyReceiptLine> loyaltyReceiptLines(const LoyaltyReceiptOrder &order, bool english)
{
    QList<LoyaltyReceiptLine> lines;
    if (!order.loyaltyAccount || order.loyaltyAccount->isEmpty())
        return lines;
    const auto text = [english](const char *indonesian, const char *inEnglish) {
        return QString::fromUtf8(english ? inEnglish : indonesian);
    };
    // Plain digits: QString::number never groups.
    const qint64 redeemed = order.loyaltyRedeemed.value_or(0);
    const QString earned = QString::number(order.loyaltyEarned.value_or(0));
    const QString state = order.loyaltyState.value_or(QString());
    // Zero redeemed points print no line, while earned points print even as 0.
    if (redeemed > 0)
        lines.append({text("Poin ditukar", "Points redeemed"), QString::number(redeemed)});
    if (state == QLatin1String("void_pending")) {
        lines.append({text("Status Loyalty", "Loyalty status"),
                      text("Pembatalan menunggu sinkronisasi", "Cancellation awaiting sync")});
    } else if (state == QLatin1String("pending")) {
        lines.append({text("Estimasi poin (pending)", "Estimated points (pending)"), earned});
    } else if (state == QLatin1String("rejected")) {
        lines.append({text("Poin ditolak", "Points rejected"),
                      loyaltyReasonLabel(order.loyaltyReason, english)});
    } else {
        // Takes every other state, an absent one and "reversed" included.
        lines.append({text("Poin diperoleh", "Points earned"), earned});
    }
    // Tested apart from the chain above, so "reversed" with 50 earned prints the 50 and then this
    // note. An absent status never equals "Void".
    if (order.status == QStringLiteral("Void") || state == QLatin1String("reversed")) {
        lines.append({text("Status Loyalty", "Loyalty status"),
                      text("Dibatalkan; lihat riwayat poin", "Reversed; see points history")});
    }
    return lines;
}
