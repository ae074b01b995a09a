/*
 * Checks both ways of getting interface text: appText, which uses the Indonesian text itself as
 * the key, and the AppL10n tables, which are chosen by language code. They differ on a miss, as
 * appText returns its input while an unsupported language throws.
 */
#include "core/l10n/app_l10n.h"
#include "core/l10n/app_text.h"
#include "core/utils/app_exception.h"

#include <gtest/gtest.h>

TEST(AppTextTest, IndonesianReturnsTextUnchanged)
{
    EXPECT_EQ(appText(QStringLiteral("id"), QStringLiteral("Batal")), QStringLiteral("Batal"));
    // The older code for Indonesian, in, is accepted like id.
    EXPECT_EQ(appText(QStringLiteral("in"), QStringLiteral("Batal")), QStringLiteral("Batal"));
}

TEST(AppTextTest, EnglishLooksUpExactKeys)
{
    const QString en = QStringLiteral("en");
    EXPECT_EQ(appText(en, QStringLiteral("Batal")), QStringLiteral("Cancel"));
    // Case and trailing spaces count, so a near match comes back untranslated.
    EXPECT_EQ(appText(en, QStringLiteral("batal")), QStringLiteral("batal"));
    EXPECT_EQ(appText(en, QStringLiteral("Batal ")), QStringLiteral("Batal "));
    EXPECT_EQ(appText(en, QStringLiteral("Bukan kunci")), QStringLiteral("Bukan kunci"));
    // A region after the language does not prevent the match.
    EXPECT_EQ(appText(QStringLiteral("en_US"), QStringLiteral("Batal")), QStringLiteral("Cancel"));
}

TEST(AppL10nTest, LookupByLanguage)
{
    EXPECT_EQ(lookupAppL10n(QStringLiteral("en"))->add(), QStringLiteral("Add"));
    EXPECT_EQ(lookupAppL10n(QStringLiteral("id"))->add(), QStringLiteral("Tambah"));
    EXPECT_EQ(lookupAppL10n(QStringLiteral("in"))->add(), QStringLiteral("Tambah"));
    EXPECT_TRUE(AppL10n::isSupported(QStringLiteral("en")));
    EXPECT_FALSE(AppL10n::isSupported(QStringLiteral("fr")));
    EXPECT_THROW((void)lookupAppL10n(QStringLiteral("fr")), AppException);
    EXPECT_EQ(appSupportedLocales(), (QStringList{QStringLiteral("en"), QStringLiteral("id")}));
}
