#pragma once

#include <QWidget>

class BdButton;
class BdSwitchTile;
class ProviderContainer;
struct RoutePageContext;

// Push notifications on or off for this device and account. Its texts stay Indonesian.
class NotificationSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationSettingsPage)

public:
    explicit NotificationSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdSwitchTile *pushSwitch() const { return m_switch; }
    [[nodiscard]] BdButton *deviceSettingsButton() const { return m_device; }
    [[nodiscard]] bool isBusy() const { return m_busy; }

    // Asks for the change; ignored while one runs.
    void setEnabled(bool enabled);

private:
    void render();

    ProviderContainer &m_container;
    bool m_busy = false;
    BdSwitchTile *m_switch = nullptr;
    BdButton *m_device = nullptr;
};
