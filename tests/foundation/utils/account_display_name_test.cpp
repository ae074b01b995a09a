/*
 * Checks how raw account names turn into display names, and which text stands in when there is no
 * name to show.
 */
#include "foundation/utils/account_display_name.h"

#include <gtest/gtest.h>

TEST(AccountDisplayNameTest, TitleCasesWithAcronymsAndBrands)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"kas besar", "Kas Besar"},
        {"bank bca", "Bank BCA"},
        {"BANK MANDIRI", "Bank Mandiri"},
        {"goPay", "GoPay"},
        {"qris", "QRIS"},
        {"  atm   BERSAMA ", "ATM Bersama"},
        {"kas\u00a0besar", "Kas Besar"},
        {"a", "A"},
    };
    // Input case does not decide the result: "BANK MANDIRI" comes down to "Bank Mandiri" while
    // "bca" goes up to "BCA".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(accountDisplayName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(AccountDisplayNameTest, Fallbacks)
{
    EXPECT_EQ(accountDisplayName(QStringLiteral("   ")), QStringLiteral("Akun"));
    EXPECT_EQ(accountDisplayName(std::nullopt), QStringLiteral("Akun"));
    // The general function falls back to a dash unless the caller passes its own text.
    EXPECT_EQ(titleCaseDisplayName(QString()), QStringLiteral("-"));
    EXPECT_EQ(titleCaseDisplayName(std::nullopt, QStringLiteral("?")), QStringLiteral("?"));
}
