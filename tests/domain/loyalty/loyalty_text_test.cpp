/*
 * Checks that loyaltyText returns its second text for an English locale and its first for the
 * other languages tried, whether the locale comes as a string or as a QLocale.
 */
#include "domain/loyalty/loyalty_text.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(LoyaltyTextTest, EnglishOnlyForTheEnglishLanguage)
{
    // Letter case, separator and region must not matter: "EN_au" and "en-GB" both select "Points",
    // while "in_ID" and "id-ID" both select "Poin".
    const struct
    {
        const char *locale;
        bool english;
    } cases[] = {{"en", true},  {"en_US", true}, {"en-GB", true},  {"EN_au", true},
                 {"id", false}, {"in", false},   {"in_ID", false}, {"id-ID", false},
                 {"", false},   {"jw", false},   {"fr_FR", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(loyaltyText(QString::fromLatin1(c.locale), QStringLiteral("Poin"),
                              QStringLiteral("Points")),
                  c.english ? QStringLiteral("Points") : QStringLiteral("Poin"));
    }
    // The QLocale overload has to agree with the string one.
    EXPECT_EQ(loyaltyText(QLocale(QLocale::English, QLocale::Australia), QStringLiteral("Poin"),
                          QStringLiteral("Points")),
              QStringLiteral("Points"));
    EXPECT_EQ(loyaltyText(QLocale(QLocale::Indonesian, QLocale::Indonesia), QStringLiteral("Poin"),
                          QStringLiteral("Points")),
              QStringLiteral("Poin"));
}
