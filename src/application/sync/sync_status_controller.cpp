/*
 * Carries out the sync page's actions and turns their outcomes into notices. An action reads a
 * fresh SyncStatusActions from the container, checks its guards, starts work that does not depend
 * on the controller, and reports back through whenFinished. Pushes and retries share run(), where
 * a numbered ticket decides whether the result or the time limit gets to speak. The sync revision
 * is bumped after successful work so that the counts are read again.
 */
#include "application/sync/sync_status_controller.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/pro/cloud_migration_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/run_async.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_signals.h"
#include "data/sync/sync_store.h"
#include "data/sync/unsent_writes_exception.h"

#include <QTimer>

#include <stdexcept>
#include <utility>

namespace {

// An AppException has a text meant for the user, so it is tried first; any other error shows its
// what(), read as UTF-8.
QString textOf(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->userText();
    return QString::fromUtf8(error.what());
}

// Moves the sync revision once the work has finished without an error, whenever that is: the
// container outlives any page, so the counts refresh even after the page has stopped waiting.
template<typename T>
void bumpWhenDone(ProviderContainer &container, const QFuture<T> &work)
{
    whenFinished(work, &container, [&container](QFuture<T> done) {
        try {
            // The work has already ended, so this does not block; it is called to rethrow the
            // error the future holds, if there is one.
            done.waitForFinished();
        } catch (const std::exception &) {
            return; // a failed action changed nothing worth a refresh
        }
        try {
            container.read(syncRevisionProvider)->bump();
        } catch (const std::logic_error &) {
            // The container was disposed meanwhile: nobody is left to refresh.
        }
    });
}

} // namespace

// The actions are rebuilt when the service, the re-sync hook, the store or the kept writes change,
// and are none while there is no service.
const Provider<std::optional<SyncStatusActions>> syncStatusActionsProvider(
    QStringLiteral("syncStatusActionsProvider"),
    [](ProviderRef &ref) -> std::optional<SyncStatusActions> {
        const std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider);
        if (!service)
            return std::nullopt;
        SyncStatusActions actions;
        // The closures share ownership of the service, so a copy of the actions taken by the
        // controller stays usable even if the provider is rebuilt during the call.
        actions.pushNow = [service] { return service->outboxPusher().pushNow(); };
        actions.retryDead = [service] { return service->outboxPusher().retryDead(); };
        actions.fullResync = ref.watch(fullMirrorResyncProvider);
        actions.store = ref.watch(syncStoreProvider);
        actions.kept = ref.watch(pendingSyncWritesProvider);
        return actions;
    });

// The order of the checks decides which fact the user hears. With pending 3 and the cloud
// unreachable, sent 0 gives an Error and sent 2 an Info about a partial send; with dead 1 as well,
// both give way to the refusal message, which leaves the pending count out.
SyncNotice pushOutcomeNotice(const PushCounts &counts, const QString &successText)
{
    if (counts.dead > 0) {
        return {SyncNoticeKind::Error,
                QString::number(counts.dead)
                    + QStringLiteral(" data ditolak server dan perlu diperiksa. Lihat daftar di "
                                     "bawah.")};
    }
    // An unreachable cloud counts only while something is still queued; with an empty queue the
    // result is a success all the same.
    if (counts.pending != 0 && counts.unreachable) {
        const QString left = QStringLiteral(" Masih ada ") + QString::number(counts.pending)
                             + QStringLiteral(" data di antrian — coba lagi setelah koneksi ke "
                                              "cloud pulih.");
        if (counts.sent == 0)
            return {SyncNoticeKind::Error,
                    QStringLiteral("Cloud tidak dapat dihubungi, jadi belum ada data yang "
                                   "terkirim.")
                        + left};
        return {SyncNoticeKind::Info,
                QStringLiteral("Sebagian terkirim, lalu cloud tidak dapat dihubungi.") + left};
    }
    if (counts.pending != 0 && counts.sent == 0) {
        return {SyncNoticeKind::Info, QStringLiteral("Belum ada data yang terkirim. Masih ada ")
                                          + QString::number(counts.pending)
                                          + QStringLiteral(" data di antrian — coba lagi "
                                                           "sebentar.")};
    }
    // Here sent is not 0 and the cloud was not reported unreachable: part of the queue went out
    // and the rest waits for another try.
    if (counts.pending != 0) {
        return {SyncNoticeKind::Info, QStringLiteral("Sebagian terkirim. Masih ada ")
                                          + QString::number(counts.pending)
                                          + QStringLiteral(" data di antrian — coba lagi "
                                                           "sebentar.")};
    }
    return {SyncNoticeKind::Success, successText};
}

const QString SyncStatusController::pushSuccessText = QStringLiteral("Semua data sudah terkirim");
const QString SyncStatusController::retrySuccessText =
    QStringLiteral("Semua data berhasil dikirim");
const QString SyncStatusController::awaitingMigrationText =
    QStringLiteral("Data menunggu migrasi ke cloud. Selesaikan migrasi ke cloud agar antrian dapat "
                   "dikirim.");

SyncStatusController::SyncStatusController(ProviderContainer &container,
                                           std::chrono::milliseconds waitLimit, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_waitLimit(waitLimit)
{}

const QString SyncStatusController::offlineResyncText =
    QStringLiteral("Butuh koneksi internet untuk menyinkronkan ulang.");

bool SyncStatusController::isOnline() const
{
    return m_container.read(isOnlineProvider);
}

bool SyncStatusController::canResync() const
{
    const std::optional<SyncStatusActions> actions = m_container.read(syncStatusActionsProvider);
    // The re-sync hook and the store are both needed, since resync() writes its marker to the
    // store after the hook has run.
    return actions && actions->fullResync && actions->store;
}

void SyncStatusController::pushNow()
{
    run([](const SyncStatusActions &actions) { return actions.pushNow(); }, pushSuccessText);
}

void SyncStatusController::retryDead()
{
    run([](const SyncStatusActions &actions) { return actions.retryDead(); }, retrySuccessText);
}

void SyncStatusController::run(const Start &start, const QString &successText)
{
    // A copy of the actions as they are now; start() below works on it, whatever the provider does
    // later.
    const std::optional<SyncStatusActions> actions = m_container.read(syncStatusActionsProvider);
    if (!actions || m_busy)
        return;
    // Before the migration the cloud holds none of the records the queue refers to.
    if (m_container.read(awaitingCloudMigrationProvider)) {
        Q_EMIT notice({SyncNoticeKind::Info, awaitingMigrationText});
        return;
    }
    // Set before the start, so that listeners see the busy state first; the catch below has to
    // clear it again, because no timer or continuation exists yet to do so.
    setBusy(true);
    QFuture<PushCounts> running;
    try {
        running = start(*actions);
    } catch (const std::exception &error) {
        // The notice goes out while the controller is still busy, here as in the two endings
        // below, so a directly connected slot that asks for another push is ignored.
        Q_EMIT notice({SyncNoticeKind::Error, QStringLiteral("Gagal: ") + textOf(error)});
        setBusy(false);
        return;
    }
    // Hooked to the container, apart from the wait below, so the revision moves even when the time
    // limit has already ended the wait.
    bumpWhenDone(m_container, running);

    // The first ticket is 1, which leaves 0 free to mean that nothing is waited for. Whichever
    // comes first, timer or result, sets m_waitingFor to 0 and the other then finds a mismatch and
    // stays silent.
    const quint64 waited = ++m_lastRun;
    m_waitingFor = waited;
    // The timer is not stopped when the push ends, so it must check its ticket. If run 1 ends
    // after 2 seconds and run 2 starts at 5, the timer of run 1 fires at the default 30 seconds,
    // sees 2 instead of 1 and leaves run 2 alone.
    QTimer::singleShot(m_waitLimit, this, [this, waited] {
        if (m_waitingFor != waited)
            return;
        // The push goes on in the service; its end still refreshes the counts.
        m_waitingFor = 0;
        Q_EMIT notice({SyncNoticeKind::Info,
                       QStringLiteral("Jaringan lambat — pengiriman dilanjutkan di latar "
                                      "belakang.")});
        setBusy(false);
    });
    // The same check holds back a late result: when run 1 has timed out and run 2 is waited for,
    // the end of run 1 neither shows a notice nor clears the busy state of run 2.
    whenFinished(running, this, [this, waited, successText](const QFuture<PushCounts> &done) {
        if (m_waitingFor != waited)
            return;
        m_waitingFor = 0;
        SyncNotice outcome;
        try {
            outcome = pushOutcomeNotice(resultOf(done), successText);
        } catch (const std::exception &error) {
            outcome = {SyncNoticeKind::Error, QStringLiteral("Gagal: ") + textOf(error)};
        }
        Q_EMIT notice(outcome);
        setBusy(false);
    });
}

// Does nothing while a push or retry is being waited for, or without a store. It leaves the busy
// state as it is, so the page gets no changed() from it.
void SyncStatusController::discard(const QString &entryId)
{
    const std::optional<SyncStatusActions> actions = m_container.read(syncStatusActionsProvider);
    if (!actions || !actions->store || m_busy)
        return;
    // The worker gets shared pointers and its own copy of the id, never this, so the discard
    // completes even if the page closes.
    const QFuture<void> discarded =
        runAsync([store = actions->store, kept = actions->kept, entryId] {
            // Its kept write goes first: one left behind would be queued again by a repair.
            if (kept)
                kept->forget({entryId});
            store->discard(entryId);
        });
    bumpWhenDone(m_container, discarded);
    whenFinished(discarded, this, [this](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (const std::exception &) {
            return; // the entry stays listed as it was
        }
        Q_EMIT notice(
            {SyncNoticeKind::Success, QStringLiteral("Data invalid dibuang dari antrean")});
    });
}

// Guarded by its own flag, not by m_busy: a second re-sync is ignored while one runs, and being
// offline is answered with a notice before any work starts.
void SyncStatusController::resync()
{
    const std::optional<SyncStatusActions> actions = m_container.read(syncStatusActionsProvider);
    if (!actions || !actions->fullResync || !actions->store || m_resyncing)
        return;
    if (!isOnline()) {
        Q_EMIT notice({SyncNoticeKind::Error, offlineResyncText});
        return;
    }
    setResyncing(true);
    // The marker is written with the re-sync itself, so it lands even when the page has closed.
    const QFuture<void> resynced = runAsync([resync = actions->fullResync, store = actions->store] {
        // The marker must come second: if the re-sync throws, the line below is skipped and the
        // stored migration state stays as it was.
        resync();
        store->setMigrationState(QStringLiteral("cloud_mirror"));
    });
    whenFinished(resynced, this, [this](QFuture<void> done) {
        try {
            done.waitForFinished();
            // The mode and the cloud-direct flag come from a fresh read of the tenant record.
            m_container.invalidate(subscriptionRecordProvider);
            // Bumped after the record has been invalidated, and only when the re-sync succeeded;
            // an error from waitForFinished skips both steps.
            m_container.read(syncRevisionProvider)->bump();
            Q_EMIT notice({SyncNoticeKind::Success, QStringLiteral("Sinkronisasi selesai")});
        } catch (const UnsentWritesException &refused) {
            // This refusal has a text of its own that tells the user what to do with it, so it is
            // caught ahead of the general handler, which shows a fixed sentence with an error
            // code.
            Q_EMIT notice({SyncNoticeKind::Error, refused.userText()});
        } catch (const std::exception &error) {
            // The local data is as it was; what went wrong is said with it.
            Q_EMIT notice({SyncNoticeKind::Error, QStringLiteral("Gagal sinkronisasi. Coba lagi. (")
                                                      + errorCode(error) + QLatin1Char(')')});
        }
        // Placed after the try block so that success and the handled failures alike end the
        // re-sync state and allow another attempt.
        setResyncing(false);
    });
}

// Emits changed() only on a real change. The signal carries no value, so the member is set first
// and a listener that calls isBusy() reads the new state.
void SyncStatusController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void SyncStatusController::setResyncing(bool resyncing)
{
    if (m_resyncing == resyncing)
        return;
    m_resyncing = resyncing;
    Q_EMIT changed();
}
