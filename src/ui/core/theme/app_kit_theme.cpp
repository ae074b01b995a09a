/*
 * Derives the colours of the input controls from the application's colour scheme. Each form passes
 * a few neutral values to fromScheme(), which overwrites the scheme-dependent and brand colours,
 * and the result stays in a function-local static that callers share by reference.
 */
#include "ui/core/theme/app_kit_theme.h"

namespace {

// The kit's neutral palette with the application's surface, border, text and brand colours.
constexpr AppKitTheme fromScheme(const AppColorScheme &scheme, AppKitTheme neutral)
{
    // Works on its own copy; whatever is not assigned here (barrier, secondary pair, card, hover
    // and opacity factors, radii) keeps the value the caller passed or the struct's default.
    neutral.brightness = scheme.brightness;
    neutral.background = scheme.surface;
    neutral.border = scheme.outline;
    neutral.foreground = scheme.onSurface;
    neutral.muted = scheme.inputFill;
    neutral.mutedForeground = scheme.onSurfaceVariant;
    // Brand and error colours are fixed here and equal in both forms; a changed scheme.primary or
    // scheme.error does not reach the kit.
    neutral.primary = 0xFF1DC0B6;
    neutral.primaryForeground = 0xFFFFFFFF;
    neutral.destructive = 0xFFD1436D;
    neutral.destructiveForeground = 0xFFFFFFFF;
    neutral.error = 0xFFD1436D;
    neutral.errorForeground = 0xFFFFFFFF;
    return neutral;
}

} // namespace

// Built once on first use; constant afterwards.
const AppKitTheme &AppKitTheme::light()
{
    static const AppKitTheme kit =
        fromScheme(AppColorScheme::light(), {
                                                .barrier = 0x33000000,
                                                .secondary = 0xFFF4F4F5,
                                                .secondaryForeground = 0xFF18181B,
                                                .card = 0xFFFFFFFF,
                                            });
    return kit;
}

const AppKitTheme &AppKitTheme::dark()
{
    static const AppKitTheme kit =
        fromScheme(AppColorScheme::dark(), {
                                               .barrier = 0x7A000000,
                                               .secondary = 0xFF27272A,
                                               .secondaryForeground = 0xFFFAFAFA,
                                               .card = 0xFF18181B,
                                           });
    return kit;
}

const AppKitTheme &AppKitTheme::of(Brightness brightness)
{
    // Any value other than Dark gives the light kit.
    return brightness == Brightness::Dark ? dark() : light();
}
