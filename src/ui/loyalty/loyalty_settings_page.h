#pragma once

#include <QWidget>

class BdButton;
class BdSwitchTile;
class BdTextField;
class ProviderContainer;
class QLabel;
class QProgressBar;
struct RoutePageContext;

// The tenant's points programme, shared by every branch, for owners and admins: whether it runs,
// the spend per point, the value of a point, the redemption minimum and the largest share of a
// sale points may pay. Read from and saved to the server; a save names the version it changes.
class LoyaltySettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoyaltySettingsPage)

public:
    static constexpr const char *route = "/settingsLoyaltyPage";

    explicit LoyaltySettingsPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    void load();
    void save();

    [[nodiscard]] BdTextField *earnEveryField() const { return m_earnEvery; }
    [[nodiscard]] BdTextField *redeemValueField() const { return m_redeemValue; }
    [[nodiscard]] BdTextField *minimumRedeemField() const { return m_minimumRedeem; }
    [[nodiscard]] BdTextField *maximumPercentField() const { return m_maximumPercent; }
    [[nodiscard]] BdSwitchTile *enabledSwitch() const { return m_enabledSwitch; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QLabel *versionLabel() const { return m_versionLabel; }
    [[nodiscard]] QLabel *offlineLabel() const { return m_offline; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] qint64 version() const { return m_version; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString text(const char *indonesian, const char *english) const;
    BdTextField *numberField(const char *name, const QString &label);
    void setMessage(const QString &message);
    void setLoading(bool loading);
    void render();

    ProviderContainer &m_container;
    bool m_manager = false;
    BdTextField *m_earnEvery = nullptr;
    BdTextField *m_redeemValue = nullptr;
    BdTextField *m_minimumRedeem = nullptr;
    BdTextField *m_maximumPercent = nullptr;
    BdSwitchTile *m_enabledSwitch = nullptr;
    BdButton *m_save = nullptr;
    BdButton *m_reload = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_offline = nullptr;
    QLabel *m_versionLabel = nullptr;
    bool m_enabled = false;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_started = false;
    qint64 m_version = 0;
};
