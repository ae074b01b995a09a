#include "ui/core/theme/app_theme_host.h"

#include "ui/core/theme/app_theme.h"
#include "support/wait.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QRgb windowColour()
{
    return QApplication::palette().color(QPalette::Window).rgba();
}

// Counts the palette changes a window is told about; each one repolishes and repaints it.
class PaletteChangeCounter final : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            ++count;
        return false;
    }
};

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
    ASSERT_TRUE(waitUntil([&reads] { return reads >= 2; }));
    EXPECT_TRUE(staysFalse([&reads] { return reads > 2; }));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(host.brightness(), Brightness::Light);
}

TEST(AppThemeHostTest, AnIdleApplicationChangesItsPaletteOnlyForARealDesktopChange)
{
    AppTheme::light().apply(); // as the bootstrap does before the host exists
    Brightness desktop = Brightness::Light;
    int reads = 0;
    // The real reading (which swaps the palette for a moment), with the answer under test control.
    AppThemeHost host(ThemeMode::System, [&] {
        ++reads;
        (void)AppThemeHost::desktopBrightness();
        return desktop;
    });
    QWidget window;
    window.resize(200, 100);
    window.show();
    QCoreApplication::processEvents();
    PaletteChangeCounter changes;
    window.installEventFilter(&changes);

    QTest::qWait(200);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(reads, 1);

    // The desktop's theme changes but stays light: read once, nothing to apply.
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&window, &themeChange);
    QTest::qWait(200);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(changes.count, 0);

    desktop = Brightness::Dark;
    QCoreApplication::sendEvent(&window, &themeChange);
    QTest::qWait(200);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(windowColour(), 0xFF0F1417u);
}
