/*
 * Defines the type scale and the ways to look it up. textTheme() fills a theme with fixed sizes
 * and weights plus two colours of the current form; style() picks an entry by role, deriving the
 * two list styles on demand. roleName() supplies the text that links a widget's bdText property to
 * its style sheet rule, so the enum, style() and roleName() have to be extended together.
 */
#include "ui/core/theme/app_typography.h"

#include <QFont>

// Carries family, size and weight only; lineHeight and color have no place in a QFont and must be
// applied by whoever draws the text. The cast passes the weight number straight on as a
// QFont::Weight.
QFont AppTextStyle::font() const
{
    QFont font(QString::fromLatin1(AppTypography::fontFamily));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

AppTextTheme AppTypography::textTheme(QRgb text, QRgb muted)
{
    // Values are pixel size, weight, line height and colour, in the order AppTextStyle declares
    // them. Only bodySmall and labelSmall take the muted colour: bodySmall is 12 px at weight 400
    // with line height 1.45.
    return {
        .displayLarge = {32, 700, 1.2, text},
        .displayMedium = {28, 700, 1.2, text},
        .displaySmall = {24, 700, 1.25, text},
        .headlineMedium = {22, 600, 1.3, text},
        .headlineSmall = {20, 600, 1.3, text},
        .titleLarge = {18, 600, 1.35, text},
        .titleMedium = {16, 600, 1.4, text},
        .titleSmall = {14, 600, 1.4, text},
        .bodyLarge = {16, 400, 1.5, text},
        .bodyMedium = {14, 400, 1.5, text},
        .bodySmall = {12, 400, 1.45, muted},
        .labelLarge = {14, 600, 1.2, text},
        .labelMedium = {12, 500, 1.2, text},
        .labelSmall = {11, 500, 1.2, muted},
    };
}

// Pins size and weight, so a theme with another titleMedium still gives 16 px at 600; line height
// and colour follow the theme. With textTheme() the result equals titleMedium.
AppTextStyle BdListTextStyles::bdListTitle(const AppTextTheme &theme)
{
    AppTextStyle style = theme.titleMedium;
    style.pixelSize = 16;
    style.weight = 600;
    return style;
}

// Pins 12 px at weight 400 in the same way; with textTheme() the colour it inherits from bodySmall
// is the muted one.
AppTextStyle BdListTextStyles::bdListSubtitle(const AppTextTheme &theme)
{
    AppTextStyle style = theme.bodySmall;
    style.pixelSize = 12;
    style.weight = 400;
    return style;
}

// Returns a copy, so changing the result leaves the theme as it was. The list styles are not
// stored but computed from this theme on each call.
AppTextStyle AppTextTheme::style(AppTextRole role) const
{
    switch (role) {
    case AppTextRole::DisplayLarge:
        return displayLarge;
    case AppTextRole::DisplayMedium:
        return displayMedium;
    case AppTextRole::DisplaySmall:
        return displaySmall;
    case AppTextRole::HeadlineMedium:
        return headlineMedium;
    case AppTextRole::HeadlineSmall:
        return headlineSmall;
    case AppTextRole::TitleLarge:
        return titleLarge;
    case AppTextRole::TitleMedium:
        return titleMedium;
    case AppTextRole::TitleSmall:
        return titleSmall;
    case AppTextRole::BodyLarge:
        return bodyLarge;
    case AppTextRole::BodyMedium:
        return bodyMedium;
    case AppTextRole::BodySmall:
        return bodySmall;
    case AppTextRole::LabelLarge:
        return labelLarge;
    case AppTextRole::LabelMedium:
        return labelMedium;
    case AppTextRole::LabelSmall:
        return labelSmall;
    case AppTextRole::ListTitle:
        return BdListTextStyles::bdListTitle(*this);
    case AppTextRole::ListSubtitle:
        return BdListTextStyles::bdListSubtitle(*this);
    }
    // Only a value outside the enum gets here; roleName() falls back to the same role, which keeps
    // name and style matched.
    return bodyMedium;
}

// Used both to write the selector and to set the widget property, so a changed spelling stays
// consistent between them. Callers convert with fromLatin1(), so names must stay within Latin-1.
const char *AppTypography::roleName(AppTextRole role)
{
    switch (role) {
    case AppTextRole::DisplayLarge:
        return "displayLarge";
    case AppTextRole::DisplayMedium:
        return "displayMedium";
    case AppTextRole::DisplaySmall:
        return "displaySmall";
    case AppTextRole::HeadlineMedium:
        return "headlineMedium";
    case AppTextRole::HeadlineSmall:
        return "headlineSmall";
    case AppTextRole::TitleLarge:
        return "titleLarge";
    case AppTextRole::TitleMedium:
        return "titleMedium";
    case AppTextRole::TitleSmall:
        return "titleSmall";
    case AppTextRole::BodyLarge:
        return "bodyLarge";
    case AppTextRole::BodyMedium:
        return "bodyMedium";
    case AppTextRole::BodySmall:
        return "bodySmall";
    case AppTextRole::LabelLarge:
        return "labelLarge";
    case AppTextRole::LabelMedium:
        return "labelMedium";
    case AppTextRole::LabelSmall:
        return "labelSmall";
    case AppTextRole::ListTitle:
        return "listTitle";
    case AppTextRole::ListSubtitle:
        return "listSubtitle";
    }
    return "bodyMedium";
}
