/*
 * Turns an order's loyalty fields into labelled receipt rows in one of two languages. The rows
 * come in a fixed order: points redeemed, then one row chosen by the loyalty state, then a
 * cancellation row if it applies. A rejected state gets its text from the reason table.
 */
#include "features/loyalty/domain/loyalty_receipt.h"

#include <array>

namespace {

struct ReasonText
{
    const char *code;
    const char *indonesian;
    const char *english;
};

// The array size is part of the type, so it must grow with each new entry.
constexpr std::array<ReasonText, 7> reasons{{
    {"LOYALTY_RULES_CHANGED", "Aturan program berubah", "Program rules changed"},
    {"LOYALTY_PRICE_CHANGED", "Harga produk berubah", "Product price changed"},
    {"LOYALTY_PROGRAM_DISABLED", "Program tidak aktif", "Program inactive"},
    {"LOYALTY_ACCOUNT_INACTIVE", "Keanggotaan tidak aktif", "Membership inactive"},
    {"LOYALTY_UNAVAILABLE", "Loyalty belum tersedia", "Loyalty unavailable"},
    {"REDEMPTION_NOT_ALLOWED", "Penukaran melewati batas atau saldo tersedia",
     "Redemption exceeds limits or available balance"},
    {"CONNECTION_UNCERTAIN", "Hasil belum pasti; periksa koneksi lalu pulihkan",
     "Result unknown; check connectivity and recover"},
}};

QString pick(bool english, const char *indonesian, const char *en)
{
    return QString::fromUtf8(english ? en : indonesian);
}

} // namespace

QString loyaltyReasonLabel(const std::optional<QString> &code, bool english)
{
    if (!code)
        return QStringLiteral("-");
    // Codes match exactly, including case; a code not found in the table falls through and is
    // shown as it is.
    for (const ReasonText &reason : reasons) {
        if (*code == QLatin1String(reason.code))
            return pick(english, reason.indonesian, reason.english);
    }
    return *code;
}

// With an account, 50 redeemed, 12 earned and state "pending", the English rows are "Points
// redeemed" 50 and "Estimated points (pending)" 12.
QList<LoyaltyReceiptLine> loyaltyReceiptLines(const LoyaltyReceiptFields &order, bool english)
{
    QList<LoyaltyReceiptLine> lines;
    if (!order.loyaltyAccount)
        return lines;
    const qint64 redeemed = order.loyaltyRedeemed.value_or(0);
    // A missing or zero redemption adds no row, unlike earned points, which show as 0.
    if (redeemed > 0)
        lines.append({pick(english, "Poin ditukar", "Points redeemed"), QString::number(redeemed)});
    const QString state = order.loyaltyState.value_or(QString());
    const QString earned = QString::number(order.loyaltyEarned.value_or(0));
    if (state == QLatin1String("void_pending")) {
        lines.append(
            {pick(english, "Status Loyalty", "Loyalty status"),
             pick(english, "Pembatalan menunggu sinkronisasi", "Cancellation awaiting sync")});
    } else if (state == QLatin1String("pending")) {
        lines.append(
            {pick(english, "Estimasi poin (pending)", "Estimated points (pending)"), earned});
    } else if (state == QLatin1String("rejected")) {
        lines.append({pick(english, "Poin ditolak", "Points rejected"),
                      loyaltyReasonLabel(order.loyaltyReason, english)});
    } else {
        // Takes every other state, including none at all, so an order without a state still gets
        // an earned row.
        lines.append({pick(english, "Poin diperoleh", "Points earned"), earned});
    }
    // Added to the row above rather than replacing it: state "reversed" with 12 earned shows
    // "Points earned" 12 and then the reversal. An order without a status does not compare equal
    // to "Void".
    if (order.status == QStringLiteral("Void") || state == QLatin1String("reversed")) {
        lines.append(
            {pick(english, "Status Loyalty", "Loyalty status"),
             pick(english, "Dibatalkan; lihat riwayat poin", "Reversed; see points history")});
    }
    return lines;
}
