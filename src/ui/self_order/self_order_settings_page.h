#pragma once

#include <QWidget>

class BdButton;
class BdSwitchTile;
class ProviderContainer;
class QLabel;
struct RoutePageContext;

// The self-order module's switch, which works only while the table module is on, and the way to
// the tables whose QR codes customers scan.
class SelfOrderSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelfOrderSettingsPage)

public:
    static constexpr const char *route = "/settingsSelfOrderPage";

    explicit SelfOrderSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdSwitchTile *moduleSwitch() const { return m_switch; }
    [[nodiscard]] QLabel *tablesState() const { return m_tablesState; }
    [[nodiscard]] BdButton *tablesButton() const { return m_tables; }

private:
    void render();

    ProviderContainer &m_container;
    BdSwitchTile *m_switch = nullptr;
    QLabel *m_tablesState = nullptr;
    BdButton *m_tables = nullptr;
};
