/*
 * Makes, stores, prunes, restores and lists backups. Each public operation reads its services and
 * tenant from the container on the calling thread, then does the blocking work in runAsync. Making
 * a backup and restoring one add a last step through whenFinished, where the container is told of
 * the change before the caller's future gets its result. Errors travel through the futures, while
 * a failed upload is not an error but leads to a local save.
 */
#include "application/backup/backup_runner.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/backup/backup_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/file_export.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/backup/backup_archive.h"
#include "data/remote/curl_transport.h"
#include "data/remote/files_api.h"
#include "data/remote/json_text.h"
#include "data/remote/session_cache.h"
#include "application/backup/backup_list_providers.h"
#include "application/sale/cart_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>

#include <algorithm>

namespace {

// Delivers an error found before any work started through the future, so callers handle it in the
// same place as an error from the worker.
template<typename T>
QFuture<T> failed(std::exception_ptr error)
{
    return runAsync([error]() -> T { std::rethrow_exception(error); });
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Berkas tidak dapat dibuka: ") + file.errorString());
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself and returns whatever it got, so without this check a
    // half-read archive would be passed on as the whole file.
    if (file.error() != QFileDevice::NoError)
        throw AppException(QStringLiteral("Berkas tidak dapat dibaca: ") + file.errorString());
    return bytes;
}

} // namespace

QString BackupRunner::backupPrefix(const QString &tenantId)
{
    return DirectusFilesApi::backupPrefix(tenantId);
}

BackupRunner::BackupRunner(ProviderContainer &container)
    : m_container(container)
{}

std::optional<QString> BackupRunner::subscriptionId() const
{
    const std::optional<DirectusUser> user = m_container.read(signedInUserProvider);
    if (user && user->subscription && !user->subscription->isEmpty())
        return user->subscription;
    // The cached user is asked when nobody is signed in and also when the signed-in user has no
    // subscription. An empty subscription counts as none in both places, so no backup gets a
    // prefix built from an empty tenant.
    const std::optional<DirectusUser> cached = m_container.read(sessionCacheProvider)->user();
    if (cached && cached->subscription && !cached->subscription->isEmpty())
        return cached->subscription;
    return std::nullopt;
}

QFuture<BackupOutcome> BackupRunner::run()
{
    const std::optional<QString> tenant = subscriptionId();
    if (!tenant)
        return failed<BackupOutcome>(std::make_exception_ptr(BackupSubscriptionUnknown()));
    std::shared_ptr<BackupService> service = m_container.read(backupServiceProvider);
    const bool online = m_container.read(isOnlineProvider);
    const AppMode mode = m_container.read(appModeProvider);
    // Stays null when offline or when the client cannot be had; runWith treats both as a reason to
    // save locally.
    std::shared_ptr<DirectusFilesApi> files;
    if (online) {
        try {
            files = m_container.read(directusFilesApiProvider);
        } catch (const std::exception &) {
            // Without a file-store client the backup is saved on the device instead.
        }
    }
    QFuture<BackupOutcome> running = runAsync([service, files, tenant = *tenant, online, mode] {
        return runWith(*service, files, tenant, online, mode);
    });
    // A second promise stands between the worker and the caller, so the result appears only after
    // the callback below has done its part. It is shared because the callback outlives this
    // function; if it were dropped unfinished, QPromise would cancel the caller's future.
    auto promise = std::make_shared<QPromise<BackupOutcome>>();
    QFuture<BackupOutcome> result = promise->future();
    promise->start();
    const QPointer<ProviderContainer> container = &m_container;
    whenFinished(running, &m_container, [promise, container](const QFuture<BackupOutcome> &done) {
        try {
            const BackupOutcome outcome = resultOf(done);
            // backupListProvider follows this collection, so a new cloud backup makes it load
            // again. A local save changes nothing there.
            if (outcome.destination == BackupDestination::Cloud)
                collectionsChanged(container, {QString(Collection::Files)});
            promise->addResult(outcome);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return result;
}

BackupOutcome BackupRunner::runWith(BackupService &service,
                                    const std::shared_ptr<DirectusFilesApi> &files,
                                    const QString &tenantId, bool online, AppMode mode)
{
    const QByteArray bytes = service.exportArchive(tenantId);
    // Never store (or let the retention count) something that would not restore.
    if (!isBackupArchive(bytes))
        throw AppException(QStringLiteral("Gagal membuat backup."));
    // The millisecond part keeps two backups made on the same date from sharing a name, and the
    // tenant prefix is what ties the file to its tenant.
    const QString name = backupPrefix(tenantId) + DateX::receiptDate() + QLatin1Char('-')
                         + QString::number(Clock::nowMs()) + QStringLiteral(".zip");
    // The HTTP client reads no larger answer body: an archive too large to come back down is
    // kept on the device rather than in the cloud, where it would also push restorable backups
    // out of the retention.
    if (online && files && bytes.size() <= CurlTransport::defaultMaxBodyBytes) {
        // Set apart from the pruning below so that an error there is not taken for a failed
        // upload, which would store a second copy on the device.
        bool uploaded = false;
        try {
            (void)files->uploadBytes(bytes, name);
            uploaded = true;
        } catch (const std::exception &) {
            // Any failed upload falls back to the local save below.
        }
        if (uploaded) {
            try {
                pruneLiteRetention(*files, tenantId, mode);
            } catch (const std::exception &) {
                // The new backup is stored; old ones are pruned again after the next run.
            }
            return {BackupDestination::Cloud, name, std::nullopt};
        }
    }
    // The last resort: an exception from here is not caught, so it fails the future that run
    // returned.
    const QString path = FileExport::save(bytes, name, FileExport::Access::OwnerOnly);
    return {BackupDestination::Local, name, path};
}

void BackupRunner::pruneLiteRetention(DirectusFilesApi &files, const QString &tenantId,
                                      AppMode mode)
{
    if (mode != AppMode::Lite)
        return;
    // Runs after the upload, so the new backup is one of the three kept. The loop relies on
    // newest-first order: with five records, those at index 3 and 4 are deleted; with three or
    // fewer it does nothing.
    const QList<Json> records = files.listBackups(tenantId);
    for (qsizetype i = liteRetention; i < records.size(); ++i) {
        const std::optional<QString> id = jsonTextOf(records.at(i), "id");
        // A record without an id cannot be addressed for deletion and is passed over.
        if (!id)
            continue;
        try {
            files.deleteFile(*id);
        } catch (const std::exception &) {
            // One file that will not go does not keep the others.
        }
    }
}

QFuture<BackupRestoreResult> BackupRunner::restoreFromBytes(const QByteArray &bytes)
{
    return restore([bytes] { return bytes; });
}

QFuture<BackupRestoreResult> BackupRunner::restoreFromCloud(const QString &fileId)
{
    std::shared_ptr<DirectusFilesApi> files;
    try {
        files = m_container.read(directusFilesApiProvider);
    } catch (const std::exception &) {
        // Reported below as a server that is not there yet.
    }
    // The missing client is reported from the worker, after restore has checked the tenant, so an
    // unknown tenant is the error a caller sees first.
    return restore([files, fileId] {
        if (!files)
            throw AppException(QStringLiteral("Server belum tersedia."));
        return files->downloadBytes(fileId);
    });
}

QFuture<BackupRestoreResult> BackupRunner::restoreFromFile(const QString &path)
{
    return restore([path] { return readFile(path); });
}

// The shared path of the three restores, which differ only in how `read` gets the bytes. `read`
// runs on the worker, so it may block on the network or disk and must not touch the container.
QFuture<BackupRestoreResult> BackupRunner::restore(std::function<QByteArray()> read)
{
    const std::optional<QString> tenant = subscriptionId();
    if (!tenant)
        return failed<BackupRestoreResult>(std::make_exception_ptr(BackupSubscriptionUnknown()));
    std::shared_ptr<BackupService> service = m_container.read(backupServiceProvider);
    QFuture<BackupRestoreResult> restoring =
        runAsync([service, read = std::move(read), tenant = *tenant] {
            // The bytes are complete before the service is called: if the download or file read
            // throws, the restore never begins.
            return service->restore(read(), tenant);
        });
    auto promise = std::make_shared<QPromise<BackupRestoreResult>>();
    QFuture<BackupRestoreResult> result = promise->future();
    promise->start();
    const QPointer<ProviderContainer> container = &m_container;
    whenFinished(restoring, &m_container,
                 [promise, container](const QFuture<BackupRestoreResult> &done) {
                     try {
                         const BackupRestoreResult restored = resultOf(done);
                         // Reached only after a successful restore, as resultOf rethrows a failure
                         // first; a failed one leaves the cart alone. The container may be gone by
                         // now, hence the check.
                         if (container)
                             container->read(cartProvider)->clear();
                         promise->addResult(restored);
                     } catch (...) {
                         promise->setException(std::current_exception());
                     }
                     promise->finish();
                 });
    return result;
}

QFuture<QByteArray> BackupRunner::readLocalBackup(const QString &path)
{
    return runAsync([path] { return readFile(path); });
}

QFuture<QList<LocalBackupFile>> BackupRunner::listLocalBackups()
{
    return runAsync([] { return localBackupsIn(FileExport::targetDir()); });
}

QList<LocalBackupFile> BackupRunner::localBackupsIn(const QString &folder)
{
    QList<LocalBackupFile> files;
    const QDir dir(folder);
    // An empty path has to be refused explicitly, because QDir takes it as the current directory
    // and would list the ZIP files found there.
    if (folder.isEmpty() || !dir.exists())
        return files;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        // Compared in lower case, so "SHOP.ZIP" is listed too. Only the name is looked at, not
        // whether the content is a backup.
        if (!info.fileName().toLower().endsWith(QStringLiteral(".zip")))
            continue;
        files.append({info.fileName(), info.absoluteFilePath(), info.lastModified(), info.size()});
    }
    // Files with the same modification time keep the order of the folder listing.
    std::stable_sort(
        files.begin(), files.end(),
        [](const LocalBackupFile &a, const LocalBackupFile &b) { return a.modified > b.modified; });
    return files;
}

const Provider<std::shared_ptr<BackupRunner>>
    backupRunnerProvider(QStringLiteral("backupRunnerProvider"), [](ProviderRef &ref) {
        return std::make_shared<BackupRunner>(ref.container());
    });
