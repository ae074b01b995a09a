/*
 * Translates loyalty codes into Indonesian or English text. Both public functions hand their own
 * table to lookUp, which scans it for an exact match, so a new code needs only a new row.
 */
#include "domain/loyalty/loyalty_labels.h"

#include <iterator>

namespace {

struct Label
{
    const char *key;
    const char *indonesian;
    const char *english;
};

const Label kReasons[] = {
    {"LOYALTY_RULES_CHANGED", "Aturan program berubah", "Program rules changed"},
    {"LOYALTY_PRICE_CHANGED", "Harga produk berubah", "Product price changed"},
    {"LOYALTY_PROGRAM_DISABLED", "Program tidak aktif", "Program inactive"},
    {"LOYALTY_ACCOUNT_INACTIVE", "Keanggotaan tidak aktif", "Membership inactive"},
    {"LOYALTY_UNAVAILABLE", "Loyalty belum tersedia", "Loyalty unavailable"},
    {"REDEMPTION_NOT_ALLOWED", "Penukaran melewati batas atau saldo tersedia",
     "Redemption exceeds limits or available balance"},
    {"CONNECTION_UNCERTAIN", "Hasil belum pasti; periksa koneksi lalu pulihkan",
     "Result unknown; check connectivity and recover"},
};

const Label kEvents[] = {
    {"earn", "Perolehan", "Earned"},
    {"redeem", "Penukaran", "Redeemed"},
    {"adjust", "Penyesuaian", "Adjustment"},
    {"reverse_earn", "Pembatalan perolehan", "Earn reversal"},
    {"reverse_redeem", "Pengembalian penukaran", "Redemption refund"},
};

// N is deduced from the array, so a table can grow without a size or end marker to keep in step.
template<std::size_t N>
QString lookUp(const Label (&table)[N], const std::optional<QString> &key, bool english)
{
    if (!key)
        return QStringLiteral("-");
    for (const Label &label : table) {
        // Keys are plain ASCII and compare as Latin-1; the texts are decoded as UTF-8. With
        // kEvents, "redeem" gives "Penukaran", or "Redeemed" when english is set.
        if (*key == QLatin1String(label.key))
            return QString::fromUtf8(english ? label.english : label.indonesian);
    }
    // An empty key matches no row and comes back empty, not as "-".
    return *key;
}

} // namespace

QString loyaltyReasonLabel(const std::optional<QString> &code, bool english)
{
    return lookUp(kReasons, code, english);
}

QString loyaltyEventLabel(const std::optional<QString> &kind, bool english)
{
    return lookUp(kEvents, kind, english);
}
