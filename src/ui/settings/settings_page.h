#pragma once

#include "foundation/models/theme_mode.h"

#include <QString>
#include <QWidget>

class BdMenuView;
class ProviderContainer;
struct RoutePageContext;

// What the hub opens: a settings page by its route, or a module switch.
struct SettingsHubTarget
{
    QString route;
    QString title;
};

// The page of "/settingsPage". A kasir gets the short cashier menu; otherwise phones get the menu
// of every settings page with the module switches, tablets the summary. Holds no state of its
// own: every change of role, module map, theme or language redraws it.
class SettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPage)

public:
    explicit SettingsPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdMenuView *menu() const { return m_menu; }
    [[nodiscard]] bool showsCashierMenu() const { return m_cashier; }
    // The label of a theme mode through the language in effect.
    [[nodiscard]] static QString themeLabel(const QString &language, ThemeMode mode);
    // The theme picker dialog; choosing a mode sets it at once.
    void pickTheme();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void open(const SettingsHubTarget &target);
    void setModule(const QString &key, bool on);

    ProviderContainer &m_container;
    QWidget *m_body = nullptr;
    BdMenuView *m_menu = nullptr;
    bool m_cashier = false;
    bool m_tablet = false;
    // The body is the phone menu of every settings page.
    bool m_phoneMenu = false;
};

// Pushes a settings page over `from` (the location stays where it is); a page of another feature
// opens through its route.
void pushSettingsPage(ProviderContainer &container, QWidget *from, const QString &route,
                      const QString &title);
