/*
 * Checks the loyalty lines of a receipt and the labels for reason codes and point events, in
 * Indonesian and English. Small helpers build orders and expected lines, and tables of named cases
 * run them through the functions. The lines depend on the account, the loyalty state and the order
 * status together, so the cases vary these in combination. Order matters in the comparisons, as it
 * is the order printed.
 */
#include "domain/loyalty/loyalty_labels.h"
#include "domain/loyalty/loyalty_receipt.h"

#include <gtest/gtest.h>

namespace {

using Lines = QList<LoyaltyReceiptLine>;

// Reads both texts as UTF-8, so expected lines can be written as plain literals.
LoyaltyReceiptLine line(const char *label, const char *value)
{
    return {QString::fromUtf8(label), QString::fromUtf8(value)};
}

// Builds an order that has an account, because one without gets no lines at all. A null state
// leaves loyaltyState unset, which differs from an empty text.
LoyaltyReceiptOrder order(const char *state, qint64 earned, qint64 redeemed,
                          const char *status = "Completed")
{
    LoyaltyReceiptOrder o;
    o.status = QString::fromLatin1(status);
    if (state)
        o.loyaltyState = QString::fromLatin1(state);
    o.loyaltyAccount = QStringLiteral("acc-1");
    o.loyaltyEarned = earned;
    o.loyaltyRedeemed = redeemed;
    return o;
}

} // namespace

TEST(LoyaltyReceiptTest, LinesFollowTheOrderState)
{
    // State, points and status would each give lines for an order with an account, so the empty
    // result shows that the missing account overrides them.
    LoyaltyReceiptOrder noAccount = order("rejected", 3, 50, "Void");
    noAccount.loyaltyAccount.reset();
    LoyaltyReceiptOrder emptyAccount = order("pending", 3, 50);
    emptyAccount.loyaltyAccount = QString();
    LoyaltyReceiptOrder mismatch = order("rejected", 0, 0);
    mismatch.loyaltyReason = QStringLiteral("LOYALTY_TOTAL_MISMATCH");
    // Apart from the account nothing is set: the missing points must appear as an earned line with
    // 0, not drop out.
    LoyaltyReceiptOrder bare;
    bare.loyaltyAccount = QStringLiteral("acc-1");
    // Redeemed points come before earned ones, and a redeemed amount of 0 gets no line. While a
    // void is pending, the 4 earned points are not shown. That case has two status lines because
    // one comes from the loyalty state and the other from the order status Void.
    const struct
    {
        const char *name;
        LoyaltyReceiptOrder order;
        Lines expected;
    } cases[] = {
        {"no account", noAccount, {}},
        {"empty account", emptyAccount, {}},
        {"settled sale",
         order("settled", 3, 50),
         {line("Poin ditukar", "50"), line("Poin diperoleh", "3")}},
        {"offline sale", order("pending", 7, 0), {line("Estimasi poin (pending)", "7")}},
        {"voided settled sale",
         order(nullptr, 4, 0, "Void"),
         {line("Poin diperoleh", "4"), line("Status Loyalty", "Dibatalkan; lihat riwayat poin")}},
        {"void waiting for the server",
         order("void_pending", 4, 0, "Void"),
         {line("Status Loyalty", "Pembatalan menunggu sinkronisasi"),
          line("Status Loyalty", "Dibatalkan; lihat riwayat poin")}},
        {"reversed points",
         order("reversed", 4, 20),
         {line("Poin ditukar", "20"), line("Poin diperoleh", "4"),
          line("Status Loyalty", "Dibatalkan; lihat riwayat poin")}},
        {"rejected with a code without label",
         mismatch,
         {line("Poin ditolak", "LOYALTY_TOTAL_MISMATCH")}},
        {"rejected without a reason", order("rejected", 0, 0), {line("Poin ditolak", "-")}},
        {"absent numbers read as 0", bare, {line("Poin diperoleh", "0")}},
        {"numbers are not grouped",
         order("settled", 12345, 1234567),
         {line("Poin ditukar", "1234567"), line("Poin diperoleh", "12345")}},
    };
    // The trace prints the case name, since the compared lists alone would not tell which case
    // failed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loyaltyReceiptLines(c.order), c.expected);
    }
}

// Passing true as the second argument selects English; the choice of lines stays the same.
TEST(LoyaltyReceiptTest, EnglishLines)
{
    EXPECT_EQ(loyaltyReceiptLines(order("reversed", 3, 50), true),
              (Lines{line("Points redeemed", "50"), line("Points earned", "3"),
                     line("Loyalty status", "Reversed; see points history")}));
    // The order status is Completed here, so the state gives its line alone, without the second
    // one seen for a voided order.
    EXPECT_EQ(loyaltyReceiptLines(order("void_pending", 0, 0), true),
              (Lines{line("Loyalty status", "Cancellation awaiting sync")}));
    EXPECT_EQ(loyaltyReceiptLines(order("pending", 2, 0), true),
              (Lines{line("Estimated points (pending)", "2")}));
    LoyaltyReceiptOrder rejected = order("rejected", 0, 0);
    // This code has a label, so the receipt shows the label text instead of the raw code.
    rejected.loyaltyReason = QStringLiteral("LOYALTY_PROGRAM_DISABLED");
    EXPECT_EQ(loyaltyReceiptLines(rejected, true),
              (Lines{line("Points rejected", "Program inactive")}));
}

// A code or event without a label is shown unchanged in both languages, and an absent one becomes
// "-", so the user is not left with a blank.
TEST(LoyaltyLabelsTest, ReasonAndEventLabels)
{
    const struct
    {
        const char *name;
        std::optional<QString> key;
        // Chooses which of the two label functions the case goes through.
        bool isEvent;
        const char *indonesian;
        const char *english;
    } cases[] = {
        {"rules changed", QStringLiteral("LOYALTY_RULES_CHANGED"), false, "Aturan program berubah",
         "Program rules changed"},
        {"redemption", QStringLiteral("REDEMPTION_NOT_ALLOWED"), false,
         "Penukaran melewati batas atau saldo tersedia",
         "Redemption exceeds limits or available balance"},
        {"uncertain", QStringLiteral("CONNECTION_UNCERTAIN"), false,
         "Hasil belum pasti; periksa koneksi lalu pulihkan",
         "Result unknown; check connectivity and recover"},
        {"code without label", QStringLiteral("INVALID_LOYALTY_INPUT"), false,
         "INVALID_LOYALTY_INPUT", "INVALID_LOYALTY_INPUT"},
        {"no code", std::nullopt, false, "-", "-"},
        {"earn", QStringLiteral("earn"), true, "Perolehan", "Earned"},
        {"reverse redeem", QStringLiteral("reverse_redeem"), true, "Pengembalian penukaran",
         "Redemption refund"},
        {"unknown kind", QStringLiteral("bonus"), true, "bonus", "bonus"},
        {"no kind", std::nullopt, true, "-", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions share one signature, so a single pointer can stand for either and the two
        // checks below serve both kinds.
        const auto label = c.isEvent ? loyaltyEventLabel : loyaltyReasonLabel;
        EXPECT_EQ(label(c.key, false), QString::fromUtf8(c.indonesian));
        EXPECT_EQ(label(c.key, true), QString::fromUtf8(c.english));
    }
}
