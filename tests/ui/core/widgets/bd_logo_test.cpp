/*
 * Checks that the brand images can be loaded and that the wordmark picks its image by theme and
 * scales it without distortion.
 */
#include "ui/core/widgets/bd_logo.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_wordmark.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(BdLogoTest, BrandImagesShipWithTheApplication)
{
    for (const char *asset : {BdLogo::asset, BdWordmark::lightAsset, BdWordmark::darkAsset}) {
        SCOPED_TRACE(asset);
        // QImage reports a missing or unreadable file only by being null.
        EXPECT_FALSE(QImage(QString::fromLatin1(asset)).isNull());
    }
}

TEST(BdLogoTest, WordmarkFollowsTheThemeAndKeepsItsProportions)
{
    AppTheme::dark().apply();
    EXPECT_EQ(BdWordmark::assetForTheme(), QString::fromLatin1(BdWordmark::darkAsset));
    AppTheme::light().apply();
    EXPECT_EQ(BdWordmark::assetForTheme(), QString::fromLatin1(BdWordmark::lightAsset));

    BdWordmark wordmark;
    const QImage image(QString::fromLatin1(BdWordmark::lightAsset));
    EXPECT_EQ(wordmark.height(), BdWordmark::defaultHeight);
    // At a height of 32 the width follows from the image's own ratio, with integer division
    // rounding down.
    EXPECT_EQ(wordmark.sizeHint().width(), image.width() * 32 / image.height());
    BdLogo logo(44);
    EXPECT_EQ(logo.size(), QSize(44, 44));
}
