/*
 * Provides the dialogs that make a backup, restore one and pick a local backup file, plus the
 * texts and icon they show. A progress dialog starts its work on its first show event, and
 * finish() then swaps the spinner row for a result row and reveals the closing button. Success and
 * failure both reach finish(), so the button appears either way. The picker fills its rows from
 * localBackupsProvider and reports the choice, or none, once it closes. The show functions at the
 * end create a dialog, open it and return it without waiting.
 */
#include "ui/backup/backup_dialogs.h"

#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/backup/backup_list_providers.h"
#include "application/backup/backup_runner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPixmap tinted(BdIcon icon, QRgb colour, int side = 22)
{
    QPixmap pixmap = BdIcons::icon(icon).pixmap(side, side);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of what is already drawn and takes only the new colour, so the
    // icon's shape and soft edges survive the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // QIcon may return a smaller pixmap than asked for, so the fill covers the pixmap's own
    // rectangle and does not rely on side.
    painter.fillRect(pixmap.rect(), QColor::fromRgba(colour));
    return pixmap;
}

// The spinner and its line while the work runs.
QWidget *runningRow(const QString &text)
{
    // Created without a parent; it gets one when the caller adds it to a layout.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new BdLoading(20, 0));
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTextRole::BodyMedium);
    // The stretch gives the label all width left by the spinner, which is the width its text wraps
    // at.
    layout->addWidget(label, 1);
    return row;
}

// The icon and message of a finished run.
QWidget *resultRow(bool success, QLabel *message)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(backupResultIcon(success));
    // Top alignment keeps the icon beside the first line when the message wraps to several.
    layout->addWidget(icon, 0, Qt::AlignTop);
    message->setWordWrap(true);
    AppTheme::setTextRole(message, AppTextRole::BodyMedium);
    // Adding the label to this layout moves it under the row, even though callers create it as a
    // child of the dialog.
    layout->addWidget(message, 1);
    return row;
}

QString two(int value)
{
    // Pads to at least two digits: 7 gives "07", 12 stays "12", and a longer number is not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QPixmap backupResultIcon(bool success, int side)
{
    // The colours come from BdSnackbar, so a result here looks the same as a snackbar of the same
    // kind.
    return success
               ? tinted(BdIcon::CheckCircle, BdSnackbar::background(BdSnackbarKind::Success), side)
               : tinted(BdIcon::ErrorOutline, BdSnackbar::background(BdSnackbarKind::Error), side);
}

void BdBusyDialog::reject()
{
    // QDialog sends both Escape and the window's close button through reject(), so this one test
    // holds back both. accept() is not affected.
    if (!m_busy)
        BdDialog::reject();
}

BackupProgressDialog::BackupProgressDialog(QWidget *context, Run run, Done done)
    : BdBusyDialog(context, QStringLiteral("Membuat backup"))
    , m_run(std::move(run))
    , m_onDone(std::move(done))
{
    setObjectName(QStringLiteral("backupProgressDialog"));
    m_running = runningRow(QStringLiteral("Mengemas data & menyimpan berkas…"));
    body()->addWidget(m_running);
    m_done = addAction(QStringLiteral("Selesai"), BdButtonVariant::Primary);
    m_done->hide();
    m_done->setOnPressed([this] {
        // finish() does not end the busy state, so it lasts until this button is pressed.
        setBusy(false);
        // The outcome and the callback are moved to locals before accept(), so nothing after the
        // close depends on the dialog's members. m_onDone is cleared because a moved-from
        // std::function has no specified content. After a failed run the callback receives
        // nullopt.
        const std::optional<BackupOutcome> outcome = m_outcome;
        Done onDone = std::move(m_onDone);
        m_onDone = nullptr;
        accept();
        if (onDone)
            onDone(outcome);
    });
}

void BackupProgressDialog::showEvent(QShowEvent *event)
{
    BdBusyDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden; the flag keeps a
    // second show event from starting a second backup. It is set before m_run is called, so a
    // nested show event is covered too.
    if (m_started)
        return;
    m_started = true;
    QFuture<BackupOutcome> running;
    try {
        // The callable may throw before it returns a future. Wrapping that exception in a failed
        // future sends it down the same path as an error during the run.
        running = m_run();
    } catch (...) {
        running = QtFuture::makeExceptionalFuture<BackupOutcome>(std::current_exception());
    }
    // The dialog shows how the run ended; one gone first drops the result.
    bdRunUseCase(this, running,
                 BdOutcome<BackupOutcome>{
                     .done = [this](const BackupOutcome &outcome) { finish(outcome, {}); },
                     .describe =
                         [](const std::exception_ptr &error) {
                             // The order matters: the specific type is tried first, and the
                             // catch-all gives the general text to everything else.
                             try {
                                 std::rethrow_exception(error);
                             } catch (const BackupSubscriptionUnknown &) {
                                 return QStringLiteral("Langganan tidak ditemukan.");
                             } catch (...) {
                                 return QStringLiteral("Gagal membuat backup.");
                             }
                         },
                     .show = [this](const QString &failure) { finish(std::nullopt, failure); }});
}

void BackupProgressDialog::finish(std::optional<BackupOutcome> outcome, const QString &failure)
{
    // Kept for the closing button, which passes it to the callback. Either outcome is set and
    // failure is empty, or outcome is nullopt and failure holds the text to show.
    m_outcome = outcome;
    m_running->hide();
    m_message = new QLabel(this);
    QWidget *content = nullptr;
    if (outcome) {
        titleLabel()->setText(QStringLiteral("Backup selesai"));
        m_message->setText(outcome->destination == BackupDestination::Cloud
                               ? QStringLiteral("Backup terunggah ke server.")
                               : QStringLiteral("Backup diunduh ke perangkat."));
        auto *column = new QWidget(this);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(resultRow(true, m_message));
        // A file name is one long word: it breaks where the line ends, not past the dialog.
        m_file = new BdElidedLabel(AppTextRole::BodySmall, 3, column);
        m_file->setText(outcome->fileName);
        // The label may shorten the name, so the tooltip carries it in full.
        m_file->setToolTip(outcome->fileName);
        layout->addWidget(m_file);
        // The path line needs both a local destination and a known path; a cloud backup shows only
        // the file name.
        if (outcome->destination == BackupDestination::Local && outcome->localPath) {
            m_path = new BdElidedLabel(AppTextRole::BodySmall, 4, column);
            m_path->setTone(AppTextTone::Muted);
            m_path->setText(*outcome->localPath);
            m_path->setToolTip(*outcome->localPath);
            layout->addWidget(m_path);
        }
        content = column;
    } else {
        titleLabel()->setText(QStringLiteral("Backup gagal"));
        m_message->setText(failure);
        content = resultRow(false, m_message);
    }
    body()->addWidget(content);
    // The title label changed above, and the window title is a separate property that has to be
    // brought in line.
    setWindowTitle(titleLabel()->text());
    m_done->show();
}

RestoreProgressDialog::RestoreProgressDialog(QWidget *context, Action action)
    : BdBusyDialog(context, QStringLiteral("Memulihkan backup"))
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("restoreProgressDialog"));
    m_running = runningRow(QStringLiteral("Memulihkan data…"));
    body()->addWidget(m_running);
    m_done = addAction(QStringLiteral("Selesai"), BdButtonVariant::Primary);
    m_done->hide();
    // No result is handed on from here; a caller that wants to know about the close listens to
    // finished, as showRestoreProgressDialog does.
    m_done->setOnPressed([this] {
        setBusy(false);
        accept();
    });
}

void RestoreProgressDialog::showEvent(QShowEvent *event)
{
    BdBusyDialog::showEvent(event);
    // The same single-start guard as in the backup dialog; here a repeat would run the restore
    // again over the restored data.
    if (m_started)
        return;
    m_started = true;
    QFuture<BackupRestoreResult> running;
    try {
        running = m_action();
    } catch (...) {
        running = QtFuture::makeExceptionalFuture<BackupRestoreResult>(std::current_exception());
    }
    bdRunUseCase(this, running,
                 BdOutcome<BackupRestoreResult>{
                     .done = [this](const BackupRestoreResult &result) { finish(result, {}); },
                     .describe =
                         [](const std::exception_ptr &error) {
                             try {
                                 std::rethrow_exception(error);
                             } catch (const std::exception &failure) {
                                 return backupRestoreErrorMessage(failure);
                             } catch (...) {
                                 return backupRestoreErrorMessage(std::runtime_error("unknown"));
                             }
                         },
                     .show = [this](const QString &failure) { finish(std::nullopt, failure); }});
}

void RestoreProgressDialog::finish(std::optional<BackupRestoreResult> result,
                                   const QString &failure)
{
    // The running row is hidden, not deleted, so m_running stays a valid pointer.
    m_running->hide();
    m_message = new QLabel(this);
    // A value of any kind counts as success; RestoredDefaultsPending only changes the wording. An
    // empty result shows the failure text instead.
    if (result) {
        titleLabel()->setText(QStringLiteral("Restore selesai"));
        // The data is replaced either way; only the defaults wait for the next start.
        m_message->setText(
            *result == BackupRestoreResult::RestoredDefaultsPending
                ? QStringLiteral("Restore selesai. Data bawaan akan dilengkapi saat aplikasi "
                                 "dibuka kembali.")
                : QStringLiteral("Restore selesai. Buka ulang menu untuk melihat data."));
        body()->addWidget(resultRow(true, m_message));
    } else {
        titleLabel()->setText(QStringLiteral("Restore gagal"));
        m_message->setText(failure);
        body()->addWidget(resultRow(false, m_message));
    }
    setWindowTitle(titleLabel()->text());
    m_done->show();
}

LocalBackupPicker::LocalBackupPicker(ProviderContainer &container, QWidget *context, Done done)
    : BdDialog(context, QStringLiteral("Backup di perangkat"))
    , m_container(container)
    , m_onDone(std::move(done))
{
    setObjectName(QStringLiteral("localBackupPicker"));
    // Adds the padding of both sides, so 420 is what remains for the rows.
    setPreferredWidth(420 + 2 * padding);
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_async = new BdAsyncView(listHost);
    m_async->setErrorText(failureTextOf);
    m_async->setOnRetry(retryOf(m_container, localBackupsProvider));
    body()->addWidget(m_async);
    BdButton *close = addAction(QStringLiteral("Tutup"), BdButtonVariant::Text);
    close->setOnPressed([this] { reject(); });
    // finished is emitted for accept() and reject() alike, so the callback also runs when the user
    // just closes the picker; m_chosen is then empty.
    connect(this, &QDialog::finished, this, [this] {
        if (Done onDone = std::move(m_onDone)) {
            m_onDone = nullptr;
            onDone(m_chosen);
        }
    });
    m_container.listen<std::shared_ptr<FutureNotifier<QList<LocalBackupFile>>>>(
        localBackupsProvider, this,
        [this](const std::shared_ptr<FutureNotifier<QList<LocalBackupFile>>> &notifier) {
            // The view gets the notifier's state together with render(), which turns a loaded list
            // into rows.
            m_async->setValue(notifier->state(),
                              [this](const QList<LocalBackupFile> &files) { render(files); });
        },
        true);
}

void LocalBackupPicker::choose(const LocalBackupFile &file)
{
    // Must be set before accept(), which emits finished at once, and the handler connected in the
    // constructor reads m_chosen right there.
    m_chosen = file;
    accept();
}

void LocalBackupPicker::render(const QList<LocalBackupFile> &files)
{
    // takeAt() hands over the layout item but leaves its widget alive, so both are deleted. It
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers refer to the rows just deleted. The list must also be empty for the divider
    // test below to recognise the first row.
    m_rows.clear();
    if (files.isEmpty()) {
        auto *empty =
            new BdEmptyState(BdIcons::icon(BdIcon::CloudOff), QStringLiteral("Belum ada berkas"));
        empty->setMessage(
            QStringLiteral("Backup yang dibuat saat tanpa internet akan muncul di sini."));
        m_list->addWidget(empty);
        return;
    }
    for (const LocalBackupFile &file : files) {
        // A divider goes before each row but the first, so three files give two dividers.
        if (!m_rows.isEmpty())
            m_list->addWidget(bdListDivider());
        auto *row = new BdListTile(BdIcons::icon(BdIcon::AttachFile), file.name);
        row->setSubtitle(localBackupSubtitle(file.modified, file.sizeBytes));
        // The file is captured by copy, because the list passed to render() may be gone by the
        // time the row is tapped.
        row->setOnTap([this, file] { choose(file); });
        m_list->addWidget(row);
        m_rows << row;
    }
}

BackupProgressDialog *showBackupProgressDialog(ProviderContainer &container, QWidget *context,
                                               BackupProgressDialog::Done done)
{
    std::shared_ptr<BackupRunner> runner = container.read(backupRunnerProvider);
    // The lambda shares ownership of the runner, which keeps it alive for as long as the dialog
    // holds the callable.
    auto *dialog = new BackupProgressDialog(
        context, [runner] { return runner->run(); }, std::move(done));
    dialog->open();
    return dialog;
}

RestoreProgressDialog *showRestoreProgressDialog(QWidget *context,
                                                 RestoreProgressDialog::Action action,
                                                 std::function<void()> closed)
{
    auto *dialog = new RestoreProgressDialog(context, std::move(action));
    // Connected before open(), so no close can be missed. It fires however the dialog ends, and an
    // empty callback is allowed.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    dialog->open();
    return dialog;
}

LocalBackupPicker *showLocalBackupPicker(ProviderContainer &container, QWidget *context,
                                         LocalBackupPicker::Done done)
{
    auto *picker = new LocalBackupPicker(container, context, std::move(done));
    picker->open();
    return picker;
}

QString backupTimeText(const QDateTime &when)
{
    const QDate date = when.date();
    // No time zone conversion happens here: the text follows the zone the value already carries.
    // Day 5 of month 3 at 9:07 gives 05/03, the year, then 09:07.
    const QTime time = when.time();
    return two(date.day()) + QLatin1Char('/') + two(date.month()) + QLatin1Char('/')
           + QString::number(date.year()) + QLatin1Char(' ') + two(time.hour()) + QLatin1Char(':')
           + two(time.minute());
}

QString backupSizeText(qint64 sizeBytes)
{
    // A megabyte is 1048576 bytes here. 1572864 bytes give "1.5 MB", and 524288 bytes give 0.5,
    // which is below the limit and shown as "512 KB". Kilobytes are rounded to whole numbers, so
    // 1048575 bytes read "1024 KB".
    const double megabytes = double(sizeBytes) / 1048576.0;
    return megabytes >= 1.0
               ? QString::number(megabytes, 'f', 1) + QStringLiteral(" MB")
               : QString::number(qRound64(double(sizeBytes) / 1024.0)) + QStringLiteral(" KB");
}

QString localBackupSubtitle(const QDateTime &modified, qint64 sizeBytes)
{
    return backupTimeText(modified) + QStringLiteral(" · ") + backupSizeText(sizeBytes);
}
