/*
 * Holds the light and dark colour schemes to exact values, role by role, so that an accidental
 * change of one shade fails by name. It also checks that each scheme reports its own brightness
 * and that lookup by brightness leads to the shared instance.
 */
#include "ui/core/theme/app_color_scheme.h"

#include <gtest/gtest.h>

TEST(AppColorSchemeTest, RolesHoldTheExactArgbOfEachForm)
{
    // A pointer to member names the field, so one row checks the same role in both schemes. Values
    // are 0xAARRGGBB: the shadow's 0x1A is alpha 26 of 255, about 10 percent. The rows down to
    // shadow are equal in both forms, the rest differ.
    const struct
    {
        const char *role;
        QRgb AppColorScheme::*field;
        QRgb light;
        QRgb dark;
    } cases[] = {
        {"primary", &AppColorScheme::primary, 0xFF1DC0B6, 0xFF1DC0B6},
        {"on primary", &AppColorScheme::onPrimary, 0xFFFFFFFF, 0xFFFFFFFF},
        {"secondary", &AppColorScheme::secondary, 0xFF17998F, 0xFF17998F},
        {"on secondary", &AppColorScheme::onSecondary, 0xFFFFFFFF, 0xFFFFFFFF},
        {"error", &AppColorScheme::error, 0xFFD1436D, 0xFFD1436D},
        {"on error", &AppColorScheme::onError, 0xFFFFFFFF, 0xFFFFFFFF},
        {"tertiary", &AppColorScheme::tertiary, 0xFFF1C015, 0xFFF1C015},
        {"on tertiary", &AppColorScheme::onTertiary, 0xFF060708, 0xFF060708},
        {"shadow", &AppColorScheme::shadow, 0x1A000000, 0x1A000000},
        {"surface", &AppColorScheme::surface, 0xFFFFFFFF, 0xFF171D21},
        {"on surface", &AppColorScheme::onSurface, 0xFF14181B, 0xFFEAEEF1},
        {"surface container highest", &AppColorScheme::surfaceContainerHighest, 0xFFF7F9FB,
         0xFF1F262B},
        {"on surface variant", &AppColorScheme::onSurfaceVariant, 0xFF57636C, 0xFF9AA5B1},
        {"outline", &AppColorScheme::outline, 0xFFE0E3E7, 0xFF2C353B},
        {"primary container", &AppColorScheme::primaryContainer, 0xFFCEF5F3, 0xFF0C4D48},
        {"on primary container", &AppColorScheme::onPrimaryContainer, 0xFF062624, 0xFFCEF5F3},
        {"page background", &AppColorScheme::pageBackground, 0xFFF1F4F8, 0xFF0F1417},
        {"input fill", &AppColorScheme::inputFill, 0xFFF7F9FB, 0xFF1F262B},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(AppColorScheme::light().*c.field, c.light);
        EXPECT_EQ(AppColorScheme::dark().*c.field, c.dark);
    }
    EXPECT_EQ(AppColorScheme::light().brightness, Brightness::Light);
    EXPECT_EQ(AppColorScheme::dark().brightness, Brightness::Dark);
    // Comparing addresses proves that of() returns the shared scheme and not an equal copy.
    EXPECT_EQ(&AppColorScheme::of(Brightness::Dark), &AppColorScheme::dark());
}
