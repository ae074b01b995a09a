/*
 * Holds the kit palette to exact values in its light and dark forms, then checks the interaction
 * factors and corner radii that both forms share. Some shades match those in the colour scheme's
 * test, such as background with surface, so a change to one may call for the other.
 */
#include "ui/core/theme/app_kit_theme.h"

#include <gtest/gtest.h>

TEST(AppKitThemeTest, PaletteHoldsTheExactArgbOfEachForm)
{
    // The barrier is the translucent row, and its alpha differs by form: 0x33 is 51 of 255, or 20
    // percent, in light, and 0x7A is 122, about 48 percent, in dark.
    const struct
    {
        const char *role;
        QRgb AppKitTheme::*field;
        QRgb light;
        QRgb dark;
    } cases[] = {
        {"barrier", &AppKitTheme::barrier, 0x33000000, 0x7A000000},
        {"background", &AppKitTheme::background, 0xFFFFFFFF, 0xFF171D21},
        {"foreground", &AppKitTheme::foreground, 0xFF14181B, 0xFFEAEEF1},
        {"primary", &AppKitTheme::primary, 0xFF1DC0B6, 0xFF1DC0B6},
        {"primary foreground", &AppKitTheme::primaryForeground, 0xFFFFFFFF, 0xFFFFFFFF},
        {"secondary", &AppKitTheme::secondary, 0xFFF4F4F5, 0xFF27272A},
        {"secondary foreground", &AppKitTheme::secondaryForeground, 0xFF18181B, 0xFFFAFAFA},
        {"muted", &AppKitTheme::muted, 0xFFF7F9FB, 0xFF1F262B},
        {"muted foreground", &AppKitTheme::mutedForeground, 0xFF57636C, 0xFF9AA5B1},
        {"destructive", &AppKitTheme::destructive, 0xFFD1436D, 0xFFD1436D},
        {"destructive foreground", &AppKitTheme::destructiveForeground, 0xFFFFFFFF, 0xFFFFFFFF},
        {"error", &AppKitTheme::error, 0xFFD1436D, 0xFFD1436D},
        {"error foreground", &AppKitTheme::errorForeground, 0xFFFFFFFF, 0xFFFFFFFF},
        {"card", &AppKitTheme::card, 0xFFFFFFFF, 0xFF18181B},
        {"border", &AppKitTheme::border, 0xFFE0E3E7, 0xFF2C353B},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(AppKitTheme::light().*c.field, c.light);
        EXPECT_EQ(AppKitTheme::dark().*c.field, c.dark);
    }
    // These values do not vary with brightness, so both forms run through the same checks.
    for (const AppKitTheme *kit : {&AppKitTheme::light(), &AppKitTheme::dark()}) {
        EXPECT_DOUBLE_EQ(kit->hoverLighten, 0.075);
        EXPECT_DOUBLE_EQ(kit->hoverDarken, 0.05);
        EXPECT_DOUBLE_EQ(kit->disabledOpacity, 0.5);
        EXPECT_EQ(kit->radius, 4);
        EXPECT_EQ(kit->radiusFull, 100);
    }
    EXPECT_EQ(AppKitTheme::light().brightness, Brightness::Light);
    EXPECT_EQ(AppKitTheme::dark().brightness, Brightness::Dark);
}
