#pragma once

#include "ui/core/theme/app_color_scheme.h"
#include "ui/core/theme/app_kit_theme.h"
#include "ui/core/theme/app_typography.h"

#include <QRgb>

class QColor;
class QPalette;
class QString;
class QWidget;

// The spacing scale: gaps and margins in pages take one of these steps.
struct AppSpacing
{
    static constexpr int xs = 4;
    static constexpr int sm = 8;
    static constexpr int md = 12;
    static constexpr int lg = 16;
    static constexpr int xl = 20;
    static constexpr int xxl = 24;
    static constexpr int xxxl = 32;
};

// A colour a label can take over its text style's own.
enum class AppTextTone { Default, Muted, Primary, Error };

// One form of the application's look: colour roles, text theme, kit colours and the shared
// metrics. The applied form belongs to the application as a whole (palette, font and style
// sheet), so that every window, dialog and pop-up takes it; current() says which one it is.
struct AppTheme
{
    static constexpr int radius = 4;
    static constexpr int outlineWidth = 1;
    static constexpr double focusedBorderWidth = 1.6;
    static constexpr int controlHeight = 48;
    static constexpr int segmentedHeight = 40;
    static constexpr int dialogActionHeight = 40;
    static constexpr int appBarHeight = 48;
    static constexpr int fieldPaddingX = 12;
    static constexpr int fieldPaddingY = 8;
    static constexpr int tilePaddingY = 10;
    static constexpr int iconSize = 20;

    AppColorScheme colors;
    AppTextTheme text;
    AppKitTheme kit;

    [[nodiscard]] Brightness brightness() const { return colors.brightness; }
    // The colour a tone stands for in this form; Default is the on-surface colour.
    [[nodiscard]] QRgb toneColor(AppTextTone tone) const;

    [[nodiscard]] static const AppTheme &light();
    [[nodiscard]] static const AppTheme &dark();
    [[nodiscard]] static const AppTheme &of(Brightness brightness);
    // The form last applied; light before any.
    [[nodiscard]] static const AppTheme &current();

    // Standard Qt roles for widgets the style sheet does not reach.
    [[nodiscard]] QPalette palette() const;
    [[nodiscard]] QString styleSheet() const;
    // Makes this form the application's: palette, font, style sheet.
    void apply() const;
    [[nodiscard]] static bool isApplied();

    // Picks the style sheet's font and colour for a label (or any text widget).
    static void setTextRole(QWidget *widget, AppTextRole role);
    static void setTextTone(QWidget *widget, AppTextTone tone);
};

[[nodiscard]] QColor toColor(QRgb argb);
// The colour with its alpha scaled by opacity (0..1).
[[nodiscard]] QColor withOpacity(QRgb argb, double opacity);
// `over` laid on `base` at the given opacity, as an opaque colour.
[[nodiscard]] QRgb blend(QRgb base, QRgb over, double opacity);
