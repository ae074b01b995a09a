#pragma once

#include "ui/core/widgets/bd_dialog.h"
#include "data/backup/backup_service.h"
#include "domain/backup/backup_outcome.h"

#include <QDateTime>
#include <QFuture>
#include <QPixmap>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class BdAsyncView;
class BdButton;
class BdElidedLabel;
class BdLoading;
class ProviderContainer;
class QLabel;
class QVBoxLayout;

// A dialog that a tap outside, Escape or the window's close button cannot take down while its
// work runs; it closes through its own button once done.
class BdBusyDialog : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdBusyDialog)

public:
    using BdDialog::BdDialog;

    [[nodiscard]] bool isBusy() const { return m_busy; }
    void reject() override;

protected:
    void setBusy(bool busy) { m_busy = busy; }

private:
    bool m_busy = true;
};

// Runs one backup and shows where it went, or why it failed.
class BackupProgressDialog final : public BdBusyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackupProgressDialog)

public:
    using Run = std::function<QFuture<BackupOutcome>()>;
    using Done = std::function<void(std::optional<BackupOutcome>)>;

    // `done` runs once when "Selesai" closes the dialog.
    BackupProgressDialog(QWidget *context, Run run, Done done);

    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] BdElidedLabel *fileLabel() const { return m_file; }
    [[nodiscard]] BdElidedLabel *pathLabel() const { return m_path; }
    [[nodiscard]] BdButton *doneButton() const { return m_done; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The run's end: its outcome, or none with the text of its failure.
    void finish(std::optional<BackupOutcome> outcome, const QString &failure);

    Run m_run;
    Done m_onDone;
    bool m_started = false;
    std::optional<BackupOutcome> m_outcome;
    QWidget *m_running = nullptr;
    QLabel *m_message = nullptr;
    BdElidedLabel *m_file = nullptr;
    BdElidedLabel *m_path = nullptr;
    BdButton *m_done = nullptr;
};

// Runs one restore action and shows its end.
class RestoreProgressDialog final : public BdBusyDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RestoreProgressDialog)

public:
    using Action = std::function<QFuture<BackupRestoreResult>()>;

    RestoreProgressDialog(QWidget *context, Action action);

    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] BdButton *doneButton() const { return m_done; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void finish(std::optional<BackupRestoreResult> result, const QString &failure);

    Action m_action;
    bool m_started = false;
    QWidget *m_running = nullptr;
    QLabel *m_message = nullptr;
    BdButton *m_done = nullptr;
};

// The ZIP files of the export folder; a tap on one closes the dialog with it.
class LocalBackupPicker final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalBackupPicker)

public:
    using Done = std::function<void(std::optional<LocalBackupFile>)>;

    LocalBackupPicker(ProviderContainer &container, QWidget *context, Done done);

    [[nodiscard]] QList<QWidget *> rows() const { return m_rows; }
    void choose(const LocalBackupFile &file);

private:
    void render(const QList<LocalBackupFile> &files);

    ProviderContainer &m_container;
    Done m_onDone;
    std::optional<LocalBackupFile> m_chosen;
    BdAsyncView *m_async = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_rows;
};

// Each opens its dialog over the context's window and returns at once; `done` runs when it closes
// (not at all for the restore, whose caller learns the end through `closed`).
BackupProgressDialog *showBackupProgressDialog(ProviderContainer &container, QWidget *context,
                                               BackupProgressDialog::Done done);
RestoreProgressDialog *showRestoreProgressDialog(QWidget *context,
                                                 RestoreProgressDialog::Action action,
                                                 std::function<void()> closed);
LocalBackupPicker *showLocalBackupPicker(ProviderContainer &container, QWidget *context,
                                         LocalBackupPicker::Done done);

// The check in the success colour, or the error mark in the error colour, of a finished run.
[[nodiscard]] QPixmap backupResultIcon(bool success, int side = 22);

// "dd/MM/yyyy HH:mm · size" of a picker row; the size in MB from 1048576 bytes, else in KB.
[[nodiscard]] QString localBackupSubtitle(const QDateTime &modified, qint64 sizeBytes);
// The two parts of that line: "dd/MM/yyyy HH:mm", and the size in MB or KB.
[[nodiscard]] QString backupTimeText(const QDateTime &when);
[[nodiscard]] QString backupSizeText(qint64 sizeBytes);
