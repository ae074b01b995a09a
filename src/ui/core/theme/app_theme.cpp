/*
 * Assembles the light and dark forms and makes one of them the application's look. build() joins
 * the colour scheme, text theme and kit of one brightness, and light() and dark() each keep the
 * result in a static. apply() records the brightness in a property on qApp and then sets palette,
 * font and style sheet; current() and isApplied() read that property back, so the application
 * object holds the only record of the applied form. Labels choose their look through dynamic
 * properties, which need a repolish to take effect.
 */
#include "ui/core/theme/app_theme.h"

#include "ui/core/theme/app_style_sheet.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

// Holds the brightness as an int. Until the first apply() it is unset, which isApplied() and
// current() detect as an invalid QVariant.
constexpr const char *brightnessProperty = "bdBrightness";

AppTheme build(Brightness brightness)
{
    const AppColorScheme &colors = AppColorScheme::of(brightness);
    return {colors, AppTypography::textTheme(colors.onSurface, colors.onSurfaceVariant),
            AppKitTheme::of(brightness)};
}

// Qt does not re-evaluate property selectors when a dynamic property changes, so the style has to
// drop the widget and polish it again. The widget must not be null.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

// Built once on first use; constant afterwards.
const AppTheme &AppTheme::light()
{
    static const AppTheme theme = build(Brightness::Light);
    return theme;
}

const AppTheme &AppTheme::dark()
{
    static const AppTheme theme = build(Brightness::Dark);
    return theme;
}

const AppTheme &AppTheme::of(Brightness brightness)
{
    return brightness == Brightness::Dark ? dark() : light();
}

const AppTheme &AppTheme::current()
{
    // Works without an application object as well: the value is then invalid and the light form is
    // returned.
    const QVariant value = qApp ? qApp->property(brightnessProperty) : QVariant();
    return value.isValid() ? of(Brightness(value.toInt())) : light();
}

// AppThemeHost asks this to learn whether the application palette is still the desktop's or
// already one set by apply().
bool AppTheme::isApplied()
{
    return qApp && qApp->property(brightnessProperty).isValid();
}

QRgb AppTheme::toneColor(AppTextTone tone) const
{
    switch (tone) {
    case AppTextTone::Default:
        return colors.onSurface;
    case AppTextTone::Muted:
        return colors.onSurfaceVariant;
    case AppTextTone::Primary:
        return colors.primary;
    case AppTextTone::Error:
        return colors.error;
    }
    // Reached only for a value outside the enum; gives the same colour as Default.
    return colors.onSurface;
}

QPalette AppTheme::palette() const
{
    const AppColorScheme &c = colors;
    QPalette p;
    // Writes the role for all colour groups at once, so the disabled text colours have to be set
    // after these calls or they would be overwritten.
    const auto set = [&p](QPalette::ColorRole role, QRgb argb) {
        p.setColor(QPalette::All, role, toColor(argb));
    };
    set(QPalette::Window, c.pageBackground);
    set(QPalette::WindowText, c.onSurface);
    set(QPalette::Base, c.surface);
    set(QPalette::AlternateBase, c.surfaceContainerHighest);
    set(QPalette::Text, c.onSurface);
    set(QPalette::Button, c.surface);
    set(QPalette::ButtonText, c.onSurface);
    set(QPalette::BrightText, c.onError);
    set(QPalette::Highlight, c.primary);
    set(QPalette::HighlightedText, c.onPrimary);
    set(QPalette::PlaceholderText, c.onSurfaceVariant);
    set(QPalette::ToolTipBase, c.onSurface);
    set(QPalette::ToolTipText, c.surface);
    set(QPalette::Link, c.primary);
    set(QPalette::LinkVisited, c.secondary);
    set(QPalette::Light, c.surface);
    set(QPalette::Midlight, c.outline);
    set(QPalette::Mid, c.outline);
    set(QPalette::Dark, c.onSurfaceVariant);
    set(QPalette::Shadow, c.shadow);
    // Disabled text follows the usual 38 % of the text colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, withOpacity(c.onSurface, 0.38));
    return p;
}

QString AppTheme::styleSheet() const
{
    return AppStyleSheet::build(*this);
}

// Needs a live QApplication. The brightness is recorded first, so code that reacts to the palette,
// font or style sheet change and calls current() already gets the new form.
void AppTheme::apply() const
{
    // On the application rather than a root widget: a style sheet stops palette and font
    // inheritance for widgets created under it later, so only application-wide values reach
    // every widget, dialog and pop-up.
    qApp->setProperty(brightnessProperty, int(brightness()));
    QApplication::setPalette(palette());
    QApplication::setFont(text.bodyMedium.font());
    qApp->setStyleSheet(styleSheet());
}

void AppTheme::setTextRole(QWidget *widget, AppTextRole role)
{
    // The property has to be in place before the repolish, which matches the selectors against it.
    widget->setProperty("bdText", QString::fromLatin1(AppTypography::roleName(role)));
    repolish(widget);
}

// Changes only the colour; the font still comes from the role set by setTextRole(), and the two
// may be called in either order.
void AppTheme::setTextTone(QWidget *widget, AppTextTone tone)
{
    const char *name = "";
    switch (tone) {
    case AppTextTone::Default:
        name = "";
        break;
    case AppTextTone::Muted:
        name = "muted";
        break;
    case AppTextTone::Primary:
        name = "primary";
        break;
    case AppTextTone::Error:
        name = "error";
        break;
    }
    widget->setProperty("bdTone", QString::fromLatin1(name));
    repolish(widget);
}

// Uses fromRgba() because the QColor constructor taking a QRgb ignores the alpha.
QColor toColor(QRgb argb)
{
    return QColor::fromRgba(argb);
}

// Multiplies rather than replaces the alpha: at opacity 0.5 an opaque colour becomes half
// transparent, and one already at half alpha drops to about a quarter.
QColor withOpacity(QRgb argb, double opacity)
{
    QColor color = QColor::fromRgba(argb);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Mixes each channel linearly and ignores the alpha of both inputs. Adding 0.5 before the cut to
// int rounds to the nearest value: base 200, over 100 at 0.08 gives 192.5, stored as 192.
QRgb blend(QRgb base, QRgb over, double opacity)
{
    const auto mix = [opacity](int b, int o) { return int(b + (o - b) * opacity + 0.5); };
    return qRgb(mix(qRed(base), qRed(over)), mix(qGreen(base), qGreen(over)),
                mix(qBlue(base), qBlue(over)));
}
