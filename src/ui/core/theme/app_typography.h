#pragma once

#include <QRgb>

class QFont;

// One step of the type scale: Inter at a pixel size and weight (100..900).
struct AppTextStyle
{
    int pixelSize = 14;
    int weight = 400;
    double lineHeight = 1.5;
    QRgb color = 0;

    [[nodiscard]] QFont font() const;

    bool operator==(const AppTextStyle &) const = default;
};

// The styles of the text theme, and the two list styles built from it.
enum class AppTextRole {
    DisplayLarge,
    DisplayMedium,
    DisplaySmall,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
    ListTitle,
    ListSubtitle,
};

struct AppTextTheme
{
    AppTextStyle displayLarge;
    AppTextStyle displayMedium;
    AppTextStyle displaySmall;
    AppTextStyle headlineMedium;
    AppTextStyle headlineSmall;
    AppTextStyle titleLarge;
    AppTextStyle titleMedium;
    AppTextStyle titleSmall;
    AppTextStyle bodyLarge;
    AppTextStyle bodyMedium;
    AppTextStyle bodySmall;
    AppTextStyle labelLarge;
    AppTextStyle labelMedium;
    AppTextStyle labelSmall;

    [[nodiscard]] AppTextStyle style(AppTextRole role) const;

    bool operator==(const AppTextTheme &) const = default;
};

namespace AppTypography {

inline constexpr const char *fontFamily = "Inter";

inline constexpr int textRoleCount = int(AppTextRole::ListSubtitle) + 1;

// The role's name as the style sheet selects it ("bodySmall", "listTitle").
[[nodiscard]] const char *roleName(AppTextRole role);

// The type scale with the form's text colour and muted colour.
[[nodiscard]] AppTextTheme textTheme(QRgb text, QRgb muted);

} // namespace AppTypography

namespace BdListTextStyles {

[[nodiscard]] AppTextStyle bdListTitle(const AppTextTheme &theme);
[[nodiscard]] AppTextStyle bdListSubtitle(const AppTextTheme &theme);

} // namespace BdListTextStyles
