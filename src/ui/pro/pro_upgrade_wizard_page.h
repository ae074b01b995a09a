#pragma once

#include "data/sync/pro_migration_service.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class ProviderContainer;
class QLabel;
class QProgressBar;
class QVBoxLayout;
struct RoutePageContext;

// The owner's move of this device's data into the cloud: starts the migration, shows its steps
// and progress as they are reported, how it ended, and offers a new run. A run goes on when the
// page is closed; its reports are then dropped.
class ProUpgradeWizardPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProUpgradeWizardPage)

public:
    static const QString title;
    static const QString notAvailableText;

    explicit ProUpgradeWizardPage(ProviderContainer &container, QWidget *parent = nullptr);

    // The page inside its shell frame, as the route shows it.
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);
    // Opens the page, in its shell frame, as a screen of its own over `from`'s window.
    static void push(ProviderContainer &container, QWidget *from);

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] const std::optional<QString> &errorMessage() const { return m_error; }
    [[nodiscard]] const QList<MigrationStep> &steps() const { return m_steps; }
    [[nodiscard]] double progress() const { return m_progress; }
    // What shows now, for checks: the already-migrated view, the progress line, the bar, the
    // banner text (empty when none), the start button (null when none) and each step's status text.
    [[nodiscard]] bool showsAlreadyMigrated() const;
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] QProgressBar *progressBar() const { return m_bar; }
    [[nodiscard]] QString bannerText() const;
    [[nodiscard]] BdButton *startButton() const;
    [[nodiscard]] BdButton *backupButton() const { return m_backup; }
    [[nodiscard]] QStringList stepStatusTexts() const;

    // The start button's action.
    void migrate();
    // A report of the service, as the run delivers it on the GUI thread.
    void applyReport(const QList<MigrationStep> &steps, double progress);

    // The status text of a step row.
    [[nodiscard]] static QString statusText(const MigrationStep &step);

private:
    void render();
    [[nodiscard]] bool anyError() const;
    [[nodiscard]] std::optional<bool> tenantMigrated() const;
    QWidget *progressCard();
    QWidget *stepRow(const MigrationStep &step);
    QWidget *banner();

    ProviderContainer &m_container;
    bool m_running = false;
    bool m_attempted = false;
    bool m_finished = false;
    std::optional<QString> m_error;
    QList<MigrationStep> m_steps;
    double m_progress = 0;

    QVBoxLayout *m_body = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_progressLabel = nullptr;
    QLabel *m_bannerLabel = nullptr;
    BdButton *m_start = nullptr;
    BdButton *m_backup = nullptr;
    BdButton *m_done = nullptr;
    QStringList m_statusTexts;
};
