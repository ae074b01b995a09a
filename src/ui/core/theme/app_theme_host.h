#pragma once

#include "ui/core/theme/theme_mode.h"

#include <QObject>

#include <functional>

// Keeps the application in the form its theme mode asks for. With ThemeMode::System it follows the
// desktop: Qt 6.4 has no colour-scheme query, so it reads the lightness of the desktop palette's
// window colour, and reads it again whenever the desktop's theme changes.
class AppThemeHost final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppThemeHost)

public:
    using DesktopReader = std::function<Brightness()>;

    explicit AppThemeHost(ThemeMode mode = ThemeMode::System, QObject *parent = nullptr);
    // Tests hand in where the desktop's brightness comes from.
    AppThemeHost(ThemeMode mode, DesktopReader readDesktop, QObject *parent = nullptr);
    ~AppThemeHost() override;

    void setMode(ThemeMode mode);
    [[nodiscard]] ThemeMode mode() const { return m_mode; }
    [[nodiscard]] Brightness brightness() const { return m_brightness; }

    // The desktop's own form, read from its palette beneath the applied theme.
    [[nodiscard]] static Brightness desktopBrightness();

signals:
    void brightnessChanged(Brightness brightness);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    DesktopReader m_readDesktop;
    ThemeMode m_mode;
    Brightness m_brightness = Brightness::Light;
    bool m_busy = false;
    bool m_pending = false;
};
