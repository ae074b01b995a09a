/*
 * Checks that applying a theme reaches the whole application: the current theme, palette, font and
 * the labels styled by text role and tone. apply() changes state shared by the process, so each
 * test that depends on a form applies it first and does not rely on what ran before. The last
 * tests cover the plain colour helpers, which need no applied theme.
 */
#include "ui/core/theme/app_theme.h"

#include "ui/core/theme/app_style_sheet.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(AppThemeTest, ApplyMakesTheFormTheApplications)
{
    AppTheme::dark().apply();
    EXPECT_EQ(&AppTheme::current(), &AppTheme::dark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF0F1417u);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base).rgba(), 0xFF171D21u);
    // QFontInfo reports the family actually matched, so this fails if Inter is not available,
    // whereas QFont would just repeat the requested name.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Inter"));
    AppTheme::light().apply();
    EXPECT_EQ(&AppTheme::current(), &AppTheme::light());
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText).rgba(), 0xFF14181Bu);
}

TEST(AppThemeTest, PlainWidgetsCreatedAfterTheStyleSheetTakeTheForm)
{
    // A style sheet stops palette inheritance from parents; the form must still reach widgets
    // a page creates later.
    AppTheme::dark().apply();
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    page.show();
    auto *late = new QLabel(QStringLiteral("Stok"), &page);
    layout->addWidget(late);
    // The label was added after the page was shown and has not been shown itself, so its style is
    // forced here before it is read.
    late->ensurePolished();
    EXPECT_EQ(late->palette().color(QPalette::WindowText).rgba(), 0xFFEAEEF1u);
    EXPECT_EQ(QFontInfo(late->font()).family(), QStringLiteral("Inter"));
}

TEST(AppThemeTest, SwitchingFormsRestylesWidgetsAlreadyShown)
{
    AppTheme::light().apply();
    QWidget page;
    auto *plain = new QLabel(QStringLiteral("Stok"), &page);
    auto *muted = new QLabel(QStringLiteral("Terakhir"), &page);
    AppTheme::setTextRole(muted, AppTextRole::BodySmall);
    page.show();
    EXPECT_EQ(muted->palette().color(QPalette::WindowText).rgba(), 0xFF57636Cu);

    // No ensurePolished() follows: widgets already on screen must carry the new colours as soon as
    // apply() returns.
    AppTheme::dark().apply();
    EXPECT_EQ(plain->palette().color(QPalette::WindowText).rgba(), 0xFFEAEEF1u);
    EXPECT_EQ(muted->palette().color(QPalette::WindowText).rgba(), 0xFF9AA5B1u);
    EXPECT_EQ(page.palette().color(QPalette::Window).rgba(), 0xFF0F1417u);
}

TEST(AppThemeTest, TextRolesGiveLabelsTheirStyle)
{
    for (const AppTheme *theme : {&AppTheme::light(), &AppTheme::dark()}) {
        theme->apply();
        for (int i = 0; i < AppTypography::textRoleCount; ++i) {
            // The cast relies on the roles being numbered from 0 without gaps up to textRoleCount.
            const auto role = AppTextRole(i);
            SCOPED_TRACE(AppTypography::roleName(role));
            const AppTextStyle style = theme->text.style(role);
            QLabel label(QStringLiteral("Rp1.500"));
            AppTheme::setTextRole(&label, role);
            label.ensurePolished();
            EXPECT_EQ(label.font().pixelSize(), style.pixelSize);
            EXPECT_EQ(label.font().weight(), style.weight);
            EXPECT_EQ(QFontInfo(label.font()).family(), QStringLiteral("Inter"));
            EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), style.color);
        }
    }
}

TEST(AppThemeTest, TonesOverrideTheRoleColour)
{
    AppTheme::light().apply();
    const struct
    {
        const char *name;
        AppTextTone tone;
        QRgb color;
    } cases[] = {
        {"muted", AppTextTone::Muted, 0xFF57636C},
        {"primary", AppTextTone::Primary, 0xFF1DC0B6},
        {"error", AppTextTone::Error, 0xFFD1436D},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QLabel label;
        AppTheme::setTextRole(&label, AppTextRole::BodyLarge);
        // The tone replaces only the colour. The size checked below, 16, still comes from the
        // BodyLarge role.
        AppTheme::setTextTone(&label, c.tone);
        label.ensurePolished();
        EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), c.color);
        EXPECT_EQ(label.font().pixelSize(), 16);
    }
}

TEST(AppThemeTest, StyleSheetWritesTranslucentColoursAsRgba)
{
    EXPECT_EQ(AppStyleSheet::color(0xFF1DC0B6), QStringLiteral("#1dc0b6"));
    // Alpha is written on the 0 to 255 scale, so 0x1A becomes 26. Opaque colours use the short
    // lower-case hex form.
    EXPECT_EQ(AppStyleSheet::color(0x1A000000), QStringLiteral("rgba(0, 0, 0, 26)"));
}

TEST(AppThemeTest, BlendLaysOneColourOverAnother)
{
    // The fraction is the weight of the second colour: 0.5 between 0 and 255 gives 127.5, rounded
    // to 128 (0x80), and 0.0 leaves the first colour as it is.
    EXPECT_EQ(blend(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF808080u);
    EXPECT_EQ(blend(0xFF1DC0B6, 0xFFFFFFFF, 0.0), 0xFF1DC0B6u);
    // 0.38 of 255 is 96.9, so the alpha is rounded to 97 and not cut to 96.
    EXPECT_EQ(withOpacity(0xFF14181B, 0.38).alpha(), 97);
}
