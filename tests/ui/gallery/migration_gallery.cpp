// Renders the cloud migration wizard (ready, running, partial, finished, already migrated) at
// phone and desktop size to PNG files for review by eye.
// Usage: brindo_migration_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "ui/core/theme/app_theme.h"
#include "ui/pro/pro_upgrade_wizard_page.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace {

// Runs a local event loop for the given milliseconds, so that timers, queued events and painting
// go on while the caller waits; a plain sleep would hold them all up. The single shot timer's quit
// is what ends the loop.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Ready and Migrated differ only in the subscription record written before the view exists. The
// other three use the same record as Ready and differ in the report handed to the wizard once it
// is shown.
enum class Shot { Ready, Running, Partial, Finished, Migrated };

// Builds a progress report from the service's initial steps: the first `done` become Done, the one
// at index `done` takes `next`, and later ones keep their initial status. For example, steps(6,
// Running) marks indexes 0 to 5 Done and index 6 Running. When `done` reaches the list's size,
// `next` is not used.
QList<MigrationStep> steps(int done, MigrationStepStatus next)
{
    QList<MigrationStep> all = ProMigrationService::initialSteps();
    for (int i = 0; i < all.size(); ++i) {
        if (i < done)
            all[i].status = MigrationStepStatus::Done;
        else if (i == done)
            all[i].status = next;
    }
    return all;
}

bool shoot(Shot shot, const QSize &size, const QString &path)
{
    // Each picture gets a session of its own, so the subscription and page state of one shot
    // cannot show up in the next.
    SignedInContainer session;
    session.setUp();
    session.enableAll();
    session.signIn(kShellRoles.owner);
    session.setMode(AppMode::Pro);
    ProviderContainer &container = session.container;
    SubscriptionInfo info;
    info.package = QStringLiteral("Pro");
    info.hasCloudMigration = shot == Shot::Migrated;
    container.read(subscriptionRecordProvider)->set(info);

    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/accountMigrationPage"));
    settle(600);
    auto *page = view.findChild<ProUpgradeWizardPage *>();
    if (!page) {
        qWarning("the migration route shows no wizard");
        return false;
    }
    switch (shot) {
    case Shot::Running:
        page->applyReport(steps(6, MigrationStepStatus::Running), 0.41);
        break;
    case Shot::Partial: {
        // Starts from a nearly complete run and then overwrites two entries: index 6, Done until
        // here, and the last one. The list must therefore hold at least seven steps.
        QList<MigrationStep> all = steps(24, MigrationStepStatus::Pending);
        all[6].status = MigrationStepStatus::Error;
        all[6].error = QStringLiteral("tertunda 2, gagal 1");
        all.last().status = MigrationStepStatus::Error;
        all.last().error = ProMigrationService::unfinishedText;
        page->applyReport(all, 0.97);
        break;
    }
    case Shot::Finished:
        // Passing Done as `next` too marks index 24 as well, so a list of up to 25 steps comes out
        // entirely Done.
        page->applyReport(steps(24, MigrationStepStatus::Done), 1.0);
        break;
    // Ready and Migrated get no report: the page is pictured as the route opened it.
    default:
        break;
    }
    // Gives the page time to take in the report and repaint before it is grabbed.
    settle(400);
    const bool ok = view.grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const struct
    {
        Shot shot;
        const char *name;
    } shots[] = {{Shot::Ready, "ready"},
                 {Shot::Running, "running"},
                 {Shot::Partial, "partial"},
                 {Shot::Finished, "finished"},
                 {Shot::Migrated, "migrated"}};
    bool ok = true;
    for (const auto &s : shots) {
        // The &= on bool evaluates its right side even when ok is already false, so one failed
        // picture does not stop the rest; the failure shows in the exit code.
        ok &= shoot(s.shot, {390, 844},
                    folder + QStringLiteral("/migration_phone_%1.png").arg(QLatin1String(s.name)));
        ok &=
            shoot(s.shot, {1280, 800},
                  folder + QStringLiteral("/migration_desktop_%1.png").arg(QLatin1String(s.name)));
    }
    return ok ? 0 : 1;
}
