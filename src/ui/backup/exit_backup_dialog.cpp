/*
 * Asks whether to make a backup before a logout or before leaving the app, and reports true to go
 * on or false to stay. showExitBackupDialog ties the dialog's answer to a promise and hands its
 * future to the caller. setPhase takes the dialog from Asking to Running and then to Done or
 * Failed; Failed lets the user retry, leave anyway or cancel, while Done goes on by itself after a
 * pause. The flag behind exitBackupInProgressProvider is raised for the run and has to be lowered
 * however the dialog ends.
 */
#include "ui/backup/exit_backup_dialog.h"

#include "ui/core/navigation/shell_services.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/backup/backup_runner.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QTimer>

ExitBackupPrompt::ExitBackupPrompt(ProviderContainer &container, QWidget *context,
                                   ExitBackupIntent intent, Run run, Answer answer)
    : BdBusyDialog(context, intent == ExitBackupIntent::Logout
                                ? QStringLiteral("Keluar dari akun?")
                                : QStringLiteral("Keluar dari Brindo?"))
    , m_container(container)
    , m_run(std::move(run))
    , m_answer(std::move(answer))
{
    setObjectName(QStringLiteral("exitBackupDialog"));
    // Room for the two main buttons side by side.
    setPreferredWidth(520);
    // BdBusyDialog starts out busy, which would keep Escape or a tap outside from closing the
    // question.
    setBusy(false);
    if (intent == ExitBackupIntent::Logout) {
        m_warning = new QWidget(this);
        m_warning->setObjectName(QStringLiteral("exitBackupWarning"));
        // A plain QWidget does not fill itself with its palette's Window colour; without this the
        // tint set below would not show.
        m_warning->setAutoFillBackground(true);
        QPalette palette = m_warning->palette();
        QColor tint = QColor::fromRgba(AppTheme::current().colors.error);
        // 28 of 255 is about 11 percent opacity, a faint wash of the error colour behind the text.
        tint.setAlpha(28);
        palette.setColor(QPalette::Window, tint);
        m_warning->setPalette(palette);
        auto *row = new QHBoxLayout(m_warning);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        auto *icon = new QLabel(m_warning);
        icon->setPixmap(backupResultIcon(false, 20));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *text = new QLabel(QStringLiteral("Logout akan menghapus seluruh data lokal Brindo "
                                               "dari perangkat ini agar tenant berikutnya tetap "
                                               "bersih."),
                                m_warning);
        text->setWordWrap(true);
        AppTheme::setTextRole(text, AppTextRole::LabelLarge);
        row->addWidget(text, 1);
        body()->addWidget(m_warning);
    }
    auto *line = new QLabel(intent == ExitBackupIntent::Logout
                                ? QStringLiteral("Buat backup terlebih dahulu agar data tenant "
                                                 "ini dapat dipulihkan saat login kembali.")
                                : QStringLiteral("Data Brindo tersimpan di perangkat ini. Kamu "
                                                 "bisa membuat cadangan dulu sebelum keluar."),
                            this);
    line->setWordWrap(true);
    AppTheme::setTextRole(line, AppTextRole::BodyMedium);
    body()->addWidget(line);

    // The row is built whole at the start; setPhase then switches between the spinner and the icon
    // and sets the text.
    m_statusRow = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    m_spinner = new BdLoading(16, 0, m_statusRow);
    m_spinner->setFixedSize(16, 16);
    status->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_statusIcon = new QLabel(m_statusRow);
    status->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    m_status = new QLabel(m_statusRow);
    m_status->setObjectName(QStringLiteral("exitBackupStatus"));
    m_status->setWordWrap(true);
    AppTheme::setTextRole(m_status, AppTextRole::BodyMedium);
    status->addWidget(m_status, 1);
    body()->addWidget(m_statusRow);

    auto *buttons = new QWidget(this);
    m_buttons = new QBoxLayout(QBoxLayout::TopToBottom, buttons);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(8);
    m_backup = new BdButton(QStringLiteral("Backup & Keluar"), BdButtonVariant::Primary);
    m_backup->setMinimumHeight(44);
    m_leave = new BdButton(QStringLiteral("Tetap keluar tanpa backup"), BdButtonVariant::Secondary);
    m_leave->setMinimumHeight(44);
    m_buttons->addWidget(m_backup, 1);
    m_buttons->addWidget(m_leave, 1);
    body()->addWidget(buttons);
    m_cancel = new BdButton(QStringLiteral("Batal"), BdButtonVariant::Text);
    body()->addWidget(m_cancel, 0, Qt::AlignRight);

    // answer closes the dialog through accept even when the user chose to stay, so Accepted means
    // that an answer was given, not that it was yes. The call is written with this because the
    // constructor's own parameter is also named answer.
    connect(this, &QDialog::finished, this, [this](int result) {
        // Closed without a button (a tap outside, Escape): the user stays.
        if (result != QDialog::Accepted)
            this->answer(false);
    });
    setPhase(Phase::Asking);
}

// Lowers the flag in case the dialog is taken down in the middle of a backup. The container is
// used here, so it must outlive the dialog.
ExitBackupPrompt::~ExitBackupPrompt()
{
    setInProgress(false);
}

// The direction follows the size of the window behind, not the dialog's own width. Without a
// parent the buttons stay stacked.
void ExitBackupPrompt::resizeEvent(QResizeEvent *event)
{
    BdBusyDialog::resizeEvent(event);
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const bool tablet = over && BreakpointX::isTablet(over->size());
    m_buttons->setDirection(tablet ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ExitBackupPrompt::setInProgress(bool running)
{
    m_container.read(exitBackupInProgressProvider)->set(running);
}

// The one place that maps a phase to what shows. m_outcome must be set before Done and m_failure
// before Failed, since their texts are drawn from them here.
void ExitBackupPrompt::setPhase(Phase phase)
{
    m_phase = phase;
    // Done counts as busy although the backup has ended: during the pause before the dialog goes
    // on, neither a button nor Escape may give a different answer.
    const bool busy = phase == Phase::Running || phase == Phase::Done;
    setBusy(busy);
    m_statusRow->setVisible(phase != Phase::Asking);
    m_spinner->setVisible(phase == Phase::Running);
    m_statusIcon->setVisible(phase == Phase::Done || phase == Phase::Failed);
    switch (phase) {
    case Phase::Asking:
        m_status->clear();
        break;
    case Phase::Running:
        m_status->setText(QStringLiteral("Membuat cadangan…"));
        // Takes back the error tone that a failed earlier try left on the label.
        AppTheme::setTextTone(m_status, AppTextTone::Default);
        break;
    case Phase::Done: {
        m_statusIcon->setPixmap(backupResultIcon(true, 18));
        m_status->setText(m_outcome && m_outcome->destination == BackupDestination::Local
                              ? QStringLiteral("Cadangan tersimpan di perangkat.")
                              : QStringLiteral("Cadangan terunggah ke server."));
        QPalette palette = m_status->palette();
        palette.setColor(QPalette::WindowText,
                         QColor::fromRgba(BdSnackbar::background(BdSnackbarKind::Success)));
        m_status->setPalette(palette);
        break;
    }
    case Phase::Failed:
        m_statusIcon->setPixmap(backupResultIcon(false, 18));
        m_status->setText(m_failure);
        AppTheme::setTextTone(m_status, AppTextTone::Error);
        break;
    }
    m_backup->setLabel(phase == Phase::Failed ? QStringLiteral("Coba Backup Lagi")
                                              : QStringLiteral("Backup & Keluar"));
    // The handlers are set anew at each phase: a busy phase leaves the three buttons with nothing
    // to call, and Failed gives them back.
    m_backup->setOnPressed(busy ? BdButton::Handler() : [this] { startBackup(); });
    m_leave->setOnPressed(busy ? BdButton::Handler() : [this] { answer(true); });
    m_cancel->setOnPressed(busy ? BdButton::Handler() : [this] { answer(false); });
}

// Reports the decision at most once and closes the dialog if it is still open. After a button, the
// report comes first and accept follows, whose finished signal the constructor's handler ignores.
// After Escape, finished comes first and that handler calls answer(false).
void ExitBackupPrompt::answer(bool goOn)
{
    if (Answer once = std::move(m_answer)) {
        // Moving from a function object does not promise to leave it empty, so it is cleared here.
        // A second call then finds nothing to report to.
        m_answer = nullptr;
        once(goOn);
    }
    // A dialog closed by Escape is already hidden and must not be accepted on top. After Done it
    // is still busy, so that state is lifted before closing.
    if (isVisible()) {
        setBusy(false);
        accept();
    }
}

void ExitBackupPrompt::startBackup()
{
    // Failed is let through, which makes the same button a retry.
    if (m_phase == Phase::Running || m_phase == Phase::Done)
        return;
    setInProgress(true);
    setPhase(Phase::Running);
    QFuture<BackupOutcome> running;
    // m_run may throw before it returns a future. The exception is put into a failed future, so it
    // reaches the same describe and show steps as a failure during the run.
    try {
        running = m_run();
    } catch (...) {
        running = QtFuture::makeExceptionalFuture<BackupOutcome>(std::current_exception());
    }
    // A dialog taken down meanwhile cleared the flag as it went, and clears it again once the
    // backup it left has ended.
    const QPointer<ExitBackupPrompt> shown(this);
    const QPointer<ProviderContainer> owner(&m_container);
    // The container is the context here, not the dialog, because this callback matters when the
    // dialog is gone. While the dialog lives it does nothing, and the done and show callbacks
    // lower the flag.
    whenFinished(running, owner.data(), [shown, owner](const QFuture<BackupOutcome> &) {
        if (!shown && owner)
            owner->read(exitBackupInProgressProvider)->set(false);
    });
    bdRunUseCase(this, running,
                 BdOutcome<BackupOutcome>{
                     .done =
                         [this](const BackupOutcome &outcome) {
                             m_outcome = outcome;
                             setPhase(Phase::Done);
                             const QPointer<ExitBackupPrompt> self(this);
                             // The pause leaves time to read where the backup went. With the
                             // dialog as context, the timer does not fire once the dialog is
                             // destroyed. The flag is lowered after the answer, so it is still up
                             // while the answer is reported.
                             QTimer::singleShot(m_pauseMs, this, [self] {
                                 self->answer(true);
                                 self->setInProgress(false);
                             });
                         },
                     .describe =
                         [](const std::exception_ptr &error) {
                             // An exception_ptr does not reveal its type, so the error is rethrown
                             // to be caught by type. An unknown subscription gets its own text;
                             // other errors share a general one without their details.
                             try {
                                 std::rethrow_exception(error);
                             } catch (const BackupSubscriptionUnknown &) {
                                 return QStringLiteral(
                                     "Data langganan belum tersedia, cadangan tidak bisa "
                                     "dibuat.");
                             } catch (...) {
                                 return QStringLiteral("Gagal membuat cadangan.");
                             }
                         },
                     .show =
                         [this](const QString &failure) {
                             m_failure = failure;
                             // Lowered before the buttons come back, since the user may now cancel
                             // or leave without a backup, and answer does not touch the flag.
                             setInProgress(false);
                             setPhase(Phase::Failed);
                         }});
}

QFuture<bool> showExitBackupDialog(ProviderContainer &container, QWidget *context,
                                   ExitBackupIntent intent)
{
    // The dialog's callback keeps the promise alive after this function returns. If the dialog is
    // destroyed unanswered, the last share goes with it and QPromise ends the future as cancelled,
    // so a caller must not count on a result being there.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    std::shared_ptr<BackupRunner> runner = container.read(backupRunnerProvider);
    auto *dialog = new ExitBackupPrompt(
        container, context, intent, [runner] { return runner->run(); },
        [promise](bool goOn) {
            // answer calls this once at most, so the future gets a single result before it
            // finishes.
            promise->addResult(goOn);
            promise->finish();
        });
    dialog->open();
    return answer;
}
