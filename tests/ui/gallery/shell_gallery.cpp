// Renders the signed-in shell (rail or phone bar, scaffold, sidebars, branch selector) at phone,
// desktop and split sizes to PNG files for review by eye.
// Usage: brindo_shell_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/active_branch_selector.h"
#include "ui/core/theme/app_theme.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QDir>

namespace {

// Renders the signed-in shell for a given staff role, mode and window size, then grabs it to a
// PNG. render fills a fresh session with counts and branches, opens home, moves on to the shot's
// location and may open the branch picker last. The session is complete before the view is built,
// so the shell starts from the final role, mode and data.
struct Shot
{
    const char *name;
    QSize size;
    StaffRole role;
    AppMode mode;
    const char *location;
    // Puts the location on top of home instead of going to it, which leaves a page underneath to
    // return to.
    bool push = false;
    bool openPicker = false;
};

bool render(const Shot &shot, const QString &folder)
{
    SignedInContainer session;
    session.setUp();
    // Any role other than Kasir and Admin is signed in as the owner.
    session.signIn(shot.role == StaffRole::Kasir   ? kShellRoles.kasir
                   : shot.role == StaffRole::Admin ? kShellRoles.admin
                                                   : kShellRoles.owner);
    session.setMode(shot.mode);
    session.enableAll();
    // Three different numbers, so that each count can be told from the others in the picture.
    session.incoming = SignedInContainer::count(3);
    session.held = SignedInContainer::count(2);
    session.pending = SignedInContainer::count(4);
    // Already resolved, so no loading state is shown. The second branch has no address, which
    // shows how the picker draws an entry without one.
    session.branches =
        std::make_shared<FutureNotifier<QList<Branch>>>(AsyncValue<QList<Branch>>::data(
            {{QStringLiteral("b-1"), QStringLiteral("Cabang Kota"),
              QStringLiteral("Jl. Merdeka 1, Bandung")},
             {QStringLiteral("b-2"), QStringLiteral("Cabang Pasar"), std::nullopt}}));
    // Has to name an id from the list above; b-1 makes "Cabang Kota" the stored choice.
    session.prefs->setString(QStringLiteral("active_branch_id_u-1"), QStringLiteral("b-1"));
    AppRouterView view(session.container);
    view.resize(shot.size);
    view.show();
    AppRouter &router = *session.container.read(routerProvider);
    // Opened first in every shot, so a pushed location has home below it.
    router.go(QStringLiteral("/homePage"));
    if (shot.push)
        router.push(QString::fromLatin1(shot.location));
    else
        router.go(QString::fromLatin1(shot.location));
    QTest::qWait(600);
    if (shot.openPicker) {
        // The first selector shown: the top bar's on a desktop, the till's chip on a phone.
        for (ActiveBranchSelector *selector : view.findChildren<ActiveBranchSelector *>()) {
            // Hidden selectors are found too, so they are skipped, and the break keeps a second
            // picker from opening. If none is visible, the shot is saved without a picker.
            if (selector->isVisible()) {
                selector->openPicker();
                break;
            }
        }
        QTest::qWait(300);
    }
    // Grabs the view and the widgets inside it; a separate window would not be in the picture.
    return view.grab().save(QStringLiteral("%1/shell_%2.png").arg(folder, shot.name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const QSize phone(390, 844);
    const QSize desktop(1280, 800);
    const QSize split(1000, 700);
    // The last two values are push and openPicker. "phone_pos_picker" sets both, while
    // "desktop_pos_picker" has to spell out false for push to reach openPicker.
    const Shot shots[] = {
        {"phone_home", phone, StaffRole::Owner, AppMode::Pro, "/homePage"},
        {"phone_customers", phone, StaffRole::Owner, AppMode::Lite, "/customersPage"},
        {"phone_report", phone, StaffRole::Owner, AppMode::Lite, "/reportPage"},
        {"phone_manage", phone, StaffRole::Owner, AppMode::Lite, "/managePage"},
        {"phone_settings", phone, StaffRole::Owner, AppMode::Lite, "/settingsPage"},
        {"phone_sync", phone, StaffRole::Owner, AppMode::Pro, "/syncStatusPage"},
        {"phone_pos_pushed", phone, StaffRole::Kasir, AppMode::Pro, "/pOSPage", true},
        {"desktop_home", desktop, StaffRole::Owner, AppMode::Pro, "/homePage"},
        {"desktop_customers", desktop, StaffRole::Owner, AppMode::Pro, "/customersPage"},
        {"desktop_pos", desktop, StaffRole::Owner, AppMode::Pro, "/pOSPage"},
        {"desktop_account", desktop, StaffRole::Owner, AppMode::Pro, "/accountPage"},
        {"desktop_settings_kasir", desktop, StaffRole::Kasir, AppMode::Lite, "/settingsPage"},
        {"desktop_picker", desktop, StaffRole::Owner, AppMode::Pro, "/homePage", false, true},
        {"phone_pos_picker", phone, StaffRole::Owner, AppMode::Pro, "/pOSPage", true, true},
        {"desktop_pos_picker", desktop, StaffRole::Owner, AppMode::Pro, "/pOSPage", false, true},
        {"split_operations", split, StaffRole::Owner, AppMode::Pro, "/jobsPage"},
        {"split_manage", split, StaffRole::Admin, AppMode::Pro, "/stockPage"},
    };
    // Every shot is rendered even after a failure; the exit code is 0 only if all were saved.
    bool ok = true;
    for (const Shot &shot : shots)
        ok &= render(shot, folder);
    return ok ? 0 : 1;
}
