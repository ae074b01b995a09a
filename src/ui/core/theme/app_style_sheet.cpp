/*
 * Turns an AppTheme into the one Qt style sheet text that is set on the whole application. build()
 * appends rules in sequence: text roles, tones, buttons, fields, menus, tool tips, dialogs and
 * dividers. Widgets are matched by class and by dynamic properties such as bdText, bdTone and
 * bdVariant, so the strings written here must equal the property values set on the widgets. Every
 * theme colour passes through color(), which picks a notation that keeps its alpha.
 */
#include "ui/core/theme/app_style_sheet.h"

#include "ui/core/theme/app_theme.h"

#include <QColor>

namespace {

// Writes the rule for widgets whose bdText property equals the role's name. The style's lineHeight
// is not part of the rule, so changing it does not alter the sheet.
QString textRule(AppTextRole role, const AppTextStyle &style)
{
    return QStringLiteral("*[bdText=\"%1\"] { font-family: \"%2\"; font-size: %3px; "
                          "font-weight: %4; color: %5; }\n")
        .arg(QString::fromLatin1(AppTypography::roleName(role)),
             QString::fromLatin1(AppTypography::fontFamily))
        .arg(style.pixelSize)
        .arg(style.weight)
        .arg(AppStyleSheet::color(style.color));
}

// Scales the colour's existing alpha and returns it as a QRgb, the form ButtonLook stores.
QRgb alpha(QRgb argb, double opacity)
{
    return withOpacity(argb, opacity).rgba();
}

// Colours of one button variant in its four states. Fills and text are always written, so a fully
// transparent fill is a valid value there, while a zero border drops the line.
struct ButtonLook
{
    const char *variant;
    QRgb background;
    QRgb foreground;
    QRgb border; // 0: none
    QRgb hover;
    QRgb pressed;
    QRgb disabledBackground;
    QRgb disabledForeground;
    QRgb disabledBorder;
};

// Expands one look into four rules. Hover, pressed and disabled restate only what changes; the
// border of the normal rule carries over to hover and pressed, whereas disabled writes its own.
QString buttonRules(const ButtonLook &look)
{
    using AppStyleSheet::color;
    const QString selector =
        QStringLiteral("BdButton[bdVariant=\"%1\"]").arg(QString::fromLatin1(look.variant));
    // Tests the whole ARGB value, not just its alpha: opaque black, 0xFF000000, is non-zero and
    // still draws a border.
    const auto border = [](QRgb argb) {
        return argb ? QStringLiteral("border: 1px solid %1;").arg(color(argb))
                    : QStringLiteral("border: none;");
    };
    // The rules have equal specificity where their states overlap, so the later one wins: a
    // pressed button is usually hovered too, and :pressed has to follow :hover to show. The single
    // arg() call fills all nine placeholders in one pass, repeating the selector at each %1.
    return QStringLiteral("%1 { background: %2; color: %3; %4 }\n"
                          "%1:hover { background: %5; }\n"
                          "%1:pressed { background: %6; }\n"
                          "%1:disabled { background: %7; color: %8; %9 }\n")
        .arg(selector, color(look.background), color(look.foreground), border(look.border),
             color(look.hover), color(look.pressed), color(look.disabledBackground),
             color(look.disabledForeground), border(look.disabledBorder));
}

} // namespace

QString AppStyleSheet::color(QRgb argb)
{
    // The #rrggbb form has no room for alpha, so it serves opaque colours only. For example,
    // 0x33000000 has alpha 0x33 = 51 and becomes "rgba(0, 0, 0, 51)".
    if (qAlpha(argb) == 255)
        return QColor::fromRgba(argb).name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRed(argb))
        .arg(qGreen(argb))
        .arg(qBlue(argb))
        .arg(qAlpha(argb));
}

QString AppStyleSheet::build(const AppTheme &theme)
{
    const AppColorScheme &c = theme.colors;
    // These tints stay translucent, so the surface behind a button shows through; the hover and
    // press fills of filled buttons come from blend() and are opaque.
    const QRgb disabledFill = alpha(c.onSurface, 0.12);
    const QRgb disabledText = alpha(c.onSurface, 0.38);
    const QRgb primaryHover = alpha(c.primary, 0.08);
    const QRgb primaryPressed = alpha(c.primary, 0.10);
    // Hover and press lay the foreground over the fill at 8 % and 10 %.
    const auto filled = [&](const char *variant, QRgb fill, QRgb text) {
        return ButtonLook{
            variant,      fill,         text, 0, blend(fill, text, 0.08), blend(fill, text, 0.10),
            disabledFill, disabledText, 0};
    };

    QString css;
    // Casting the index to a role relies on AppTextRole counting up from 0 without gaps and on
    // ListSubtitle being last, since textRoleCount is derived from it. A role added after
    // ListSubtitle would get no rule.
    for (int i = 0; i < AppTypography::textRoleCount; ++i) {
        const auto role = AppTextRole(i);
        css += textRule(role, theme.text.style(role));
    }
    // Tone selectors are as specific as the text role selectors, so they must come after them to
    // win. They set only the colour, leaving the role's font in place.
    css += QStringLiteral("*[bdTone=\"muted\"] { color: %1; }\n"
                          "*[bdTone=\"primary\"] { color: %2; }\n"
                          "*[bdTone=\"error\"] { color: %3; }\n")
               .arg(color(c.onSurfaceVariant), color(c.primary), color(c.error));

    // Shared by every variant; the [bdVariant] rules below are more specific and override it where
    // both set a property.
    css += QStringLiteral("BdButton { border-radius: %1px; padding: 0px 24px; font-family: \"%2\";"
                          " font-size: %3px; font-weight: %4; }\n")
               .arg(AppTheme::radius)
               .arg(QString::fromLatin1(AppTypography::fontFamily))
               .arg(theme.text.labelLarge.pixelSize)
               .arg(theme.text.labelLarge.weight);
    css += buttonRules(filled("primary", c.primary, c.onPrimary));
    // The outline stays in every state, disabled too.
    css += buttonRules({"secondary", 0x00000000, c.primary, c.outline, primaryHover, primaryPressed,
                        0x00000000, disabledText, c.outline});
    css += buttonRules({"text", 0x00000000, c.primary, 0, primaryHover, primaryPressed, 0x00000000,
                        disabledText, 0});
    css += buttonRules(filled("danger", c.error, c.onError));
    // Starts as a borderless filled button, then gains the outline in its normal and disabled
    // states.
    ButtonLook neutral = filled("neutral", c.surface, c.onSurface);
    neutral.border = c.outline;
    neutral.disabledBorder = c.outline;
    css += buttonRules(neutral);
    // The text colour is fixed in both forms rather than taken from onTertiary, and it also tints
    // the hover and press fills.
    css += buttonRules(filled("accent", c.tertiary, 0xFF14181B));
    css += QStringLiteral("BdButton[bdVariant=\"text\"] { padding: 0px 12px; }\n");

    css += QStringLiteral(
               "BdTextField QLineEdit, BdTextField QPlainTextEdit { background: transparent;"
               " border: none; padding: 0px; color: %1; selection-background-color: %2;"
               " selection-color: %3; lineedit-password-character: 8226; }\n")
               .arg(color(c.onSurface), color(c.primary), color(c.onPrimary));
    css += QStringLiteral("BdTextField QLineEdit:disabled, BdTextField QPlainTextEdit:disabled"
                          " { color: %1; }\n")
               .arg(color(disabledText));

    // Each arg() call fills the lowest-numbered placeholders still left, whatever their position
    // in the text: colours take %1 to %3, the radius both %4, then the muted colour %5 and the
    // font family %6, and the pixel size %7. Reordering the calls would put values into the wrong
    // properties.
    css +=
        QStringLiteral(
            "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
            " padding: 4px; font-family: \"%6\"; font-size: %7px; }\n"
            "QMenu::item { padding: 10px 12px 10px 12px; border-radius: %4px; }\n"
            "QMenu::item:selected { background: %5; }\n"
            "QMenu::indicator { width: 0px; }\n")
            .arg(color(theme.kit.background), color(theme.kit.foreground), color(theme.kit.border))
            .arg(theme.kit.radius)
            .arg(color(theme.kit.muted), QString::fromLatin1(AppTypography::fontFamily))
            .arg(theme.text.bodyMedium.pixelSize);
    // Text and surface colours trade places, so a tool tip stands out against the page; palette()
    // swaps its tool tip roles the same way.
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: none;"
                          " border-radius: %3px; padding: 4px 8px; }\n")
               .arg(color(c.onSurface), color(c.surface))
               .arg(AppTheme::radius);
    // The outline sets the dialog apart from a page of nearly the same colour in the dark form.
    css += QStringLiteral("BdDialog { background: %1; border: 1px solid %2; }\n")
               .arg(color(c.surface), color(c.outline));
    // Equal minimum and maximum heights pin the divider to one pixel whatever the layout offers.
    css += QStringLiteral("QFrame[bdDivider=\"true\"] { background: %1; border: none;"
                          " min-height: 1px; max-height: 1px; }\n")
               .arg(color(c.outline));
    return css;
}
