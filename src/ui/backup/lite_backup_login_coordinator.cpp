/*
 * Offers a restore after an interactive sign-in. The coordinator reacts to a new login signal,
 * makes sure the tenant record has arrived, drops users the offer is not meant for, counts cloud
 * and then local backups, and shows the dialog, whose accepted result pushes the backup page. The
 * stages run in later callbacks, so the signed-in user is compared again along the way, and a
 * check that stops early emits checkSkipped. A wait has one shared end function, so when the
 * awaited answer and a sign-out compete, the first to call it decides the outcome.
 */
#include "ui/backup/lite_backup_login_coordinator.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/session/session_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "application/backup/backup_list_providers.h"
#include "application/backup/backup_runner.h"
#include "ui/backup/backup_page.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

// One or more backups in either place select the restore wording. With none, the title and body
// depend on whether the cloud could be asked, while the icon and buttons are the same in both
// cases.
LiteBackupLoginDialog::LiteBackupLoginDialog(QWidget *context,
                                             const std::optional<QString> &businessName,
                                             int cloudCount, int localCount, bool cloudCheckFailed)
    : BdDialog(context, titleFor(cloudCount, localCount, cloudCheckFailed))
{
    setObjectName(QStringLiteral("liteBackupLoginDialog"));
    const bool found = cloudCount + localCount > 0;
    setIcon(BdIcons::icon(found ? BdIcon::CloudUpload : BdIcon::CloudSync),
            found ? AppTextTone::Primary : AppTextTone::Muted);
    // The padding is added on both sides, so the text column can use its full 440 pixels.
    setPreferredWidth(440 + 2 * padding);
    m_body = new QLabel(bodyFor(businessName, cloudCount, localCount, cloudCheckFailed), this);
    m_body->setWordWrap(true);
    m_body->setMaximumWidth(440);
    AppTheme::setTextRole(m_body, AppTextRole::BodyMedium);
    body()->addWidget(m_body);
    m_later = addAction(found ? QStringLiteral("Nanti") : QStringLiteral("Lanjut ke Brindo"),
                        BdButtonVariant::Text);
    m_open = addAction(found ? QStringLiteral("Restore Sekarang")
                             : QStringLiteral("Buka Backup & Restore"),
                       BdButtonVariant::Primary);
    m_later->setOnPressed([this] { reject(); });
    m_open->setOnPressed([this] { accept(); });
}

QString LiteBackupLoginDialog::titleFor(int cloudCount, int localCount, bool cloudCheckFailed)
{
    // A found backup wins over a failed cloud check: with 2 local files and no cloud answer the
    // title still says that a backup is available, and the body mentions the failure.
    if (cloudCount + localCount > 0)
        return QStringLiteral("Backup Lite tersedia");
    return cloudCheckFailed ? QStringLiteral("Backup belum dapat diperiksa")
                            : QStringLiteral("Belum ada backup Lite");
}

QString LiteBackupLoginDialog::bodyFor(const std::optional<QString> &businessName, int cloudCount,
                                       int localCount, bool cloudCheckFailed)
{
    if (cloudCount + localCount == 0) {
        return cloudCheckFailed
                   ? QStringLiteral("Backup online belum dapat diperiksa. Anda tetap dapat memilih "
                                    "berkas backup dari perangkat melalui menu Backup & Restore.")
                   : QStringLiteral("Tidak ada backup online untuk tenant ini. Anda dapat mulai "
                                    "dari data kosong atau memilih berkas backup dari perangkat.");
    }
    const QString name = businessName ? businessName->trimmed() : QString();
    // With 0 cloud and 2 local backups, the name "Toko A" and a failed check, the text reads
    // "Ditemukan 0 backup online dan 2 di perangkat untuk Toko A. Pemeriksaan backup online belum
    // berhasil. " followed by the advice to restore. A missing or blank name drops the "untuk"
    // part.
    QString text = QStringLiteral("Ditemukan ") + QString::number(cloudCount)
                   + QStringLiteral(" backup online dan ") + QString::number(localCount)
                   + QStringLiteral(" di perangkat");
    if (!name.isEmpty())
        text += QStringLiteral(" untuk ") + name;
    text += QStringLiteral(". ");
    if (cloudCheckFailed)
        text += QStringLiteral("Pemeriksaan backup online belum berhasil. ");
    return text
           + QStringLiteral("Pulihkan backup agar data operasional kembali tersedia di "
                            "perangkat ini.");
}

QString LiteBackupLoginDialog::bodyText() const
{
    return m_body->text();
}

LiteBackupLoginCoordinator::LiteBackupLoginCoordinator(ProviderContainer &container, QWidget *root)
    : QObject(root)
    , m_container(container)
    , m_root(root)
{
    // The value at construction is the baseline, so a sign-in signalled before this object existed
    // starts no check.
    m_lastSignal = container.read(interactiveLoginSignalProvider);
    container.listen<int>(interactiveLoginSignalProvider, this, [this](const int &signal) {
        if (signal == m_lastSignal)
            return;
        // Recorded before the zero test, so a reset counts as a change too: after 1, 0, 1 the
        // second 1 differs from the stored 0 and starts a new check.
        m_lastSignal = signal;
        if (signal == 0)
            return;
        // A copy, because check() takes its arguments by reference and the session state may
        // change while it runs.
        const std::optional<DirectusUser> user =
            m_container.read(authControllerProvider)->state().user;
        if (!user)
            return;
        // A user without a subscription gives an empty tenant id, which checkWith later takes as
        // "no local backups to count".
        check(user->id, user->subscription.value_or(QString()));
    });
}

bool LiteBackupLoginCoordinator::stillSignedIn(const QString &userId) const
{
    const std::optional<DirectusUser> &user =
        m_container.read(authControllerProvider)->state().user;
    // Compares ids, so a different user who has signed in meanwhile counts as gone, just like a
    // sign-out.
    return user && user->id == userId;
}

void LiteBackupLoginCoordinator::check(const QString &userId, const QString &tenantId)
{
    const std::shared_ptr<SubscriptionRecordNotifier> current =
        m_container.read(subscriptionRecordProvider);
    if (!current->isFetching()) {
        checkWith(current->state(), userId, tenantId);
        return;
    }
    // A sign-in asks the server for the tenant record only after its signal, and sign-out has
    // cleared the previous session's copy: wait for the answer however long the link takes, for
    // as long as the same user stays signed in.
    const CheckWait wait = waitWhileSignedIn(userId);
    wait.listeners->append(m_container.listen<std::shared_ptr<SubscriptionRecordNotifier>>(
        subscriptionRecordProvider, this,
        [this, end = wait.end, userId,
         tenantId](const std::shared_ptr<SubscriptionRecordNotifier> &record) {
            // The order of the two tests matters: end() stops the wait, so it may be called only
            // once the record is no longer being fetched. A notification during the fetch leaves
            // the wait running.
            if (!record->isFetching() && end())
                checkWith(record->state(), userId, tenantId);
        }));
}

LiteBackupLoginCoordinator::CheckWait
LiteBackupLoginCoordinator::waitWhileSignedIn(const QString &userId)
{
    auto ended = std::make_shared<bool>(false);
    auto listeners = std::make_shared<QList<int>>();
    // The list is shared, not copied, so listeners that check() appends after this function has
    // returned are removed by end() as well.
    std::function<bool()> end = [this, ended, listeners] {
        if (*ended)
            return false;
        *ended = true;
        for (const int id : *listeners)
            m_container.removeListener(id);
        return true;
    };
    listeners->append(m_container.listen<std::optional<DirectusUser>>(
        signedInUserProvider, this, [this, end, userId](const std::optional<DirectusUser> &user) {
            // end() comes last here too, so a change that leaves the same user signed in does not
            // finish the wait.
            if ((!user || user->id != userId) && end())
                Q_EMIT checkSkipped();
        }));
    return {std::move(end), std::move(listeners)};
}

void LiteBackupLoginCoordinator::checkWith(const std::optional<SubscriptionInfo> &record,
                                           const QString &userId, const QString &tenantId)
{
    // The user is compared again because the record may have come long after the signal. A missing
    // record ends the check like a Pro one does, since nothing then shows that the tenant is lite.
    if (!record || record->isPro() || !stillSignedIn(userId) || m_container.read(demoModeProvider)
        || m_container.read(appModeProvider) != AppMode::Lite) {
        Q_EMIT checkSkipped();
        return;
    }
    const std::optional<QString> name = record->businessName;
    // Read for this check alone: kept until it answers, however long the link takes; the user
    // leaving meanwhile ends the check.
    const QFuture<QList<Json>> cloud = settledRead(m_container, backupListProvider);
    std::shared_ptr<BackupRunner> runner = m_container.read(backupRunnerProvider);
    const std::function<bool()> end = waitWhileSignedIn(userId).end;
    whenFinished(cloud, this,
                 [this, end, userId, tenantId, name, runner](const QFuture<QList<Json>> &c) {
                     // False means that the user left first and checkSkipped has already been
                     // emitted, so the late cloud answer is dropped without a second signal.
                     if (!end())
                         return;
                     int cloudCount = 0;
                     bool cloudFailed = false;
                     try {
                         // result() rethrows the failure of the read. The count then stays 0 and
                         // the flag lets the dialog tell "none" from "could not ask".
                         cloudCount = int(c.result().size());
                     } catch (...) {
                         cloudFailed = true;
                     }
                     if (tenantId.isEmpty()) {
                         offer(userId, name, cloudCount, 0, cloudFailed);
                         return;
                     }
                     // Local files are matched by name, so backups of other tenants on the same
                     // device are not counted.
                     const QString prefix = BackupRunner::backupPrefix(tenantId);
                     whenFinished(runner->listLocalBackups(), this,
                                  [this, userId, name, cloudCount, cloudFailed,
                                   prefix](const QFuture<QList<LocalBackupFile>> &l) {
                                      int localCount = 0;
                                      try {
                                          for (const LocalBackupFile &file : l.result())
                                              localCount += file.name.startsWith(prefix) ? 1 : 0;
                                      } catch (...) {
                                          // A failed listing counts as no local backups. Unlike a
                                          // cloud failure it is not passed on to the dialog.
                                          localCount = 0;
                                      }
                                      offer(userId, name, cloudCount, localCount, cloudFailed);
                                  });
                 });
}

void LiteBackupLoginCoordinator::offer(const QString &userId, const std::optional<QString> &name,
                                       int cloud, int local, bool cloudFailed)
{
    // The wait on the user ended with the cloud answer, so a sign-out during the local listing is
    // noticed only here.
    if (!stillSignedIn(userId)) {
        Q_EMIT checkSkipped();
        return;
    }
    // After the current frame: the sign-in's own navigation settles first.
    QTimer::singleShot(0, this, [this, name, cloud, local, cloudFailed] {
        if (!m_root) {
            Q_EMIT checkSkipped();
            return;
        }
        auto *dialog = new LiteBackupLoginDialog(m_root, name, cloud, local, cloudFailed);
        m_offer = dialog;
        // Only acceptance leads on to the backup page. The other button rejects, and nothing more
        // happens until the next login signal.
        connect(dialog, &QDialog::finished, this, [this](int result) {
            if (result == QDialog::Accepted && m_root)
                BackupPage::push(m_container, m_root);
        });
        dialog->open();
    });
}
