#include "core/theme/app_theme_host.h"

#include "core/theme/app_theme.h"
#include "support/wait.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QRgb windowColour()
{
    return QApplication::palette().color(QPalette::Window).rgba();
}

} // namespace

TEST(AppThemeHostTest, SystemModeFollowsTheDesktopWhenItChanges)
{
    Brightness desktop = Brightness::Light;
    AppThemeHost host(ThemeMode::System, [&desktop] { return desktop; });
    EXPECT_EQ(host.brightness(), Brightness::Light);
    EXPECT_EQ(windowColour(), 0xFFF1F4F8u);

    QSignalSpy changed(&host, &AppThemeHost::brightnessChanged);
    desktop = Brightness::Dark;
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(qApp, &themeChange);
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(host.brightness(), Brightness::Dark);
    EXPECT_EQ(&AppTheme::current(), &AppTheme::dark());
    EXPECT_EQ(windowColour(), 0xFF0F1417u);
}

TEST(AppThemeHostTest, ChosenModeIgnoresTheDesktop)
{
    Brightness desktop = Brightness::Dark;
    AppThemeHost host(ThemeMode::Light, [&desktop] { return desktop; });
    EXPECT_EQ(host.brightness(), Brightness::Light);

    QSignalSpy changed(&host, &AppThemeHost::brightnessChanged);
    host.setMode(ThemeMode::Dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(windowColour(), 0xFF0F1417u);
    host.setMode(ThemeMode::System);
    EXPECT_EQ(changed.count(), 1); // the desktop is dark too: nothing to change
    desktop = Brightness::Light;
    host.setMode(ThemeMode::Light);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(windowColour(), 0xFFF1F4F8u);
}

TEST(AppThemeHostTest, DesktopBrightnessLooksBeneathTheAppliedTheme)
{
    AppTheme::dark().apply();
    // The offscreen desktop palette is light, ours stays applied.
    EXPECT_EQ(AppThemeHost::desktopBrightness(), Brightness::Light);
    EXPECT_EQ(windowColour(), 0xFF0F1417u);
}

TEST(AppThemeHostTest, ReadingTheDesktopDoesNotWakeItselfAgain)
{
    // The reading swaps the application palette for a moment; that must not count as a change.
    int reads = 0;
    AppThemeHost host(ThemeMode::System, [&reads] {
        ++reads;
        return AppThemeHost::desktopBrightness();
    });
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(qApp, &themeChange);
    ASSERT_TRUE(QTest::qWaitFor([&reads] { return reads >= 2; }));
    EXPECT_TRUE(staysFalse([&reads] { return reads > 2; }));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(host.brightness(), Brightness::Light);
}
