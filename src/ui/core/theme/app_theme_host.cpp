#include "ui/core/theme/app_theme_host.h"

#include "ui/core/theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QTimer>

AppThemeHost::AppThemeHost(ThemeMode mode, QObject *parent)
    : AppThemeHost(mode, &AppThemeHost::desktopBrightness, parent)
{}

AppThemeHost::AppThemeHost(ThemeMode mode, DesktopReader readDesktop, QObject *parent)
    : QObject(parent)
    , m_readDesktop(std::move(readDesktop))
    , m_mode(mode)
{
    qApp->installEventFilter(this);
    m_brightness = resolveBrightness(m_mode, m_mode == ThemeMode::System ? m_readDesktop()
                                                                         : Brightness::Light);
    m_busy = true;
    AppTheme::of(m_brightness).apply();
    m_busy = false;
}

AppThemeHost::~AppThemeHost()
{
    qApp->removeEventFilter(this);
}

void AppThemeHost::setMode(ThemeMode mode)
{
    m_mode = mode;
    refresh();
}

Brightness AppThemeHost::desktopBrightness()
{
    if (!AppTheme::isApplied())
        return brightnessOfPalette(QApplication::palette());
    // An empty palette makes the application fall back to the desktop's; ours goes back at once.
    // The swap posts a palette change to every window; those are dropped so that no window
    // repolishes for a palette it never shows. Changes already waiting are delivered first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    const QPalette applied = QApplication::palette();
    QApplication::setPalette(QPalette());
    const Brightness desktop = brightnessOfPalette(QApplication::palette());
    QApplication::setPalette(applied);
    QCoreApplication::removePostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    return desktop;
}

bool AppThemeHost::eventFilter(QObject *watched, QEvent *event)
{
    // Only a theme change comes from the desktop. A palette change may be our own (applying a
    // form, or reading the desktop): reacting to it would read and apply again without end.
    if (event->type() == QEvent::ThemeChange && m_mode == ThemeMode::System && !m_busy
        && !m_pending) {
        // One desktop change reaches every window: read the palette once, after all of them.
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            refresh();
        });
    }
    return QObject::eventFilter(watched, event);
}

void AppThemeHost::refresh()
{
    m_busy = true;
    const Brightness desktop = m_mode == ThemeMode::System ? m_readDesktop() : m_brightness;
    const Brightness next = resolveBrightness(m_mode, desktop);
    const bool changed = next != m_brightness;
    if (changed) {
        m_brightness = next;
        AppTheme::of(next).apply();
    }
    m_busy = false;
    if (changed)
        emit brightnessChanged(next);
}
