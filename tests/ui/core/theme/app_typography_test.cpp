/*
 * Pins the text scale that AppTypography::textTheme builds from two colours. A table gives the
 * expected pixel size, weight, line height and colour per role, and one loop compares it with what
 * style() returns. A second test follows a single style into the QFont made from it.
 */
#include "ui/core/theme/app_typography.h"

#include <QFont>

#include <gtest/gtest.h>

namespace {

// Two different opaque greys, so a role that takes the wrong one fails its colour check.
constexpr QRgb text = 0xFF111111;
constexpr QRgb muted = 0xFF999999;

} // namespace

TEST(AppTypographyTest, ScaleHasTheSizesWeightsLineHeightsAndColours)
{
    const AppTextTheme theme = AppTypography::textTheme(text, muted);
    const struct
    {
        AppTextRole role;
        int size;
        int weight;
        double height;
        QRgb color;
    } cases[] = {
        {AppTextRole::DisplayLarge, 32, 700, 1.2, text},
        {AppTextRole::DisplayMedium, 28, 700, 1.2, text},
        {AppTextRole::DisplaySmall, 24, 700, 1.25, text},
        {AppTextRole::HeadlineMedium, 22, 600, 1.3, text},
        {AppTextRole::HeadlineSmall, 20, 600, 1.3, text},
        {AppTextRole::TitleLarge, 18, 600, 1.35, text},
        {AppTextRole::TitleMedium, 16, 600, 1.4, text},
        {AppTextRole::TitleSmall, 14, 600, 1.4, text},
        {AppTextRole::BodyLarge, 16, 400, 1.5, text},
        {AppTextRole::BodyMedium, 14, 400, 1.5, text},
        {AppTextRole::BodySmall, 12, 400, 1.45, muted},
        {AppTextRole::LabelLarge, 14, 600, 1.2, text},
        {AppTextRole::LabelMedium, 12, 500, 1.2, text},
        {AppTextRole::LabelSmall, 11, 500, 1.2, muted},
        {AppTextRole::ListTitle, 16, 600, 1.4, text},
        {AppTextRole::ListSubtitle, 12, 400, 1.45, muted},
    };
    for (const auto &c : cases) {
        // The checks below serve the whole table, so a failure has to name the role it came from.
        SCOPED_TRACE(AppTypography::roleName(c.role));
        const AppTextStyle style = theme.style(c.role);
        EXPECT_EQ(style.pixelSize, c.size);
        EXPECT_EQ(style.weight, c.weight);
        EXPECT_DOUBLE_EQ(style.lineHeight, c.height);
        EXPECT_EQ(style.color, c.color);
    }
}

TEST(AppTypographyTest, FontIsInterAtThePixelSizeAndWeight)
{
    const QFont font = AppTypography::textTheme(text, muted).labelMedium.font();
    EXPECT_EQ(font.family(), QStringLiteral("Inter"));
    EXPECT_EQ(font.pixelSize(), 12);
    // Medium stands for the 500 in the LabelMedium row above, just as 12 is that row's size.
    EXPECT_EQ(font.weight(), QFont::Medium);
    EXPECT_EQ(font.letterSpacing(), 0.0);
}
