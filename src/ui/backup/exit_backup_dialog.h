#pragma once

#include "domain/backup/backup_outcome.h"
#include "ui/backup/backup_dialogs.h"

#include <QFuture>

#include <functional>
#include <optional>

class BdButton;
class ProviderContainer;
class QBoxLayout;
class QLabel;

// Why the exit prompt shows: leaving the application, or signing out (which wipes local data).
enum class ExitBackupIntent { CloseApp, Logout };

// Offers a backup before the caller goes on; answers true to go on, false to stay. While a backup
// runs and during the short pause that shows its result nothing closes it, and the shell's back
// key is swallowed (exitBackupInProgressProvider).
class ExitBackupPrompt final : public BdBusyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExitBackupPrompt)

public:
    enum class Phase { Asking, Running, Done, Failed };
    using Run = std::function<QFuture<BackupOutcome>()>;
    using Answer = std::function<void(bool goOn)>;

    static constexpr int resultPauseMs = 1200;

    ExitBackupPrompt(ProviderContainer &container, QWidget *context, ExitBackupIntent intent,
                     Run run, Answer answer);
    ~ExitBackupPrompt() override;

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] QWidget *warningBox() const { return m_warning; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] BdButton *backupButton() const { return m_backup; }
    [[nodiscard]] BdButton *leaveButton() const { return m_leave; }
    [[nodiscard]] BdButton *cancelButton() const { return m_cancel; }
    // Only tests shorten the pause.
    void setResultPause(int ms) { m_pauseMs = ms; }

    void startBackup();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPhase(Phase phase);
    void answer(bool goOn);
    void setInProgress(bool running);

    ProviderContainer &m_container;
    Run m_run;
    Answer m_answer;
    Phase m_phase = Phase::Asking;
    std::optional<BackupOutcome> m_outcome;
    QString m_failure;
    int m_pauseMs = resultPauseMs;
    QWidget *m_warning = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_spinner = nullptr;
    QBoxLayout *m_buttons = nullptr;
    BdButton *m_backup = nullptr;
    BdButton *m_leave = nullptr;
    BdButton *m_cancel = nullptr;
};

// Shows the prompt over the context's window with a backup of the signed-in tenant; the future
// ends with the answer (false when it is closed without one).
QFuture<bool> showExitBackupDialog(ProviderContainer &container, QWidget *context,
                                   ExitBackupIntent intent = ExitBackupIntent::CloseApp);
