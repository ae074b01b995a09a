// Renders the backup page (list, offline, pro), its dialogs, the exit prompt and the sign-in
// offer at phone and desktop size to PNG files for review by eye.
// Usage: brindo_backup_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/json.h"
#include "application/backup/backup_list_providers.h"
#include "ui/backup/backup_dialogs.h"
#include "ui/backup/backup_page.h"
#include "ui/backup/exit_backup_dialog.h"
#include "ui/backup/lite_backup_login_coordinator.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QPromise>

namespace {

using Gallery::settle;

// A backup's name as the runner writes it: the tenant id, the day and the time.
constexpr const char *longName =
    "brindo-backup-5f0c2a4e-3b1d-4c59-9e7a-1d2b3c4d5e6f-250305-1741140420000.zip";

// List, OneRow, Offline and Pro show the page by itself and differ in data or session state. The
// others open something over it in the switch of shoot().
enum class Shot {
    List,
    OneRow,
    Offline,
    Pro,
    Backup,
    BackupDone,
    Restore,
    Picker,
    Exit,
    Logout,
    Found,
    NoneFound,
    CheckFailed
};

// Prepares the session and both backup lists, opens the page through its route, puts up the dialog
// that the shot asks for and saves the result. Returns false if the page is not found or the save
// fails.
bool shoot(Shot shot, const QSize &size, const QString &path)
{
    SignedInContainer session;
    session.setUp();
    session.enableAll();
    ProviderContainer &container = session.container;
    // Both list overrides are in place before the view exists, so the page finds its rows from
    // these notifiers. The shot is captured by value because the factory runs later, when the
    // provider is read.
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<Json>>>>(
        backupListProvider, [shot](ProviderRef &) {
            // The records lose fields on the way down: f3 has no upload time and the last has
            // nothing but an id. This shows how a row looks when there is no date or no file name
            // to print.
            QList<Json> records{Json{{"id", "f1"},
                                     {"filename_download", longName},
                                     {"uploaded_on", "2025-03-05T09:07:12.000Z"}},
                                Json{{"id", "f2"},
                                     {"filename_download", "Toko Sari-20250301.zip"},
                                     {"uploaded_on", "2025-03-01T18:30:00.000Z"}},
                                Json{{"id", "f3"}, {"filename_download", longName}},
                                Json{{"id", "7c1e0d2a-legacy"}}};
            // Keeps f1, the record with all three fields and the long name.
            if (shot == Shot::OneRow)
                records = records.mid(0, 1);
            // The notifier starts out holding data, so there is no loading state to wait for.
            return std::make_shared<FutureNotifier<QList<Json>>>(
                AsyncValue<QList<Json>>::data(records));
        });
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<LocalBackupFile>>>>(
        localBackupsProvider, [](ProviderRef &) {
            // The two entries are far apart on purpose: a long name against a short one, and
            // 3145728 against 300 as the last value.
            return std::make_shared<FutureNotifier<QList<LocalBackupFile>>>(
                AsyncValue<QList<LocalBackupFile>>::data(
                    {{QString::fromLatin1(longName), QStringLiteral("/x"),
                      QDateTime(QDate(2025, 3, 5), QTime(9, 7)), 1048576 * 3},
                     {QStringLiteral("lama.zip"), QStringLiteral("/y"),
                      QDateTime(QDate(2025, 2, 1), QTime(20, 15)), 300}}));
        });
    // Connectivity and the pro override are changed before the view is built, so the page is drawn
    // in that state from the start.
    if (shot == Shot::Offline)
        session.connectivity->setOnline(false);
    if (shot == Shot::Pro)
        container.overrideWithValue(cloudDirectProvider, true);

    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/accountBackupPage"));
    settle(600);
    auto *page = view.findChild<BackupPage *>();
    if (!page) {
        qWarning("the backup route shows no backup page");
        return false;
    }
    // Started but not finished in this method, so its future keeps running and a dialog waiting on
    // it stays in progress for the picture. It is shared because a QPromise cannot be copied into
    // the callbacks, and because destroying an unfinished one cancels its future: this pointer
    // keeps it alive until the save is done.
    auto pending = std::make_shared<QPromise<BackupOutcome>>();
    pending->start();
    // Tells Gallery::save whether something lies over the page. It stays true for the cases that
    // open a dialog; the default case, reached by List, OneRow, Offline and Pro, clears it.
    bool overlay = true;
    switch (shot) {
    // The dialogs are opened without blocking: control has to come back here with the dialog still
    // up, as the picture is taken after the switch.
    case Shot::Backup:
        (new BackupProgressDialog(page, [pending] { return pending->future(); }, {}))->open();
        break;
    // The future is ready at once, so the dialog has its outcome without a real backup. The path
    // repeats the long file name to show how a long line fits on a phone.
    case Shot::BackupDone:
        (new BackupProgressDialog(page,
                                  [] {
                                      return QtFuture::makeReadyFuture(BackupOutcome{
                                          BackupDestination::Local, QString::fromLatin1(longName),
                                          QStringLiteral("/home/kasir/Downloads/")
                                              + QString::fromLatin1(longName)});
                                  },
                                  {}))
            ->open();
        break;
    // Also answered at once, with the result in which defaults are still pending.
    case Shot::Restore:
        showRestoreProgressDialog(
            page,
            [] { return QtFuture::makeReadyFuture(BackupRestoreResult::RestoredDefaultsPending); },
            {});
        break;
    case Shot::Picker:
        showLocalBackupPicker(container, page, {});
        break;
    case Shot::Exit:
    // Shares the code of Exit and differs in the intent alone. Both hand over the pending future,
    // so a backup started by the prompt does not complete. The braces limit the scope of prompt;
    // without them the later case labels would jump past its initialization, which does not
    // compile.
    case Shot::Logout: {
        auto *prompt = new ExitBackupPrompt(
            container, page,
            shot == Shot::Logout ? ExitBackupIntent::Logout : ExitBackupIntent::CloseApp,
            [pending] { return pending->future(); }, [](bool) {});
        prompt->open();
        break;
    }
    case Shot::Found:
        (new LiteBackupLoginDialog(page, QStringLiteral("Toko"), 2, 1, false))->open();
        break;
    case Shot::NoneFound:
        (new LiteBackupLoginDialog(page, std::nullopt, 0, 0, false))->open();
        break;
    // Passes the same empty name and zero counts as NoneFound; the last argument is what tells a
    // failed check from one that found nothing.
    case Shot::CheckFailed:
        (new LiteBackupLoginDialog(page, std::nullopt, 0, 0, true))->open();
        break;
    default:
        overlay = false;
        break;
    }
    settle(700);
    return Gallery::save(view, path, overlay, size);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    AppTheme::light().apply();
    // The name ends up in the file name, so it has to be unique in this table or one picture would
    // overwrite another. Thirteen shots at two sizes give 26 files.
    const struct
    {
        Shot shot;
        const char *name;
    } shots[] = {{Shot::List, "list"},
                 {Shot::OneRow, "one_row"},
                 {Shot::Offline, "offline"},
                 {Shot::Pro, "pro"},
                 {Shot::Backup, "backup"},
                 {Shot::BackupDone, "backup_done"},
                 {Shot::Restore, "restore"},
                 {Shot::Picker, "picker"},
                 {Shot::Exit, "exit"},
                 {Shot::Logout, "logout"},
                 {Shot::Found, "offer_found"},
                 {Shot::NoneFound, "offer_none"},
                 {Shot::CheckFailed, "offer_failed"}};
    bool ok = true;
    for (const auto &s : shots) {
        // &= does not short-circuit, so the remaining pictures are still made after a failure, and
        // one failure is enough for exit code 1.
        ok &= shoot(s.shot, {390, 844},
                    folder + QStringLiteral("/backup_phone_%1.png").arg(QLatin1String(s.name)));
        ok &= shoot(s.shot, {1280, 800},
                    folder + QStringLiteral("/backup_desktop_%1.png").arg(QLatin1String(s.name)));
    }
    return ok ? 0 : 1;
}
