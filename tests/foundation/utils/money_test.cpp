/*
 * Checks rupiah amounts from text to number and back, with a dot between thousands and a comma
 * before fractions. Table-driven cases cover formatting, parsing and arithmetic, with weight on
 * the ends of the 64-bit range. Out-of-range results differ by operation: parsing gives 0, while
 * arithmetic stops at the nearest end.
 */
#include "foundation/utils/money.h"
#include <limits>

#include <gtest/gtest.h>

TEST(MoneyTest, FormatsWholeRupiah)
{
    // The int64 minimum has no positive counterpart in qint64, so a formatter that simply negated
    // the value would overflow on it.
    const struct
    {
        const char *name;
        qint64 in;
        const char *out;
    } cases[] = {
        {"thousands", 1500, "Rp1.500"},
        {"negative", -1500, "-Rp1.500"},
        {"zero", 0, "Rp0"},
        {"millions", 1234567, "Rp1.234.567"},
        {"below grouping", 999, "Rp999"},
        {"one group", 1000, "Rp1.000"},
        {"minus one", -1, "-Rp1"},
        {"int64 min", std::numeric_limits<qint64>::min(), "-Rp9.223.372.036.854.775.808"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Money::format(c.in), QString::fromUtf8(c.out));
    }
}

TEST(MoneyTest, RoundsRealsHalfAwayFromZero)
{
    EXPECT_EQ(Money::format(2.5), QStringLiteral("Rp3"));
    EXPECT_EQ(Money::format(-2.5), QStringLiteral("-Rp3"));
    EXPECT_EQ(Money::format(1499.49), QStringLiteral("Rp1.499"));
    // Halves move away from zero on both sides: 7499.5 goes to 7500, and -0.5 goes to -1, not 0.
    EXPECT_EQ(roundHalfAwayFromZero(7499.5), 7500);
    EXPECT_EQ(roundHalfAwayFromZero(-0.5), -1);
}

TEST(MoneyTest, PlainGroupsAndKeepsUpToThreeFractionDigits)
{
    EXPECT_EQ(Money::plain(qint64(1000000)), QStringLiteral("1.000.000"));
    EXPECT_EQ(Money::plain(qint64(-1500)), QStringLiteral("-1.500"));
    EXPECT_EQ(Money::plain(qint64(0)), QStringLiteral("0"));
    EXPECT_EQ(Money::plain(2.5), QStringLiteral("2,5"));
    // A whole real shows no fraction at all.
    EXPECT_EQ(Money::plain(1500.0), QStringLiteral("1.500"));
    // The fourth digit is rounded into the third: 0.1235 becomes 0,124.
    EXPECT_EQ(Money::plain(0.1235), QStringLiteral("0,124"));
}

TEST(MoneyTest, ParseKeepsDigitsOnly)
{
    // Everything but digits is dropped, the sign and the decimal comma included, so "1.500,50"
    // reads as 150050. Digits that do not fit in qint64 give 0, not a clamped value.
    const struct
    {
        const char *name;
        const char *in;
        qint64 out;
    } cases[] = {
        {"formatted", "Rp 25.000", 25000},
        {"blank", "   ", 0},
        {"letters", "abc", 0},
        {"twenty nines", "99999999999999999999", 0},
        {"int64 max", "9223372036854775807", 9223372036854775807LL},
        {"one past max", "9223372036854775808", 0},
        {"minus lost", "-Rp1.500", 1500},
        {"decimal comma joins", "1.500,50", 150050},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Money::parse(QString::fromUtf8(c.in)), c.out);
    }
    EXPECT_EQ(Money::parse(QString()), 0);
}

TEST(MoneyTest, ArithmeticHoldsAtTheEndsOfTheRangeInsteadOfWrapping)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    // The first product is about 9.89e18, past the top of about 9.22e18, so it is held there. With
    // 99'999 as the factor the result fits and must be exact to the last digit.
    const struct
    {
        const char *name;
        qint64 got;
        qint64 expected;
    } cases[] = {
        {"price × quantity past the top", MoneyMath::multiply(8'991'234'567'890, 1'100'000), top},
        {"negative × positive past the bottom", MoneyMath::multiply(-8'991'234'567'890, 1'100'000),
         bottom},
        {"negative × negative past the top", MoneyMath::multiply(-top, -2), top},
        {"exact product", MoneyMath::multiply(8'991'234'567'890, 99'999), 899'114'465'554'432'110},
        {"sum past the top", MoneyMath::add(top, 1), top},
        {"sum past the bottom", MoneyMath::add(bottom, -1), bottom},
        {"difference past the bottom", MoneyMath::subtract(bottom, 1), bottom},
        {"difference past the top", MoneyMath::subtract(top, -1), top},
        {"ordinary sum", MoneyMath::add(15000, -2500), 12500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
    // The largest amount itself is still in range; one step beyond it on either side is not.
    EXPECT_TRUE(MoneyMath::inRange(MoneyMath::maxAmount));
    EXPECT_FALSE(MoneyMath::inRange(MoneyMath::maxAmount + 1));
    EXPECT_FALSE(MoneyMath::inRange(-MoneyMath::maxAmount - 1));
}
