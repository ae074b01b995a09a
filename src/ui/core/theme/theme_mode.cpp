/*
 * Decides between the light and dark form, from the chosen mode or from how light a palette's
 * window colour is.
 */
#include "ui/core/theme/theme_mode.h"

#include <QColor>
#include <QPalette>

Brightness resolveBrightness(ThemeMode mode, Brightness platform)
{
    switch (mode) {
    case ThemeMode::Light:
        return Brightness::Light;
    case ThemeMode::Dark:
        return Brightness::Dark;
    case ThemeMode::System:
        return platform;
    }
    return platform;
}

Brightness brightnessOfPalette(const QPalette &palette)
{
    // QColor lightness runs from 0 to 255, so 127 still counts as dark and 128 as light.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? Brightness::Dark
                                                                               : Brightness::Light;
}
