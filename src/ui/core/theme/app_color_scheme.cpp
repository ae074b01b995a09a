/*
 * Holds the light and dark palettes as compile-time constants and hands out references to them,
 * which stay valid for the whole run. Colours are written with the alpha byte first, so the shadow
 * 0x1A000000 is black at 26/255, about 10 percent.
 */
#include "ui/core/theme/app_color_scheme.h"

namespace {

// Overwrites these nine roles in the copy it is given, so setting one of them in a scheme's
// initialiser below has no effect.
constexpr AppColorScheme withCommonRoles(AppColorScheme scheme)
{
    scheme.primary = 0xFF1DC0B6;
    scheme.onPrimary = 0xFFFFFFFF;
    scheme.secondary = 0xFF17998F;
    scheme.onSecondary = 0xFFFFFFFF;
    scheme.error = 0xFFD1436D;
    scheme.onError = 0xFFFFFFFF;
    scheme.tertiary = 0xFFF1C015;
    scheme.onTertiary = 0xFF060708;
    scheme.shadow = 0x1A000000;
    return scheme;
}

constexpr AppColorScheme lightScheme = withCommonRoles({
    .brightness = Brightness::Light,
    .surface = 0xFFFFFFFF,
    .onSurface = 0xFF14181B,
    .surfaceContainerHighest = 0xFFF7F9FB,
    .onSurfaceVariant = 0xFF57636C,
    .outline = 0xFFE0E3E7,
    .primaryContainer = 0xFFCEF5F3,
    .onPrimaryContainer = 0xFF062624,
    .pageBackground = 0xFFF1F4F8,
    .inputFill = 0xFFF7F9FB,
});

constexpr AppColorScheme darkScheme = withCommonRoles({
    .brightness = Brightness::Dark,
    .surface = 0xFF171D21,
    .onSurface = 0xFFEAEEF1,
    .surfaceContainerHighest = 0xFF1F262B,
    .onSurfaceVariant = 0xFF9AA5B1,
    .outline = 0xFF2C353B,
    .primaryContainer = 0xFF0C4D48,
    .onPrimaryContainer = 0xFFCEF5F3,
    .pageBackground = 0xFF0F1417,
    .inputFill = 0xFF1F262B,
});

} // namespace

const AppColorScheme &AppColorScheme::light()
{
    return lightScheme;
}

const AppColorScheme &AppColorScheme::dark()
{
    return darkScheme;
}

const AppColorScheme &AppColorScheme::of(Brightness brightness)
{
    // Any value other than Dark gives the light scheme.
    return brightness == Brightness::Dark ? darkScheme : lightScheme;
}
