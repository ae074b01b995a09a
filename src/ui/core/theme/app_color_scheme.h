/*
 * Gathers the colours of one theme form, each a QRgb with its own alpha, beside the brightness
 * that names the form; light(), dark() and of() hand out const references.
 */
#pragma once

#include <QRgb>

enum class Brightness { Light, Dark };

// The colour roles of one form of the theme, as exact ARGB values.
struct AppColorScheme
{
    Brightness brightness = Brightness::Light;
    QRgb primary = 0;
    QRgb onPrimary = 0;
    QRgb secondary = 0;
    QRgb onSecondary = 0;
    QRgb error = 0;
    QRgb onError = 0;
    QRgb tertiary = 0;
    QRgb onTertiary = 0;
    QRgb shadow = 0;
    QRgb surface = 0;
    QRgb onSurface = 0;
    QRgb surfaceContainerHighest = 0;
    QRgb onSurfaceVariant = 0;
    QRgb outline = 0;
    QRgb primaryContainer = 0;
    QRgb onPrimaryContainer = 0;
    QRgb pageBackground = 0;
    QRgb inputFill = 0;

    [[nodiscard]] static const AppColorScheme &light();
    [[nodiscard]] static const AppColorScheme &dark();
    [[nodiscard]] static const AppColorScheme &of(Brightness brightness);

    // Compares brightness as well, so two forms with equal colours still differ.
    bool operator==(const AppColorScheme &) const = default;
};
