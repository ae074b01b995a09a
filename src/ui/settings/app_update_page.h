#pragma once

#include <QString>
#include <QWidget>

class BdButton;
class ProviderContainer;
class QLabel;
struct RoutePageContext;
enum class AppUpdatePhase;

// The installed version and the state of the update check, with a check on demand. Its texts
// stay Indonesian.
class AppUpdatePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppUpdatePage)

public:
    explicit AppUpdatePage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);
    [[nodiscard]] static QString phaseText(AppUpdatePhase phase);

    [[nodiscard]] QLabel *versionLabel() const { return m_version; }
    [[nodiscard]] QLabel *phaseLabel() const { return m_phase; }
    [[nodiscard]] BdButton *checkButton() const { return m_check; }

private:
    void render();

    ProviderContainer &m_container;
    QLabel *m_icon = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_phase = nullptr;
    BdButton *m_check = nullptr;
};
