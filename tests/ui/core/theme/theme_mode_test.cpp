/*
 * Checks the two decisions behind a light or dark look: which brightness a mode gives on a given
 * desktop, and how a palette is classed by its window colour. Both are tables of values; nothing
 * is shown.
 */
#include "ui/core/theme/theme_mode.h"

#include <QPalette>

#include <gtest/gtest.h>

TEST(ThemeModeTest, SystemTakesTheDesktopFormOthersTheirOwn)
{
    // The fixed modes meet the opposite desktop, so passing the desktop's brightness through would
    // fail.
    const struct
    {
        const char *name;
        ThemeMode mode;
        Brightness desktop;
        Brightness out;
    } cases[] = {
        {"system on light", ThemeMode::System, Brightness::Light, Brightness::Light},
        {"system on dark", ThemeMode::System, Brightness::Dark, Brightness::Dark},
        {"light on dark", ThemeMode::Light, Brightness::Dark, Brightness::Light},
        {"dark on light", ThemeMode::Dark, Brightness::Light, Brightness::Dark},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveBrightness(c.mode, c.desktop), c.out);
    }
}

TEST(ThemeModeTest, PaletteIsDarkWhenItsWindowIsCloserToBlack)
{
    const struct
    {
        const char *name;
        QColor window;
        Brightness out;
    } cases[] = {
        {"white", Qt::white, Brightness::Light},
        {"fusion grey", QColor(0xEF, 0xEF, 0xEF), Brightness::Light},
        {"desktop dark", QColor(0x2D, 0x2D, 0x2D), Brightness::Dark},
        {"black", Qt::black, Brightness::Dark},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A QPalette built from one colour uses it for the window role too.
        EXPECT_EQ(brightnessOfPalette(QPalette(c.window)), c.out);
    }
}
