#pragma once

#include "application/core/app_mode/app_mode.h"
#include "application/core/providers/provider_container.h"
#include "data/backup/backup_service.h"
#include "domain/backup/backup_outcome.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DirectusFilesApi;

// The one entry point screens use for backups: makes a backup of the signed-in tenant and sends
// it to the cloud file store when online, or saves it in the local export folder; restores an
// archive; reads and lists the local backup files. Lives on the GUI thread: each call reads what
// it needs from the container there and hands plain values to its worker.
class BackupRunner final
{
public:
    // In `lite` the cloud keeps this many of the tenant's backups, the newest.
    static constexpr int liteRetention = 3;
    // The start of every backup name of the tenant, in the cloud and in the export folder.
    [[nodiscard]] static QString backupPrefix(const QString &tenantId);

    explicit BackupRunner(ProviderContainer &container);

    // Fails with BackupSubscriptionUnknown before anything else when no tenant is known.
    [[nodiscard]] QFuture<BackupOutcome> run();
    // A restore replaces the database content; its commit names every table it replaced, so
    // every read of them follows. The result arrives once the cart has been emptied, as it may
    // hold items the restored data no longer has.
    [[nodiscard]] QFuture<BackupRestoreResult> restoreFromBytes(const QByteArray &bytes);
    // Downloads the tenant's cloud backup with this file id and restores it.
    [[nodiscard]] QFuture<BackupRestoreResult> restoreFromCloud(const QString &fileId);
    // Reads the local backup file and restores it.
    [[nodiscard]] QFuture<BackupRestoreResult> restoreFromFile(const QString &path);
    // The whole file; a missing or unreadable file fails with the file's error.
    [[nodiscard]] QFuture<QByteArray> readLocalBackup(const QString &path);
    // Every ZIP file directly in the export folder, newest first.
    [[nodiscard]] QFuture<QList<LocalBackupFile>> listLocalBackups();

    // The signed-in user's tenant, else the cached user's; none when neither has one.
    [[nodiscard]] std::optional<QString> subscriptionId() const;

    // What a run does once it has its values; blocks. `files` is null when no file-store
    // client could be had.
    [[nodiscard]] static BackupOutcome runWith(BackupService &service,
                                               const std::shared_ptr<DirectusFilesApi> &files,
                                               const QString &tenantId, bool online, AppMode mode);
    // In `lite`, deletes every prefixed cloud backup of the tenant after the newest three; one
    // failed delete does not stop the next. Nothing in `pro`.
    static void pruneLiteRetention(DirectusFilesApi &files, const QString &tenantId, AppMode mode);
    [[nodiscard]] static QList<LocalBackupFile> localBackupsIn(const QString &folder);

private:
    [[nodiscard]] QFuture<BackupRestoreResult> restore(std::function<QByteArray()> read);

    ProviderContainer &m_container;
};

extern const Provider<std::shared_ptr<BackupRunner>> backupRunnerProvider;
