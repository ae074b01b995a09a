// Renders the finance pages at phone and desktop size to PNG files for review by eye: both phone
// tabs, the filter drawer, the transfer sheet, the desktop pane with its history and with the
// record form, the date range picker and the accounts page.
// Usage: brindo_finance_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "application/finance/finance_providers.h"
#include "ui/finance/finance_page.h"
#include "ui/finance/statements_view.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QTabBar>

namespace {

using Gallery::settle;

// Each shoot() call sets up its own signed-in session, writes the same small ledger into it
// through the finance repository, opens the finance or accounts route and saves one picture. The
// ledger is finished before the view exists, so the first load already shows it. After a first
// wait the Shot value decides what is switched or opened on the page, and a second wait lets that
// settle. Sheets and pickers are taken from the screen, everything else from the view itself.
enum class Shot { Summary, History, Drawer, Transfer, Pane, Record, Range, Accounts };

bool shoot(Shot shot, const QSize &size, const QString &path)
{
    SignedInContainer session;
    session.setUp();
    session.enableAll();
    ProviderContainer &container = session.container;
    const auto repository = container.read(financeRepositoryProvider);
    // The store refuses the GUI thread: the ledger is written on a worker.
    runAsync([repository] {
        FinanceRepository &finance = *repository;
        (void)finance.addAccount(QStringLiteral("kas toko"), 1500000, QStringLiteral("Cash"));
        (void)finance.addAccount(QStringLiteral("bank bca"), 8250000, QStringLiteral("Bank"));
        (void)finance.addAccount(QStringLiteral("kas kecil"), 0, QStringLiteral("Cash"));
        // The ids are picked by position, and the positions fit the names in alphabetical order
        // (bank bca, kas kecil, kas toko), not the order of adding. Another account could shift
        // them and send entries to the wrong one.
        const QString kas = finance.accountsWithBalance()[2].account.id;
        const QString bank = finance.accountsWithBalance()[0].account.id;
        const QString small = finance.accountsWithBalance()[1].account.id;
        (void)finance.record(small, 45000, QStringLiteral("Beli galon dan gas"), false);
        (void)finance.transfer(500000, bank, std::nullopt, kas);
        (void)finance.record(kas, 0, QStringLiteral("Koreksi"), true);
    }).waitForFinished();

    AppRouterView view(container);
    view.resize(size);
    // Gallery::save() with onScreen copies the screen from its top-left corner, so the view has to
    // sit exactly there.
    view.move(0, 0);
    view.show();
    AppRouter &router = *container.read(routerProvider);
    router.go(shot == Shot::Accounts ? QStringLiteral("/financeAccountsPage")
                                     : QStringLiteral("/financePage"));
    settle(600);
    auto *page = view.findChild<FinancePage *>();
    // The switch below uses page without a check, so a missing one ends the shot here. Only the
    // accounts route can do without it.
    if (shot != Shot::Accounts && !page) {
        qWarning("the finance route shows no finance page");
        return false;
    }
    // True for what may open in a window of its own, which a grab of the view would leave out.
    bool overlay = false;
    switch (shot) {
    case Shot::History:
        page->tabs()->setCurrentIndex(1);
        break;
    case Shot::Drawer:
        page->tabs()->setCurrentIndex(1);
        // The drawer belongs to the shell around the page, hence the lookup from page. It is
        // pictured with the view, so overlay stays false.
        AppShell::of(page)->openEndDrawer();
        break;
    case Shot::Transfer:
        page->openTransfer();
        overlay = true;
        break;
    case Shot::Record:
        // The form is switched on through shared state, not by a call on the page, and the wait
        // below gives the pane time to follow.
        container.read(financeRecordingProvider)->set(true);
        break;
    case Shot::Range:
        // A fixed week, Monday 3 to Sunday 9 February 2025, keeps the chosen days the same on each
        // run. The picked result is ignored.
        pickStmtRange(page, StmtDayRange{QDate(2025, 2, 3), QDate(2025, 2, 9)}, [](auto) {});
        overlay = true;
        break;
    // Summary, Pane and Accounts show what they need as soon as the route is open.
    default:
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
    const QSize phone{390, 844};
    const QSize desktop{1280, 800};
    // Combined with &= so that a failed shot does not stop the later ones.
    bool ok = true;
    ok &= shoot(Shot::Summary, phone, folder + QStringLiteral("/finance_phone_summary.png"));
    ok &= shoot(Shot::History, phone, folder + QStringLiteral("/finance_phone_history.png"));
    ok &= shoot(Shot::Drawer, phone, folder + QStringLiteral("/finance_phone_drawer.png"));
    ok &= shoot(Shot::Transfer, phone, folder + QStringLiteral("/finance_phone_transfer.png"));
    ok &= shoot(Shot::Pane, desktop, folder + QStringLiteral("/finance_desktop_pane.png"));
    ok &= shoot(Shot::Record, desktop, folder + QStringLiteral("/finance_desktop_record.png"));
    ok &= shoot(Shot::Range, desktop, folder + QStringLiteral("/finance_desktop_range.png"));
    ok &= shoot(Shot::Accounts, desktop, folder + QStringLiteral("/finance_desktop_accounts.png"));
    ok &= shoot(Shot::Accounts, phone, folder + QStringLiteral("/finance_phone_accounts.png"));
    return ok ? 0 : 1;
}
