/*
 * Checks the checkout rules that produce messages for the cashier's screen or validate typed
 * input. They are called directly with plain values, without a database or a window. Most tests
 * run a table of cases, where an empty optional stands for "no message" or "not a valid number".
 * The Indonesian texts are compared word for word, so a change of wording has to be made here too.
 */
#include "domain/checkout/checkout_rules.h"

#include "domain/production/insufficient_production_materials_exception.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckoutRulesTest, StockNoticeNamesCutThenRemovedLines)
{
    // The two numbers of a result are the adjusted lines and then the removed ones. A zero part is
    // left out of the sentence, and two zeros give no notice at all.
    struct Case
    {
        CartLoadResult result;
        std::optional<QString> notice;
    };
    const QList<Case> cases{
        {{0, 0}, std::nullopt},
        {{1, 2}, QStringLiteral("Stok terbaru diterapkan: 1 item disesuaikan, 2 item dihapus.")},
        {{3, 0}, QStringLiteral("Stok terbaru diterapkan: 3 item disesuaikan.")},
        {{0, 1}, QStringLiteral("Stok terbaru diterapkan: 1 item dihapus.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckoutRules::stockAdjustedNotice(c.result), c.notice) << c.result.adjusted;
}

TEST(CheckoutRulesTest, RefusalTextsNameTheTableAndEveryShortMaterial)
{
    // Blanks around the table name are trimmed before it goes into the sentence.
    EXPECT_EQ(CheckoutRules::tableTakenText(QStringLiteral(" Meja 3 ")),
              QStringLiteral("Meja 3 sudah digunakan pesanan lain. Pilih meja berbeda."));
    for (const std::optional<QString> &none : {std::optional<QString>(), std::optional(QString())})
        EXPECT_EQ(CheckoutRules::tableTakenText(none),
                  QStringLiteral("Meja sudah digunakan pesanan lain. Pilih meja berbeda."));
    // A shortage holds name, stock and need, and the text lists every one, not just the first.
    EXPECT_EQ(CheckoutRules::shortageText(
                  {{QStringLiteral("Tepung"), 5, 6}, {QStringLiteral("Gula"), 0, 2}}),
              QStringLiteral("Bahan baku tidak cukup: Tepung (stok 5, perlu 6), Gula (stok 0, "
                             "perlu 2)"));
}

TEST(CheckoutRulesTest, AdjustSheetChecksPercentagesAndTheDiscountCeiling)
{
    // Doubles as the discount ceiling: 32750 passes, 32751 is refused with the limit written as
    // Rp32.750.
    const qint64 subtotal = 32750;
    struct Case
    {
        AdjustType type;
        qint64 value;
        bool isDiscount;
        std::optional<QString> error;
    };
    // The same text serves discounts and extra costs, since a percentage above 100 is refused for
    // both.
    const QString percent = QStringLiteral("Masukkan persentase 0–100");
    const QList<Case> cases{
        {AdjustType::Percentage, 100, true, std::nullopt},
        {AdjustType::Percentage, 101, true, percent},
        {AdjustType::Percentage, 101, false, percent},
        {AdjustType::Amount, subtotal, true, std::nullopt},
        {AdjustType::Amount, subtotal + 1, true, QStringLiteral("Diskon maksimal Rp32.750")},
        // The extra cost has no upper limit.
        {AdjustType::Amount, 10 * subtotal, false, std::nullopt},
        {AdjustType::Amount, 0, true, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CheckoutRules::adjustError(c.type, c.value, c.isDiscount, subtotal), c.error)
            << c.value;
    }
}

// Surrounding blanks and a plus sign are accepted, and both ends of the range count. Fractions are
// refused rather than rounded, so 7.5 gives no value.
TEST(CheckoutRulesTest, PercentagesAreWholeNumbersFromZeroToHundred)
{
    const QList<std::pair<QString, std::optional<int>>> cases{
        {QStringLiteral(" 7 "), 7},
        {QStringLiteral("0"), 0},
        {QStringLiteral("100"), 100},
        {QStringLiteral("+5"), 5},
        {QStringLiteral("-1"), std::nullopt},
        {QStringLiteral("101"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("7.5"), std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(CheckoutRules::parsePercentage(text), expected) << text.toStdString();
}

} // namespace
