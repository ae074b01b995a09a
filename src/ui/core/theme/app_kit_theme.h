#pragma once

#include "ui/core/theme/app_color_scheme.h"

#include <QRgb>

// Colours of the input controls (fields, selects, switches, radio marks, checkboxes, toasts) and
// of the barrier behind dialogs, as exact ARGB values.
struct AppKitTheme
{
    Brightness brightness = Brightness::Light;
    QRgb barrier = 0;
    QRgb background = 0;
    QRgb foreground = 0;
    QRgb primary = 0;
    QRgb primaryForeground = 0;
    QRgb secondary = 0;
    QRgb secondaryForeground = 0;
    QRgb muted = 0;
    QRgb mutedForeground = 0;
    QRgb destructive = 0;
    QRgb destructiveForeground = 0;
    QRgb error = 0;
    QRgb errorForeground = 0;
    QRgb card = 0;
    QRgb border = 0;
    double hoverLighten = 0.075;
    double hoverDarken = 0.05;
    double disabledOpacity = 0.5;
    int radius = 4;
    int radiusFull = 100;

    [[nodiscard]] static const AppKitTheme &light();
    [[nodiscard]] static const AppKitTheme &dark();
    [[nodiscard]] static const AppKitTheme &of(Brightness brightness);

    bool operator==(const AppKitTheme &) const = default;
};
