// Renders the pending-orders page and the pending-orders sheet at phone, desktop and split sizes
// to PNG files for review by eye.
// Usage: brindo_saved_orders_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/database/database_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "data/local/app_database.h"
#include "ui/transactions/saved_orders_page.h"
#include "ui/transactions/saved_orders_sheet.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"
#include "ui/transactions/saved_orders_seed.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

// Opens the till's saved orders in a real router view, once per table entry, and grabs the view to
// a PNG. Each value decides which data is seeded, which route is opened and what is clicked before
// the grab. Page, PageOne and SecondOrder go to the saved orders route; the others go to the till,
// where the three sheet values then open the sheet and Cashier leaves the till as it is. Each shot
// builds its own session, database and view, so clicks and deletions in one shot do not reach the
// next.
enum class What { Page, PageOne, SecondOrder, Sheet, SheetOne, SheetPreview, Cashier };

struct Shot
{
    const char *name;
    QSize size;
    What what;
};

bool render(const Shot &shot, const QString &folder)
{
    SignedInContainer session;
    session.setUp();
    auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // One held order only, to see a list of one row.
    const bool lone = shot.what == What::PageOne || shot.what == What::SheetOne;
    // Waited for here, so the rows are in place before any page reads them. The order items are
    // deleted before their orders, so no item is left referring to an order already gone.
    runAsync([db, lone] {
        db->connection().executeScript(heldOrders());
        if (lone)
            db->connection().executeScript(
                QStringLiteral("DELETE FROM order_items WHERE orders <> 'o-1';"
                               "DELETE FROM orders WHERE id <> 'o-1';"));
    }).waitForFinished();
    // Must come before the view is built and the route opened, so that pages reading this provider
    // get the seeded database.
    session.container.overrideWithValue(appDatabaseProvider, db);
    AppRouterView view(session.container);
    view.resize(shot.size);
    view.show();
    AppRouter &router = *session.container.read(routerProvider);
    const bool onPage =
        shot.what == What::Page || shot.what == What::PageOne || shot.what == What::SecondOrder;
    router.go(onPage ? QString::fromLatin1(SavedOrdersPage::route) : QStringLiteral("/pOSPage"));
    // Keeps the event loop running while it waits, which a plain sleep would not: loads, layout
    // and animations need it to finish.
    QTest::qWait(600);
    if (shot.what == What::SecondOrder) {
        // Index 1 is the second row. With fewer than two rows nothing is clicked and the page is
        // still saved.
        if (auto *page = view.findChild<SavedOrdersPage *>(); page && page->rows().size() > 1)
            QTest::mouseClick(page->rows()[1], Qt::LeftButton);
        QTest::qWait(400);
    }
    if (shot.what == What::Sheet || shot.what == What::SheetOne
        || shot.what == What::SheetPreview) {
        showSavedOrdersSheet(&view, session.container);
        QTest::qWait(500);
        if (shot.what == What::SheetPreview) {
            const QList<SavedOrderRow *> rows = view.findChildren<SavedOrderRow *>();
            if (rows.size() > 1)
                QTest::mouseClick(rows[1], Qt::LeftButton);
            QTest::qWait(500);
        }
    }
    // Both places are filled in one pass, so a "%2" inside the folder name is left alone. A failed
    // save returns false and ends up in the exit code.
    return view.grab().save(QStringLiteral("%1/saved_orders_%2.png").arg(folder, shot.name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const Shot shots[] = {
        {"phone_page", QSize(390, 844), What::Page},
        {"desktop_page", QSize(1280, 800), What::Page},
        {"phone_page_one", QSize(390, 844), What::PageOne},
        {"desktop_page_one", QSize(1280, 800), What::PageOne},
        {"desktop_page_charges", QSize(1280, 800), What::SecondOrder},
        {"split_page", QSize(1000, 700), What::SecondOrder},
        {"phone_sheet", QSize(390, 844), What::Sheet},
        {"phone_sheet_one", QSize(390, 844), What::SheetOne},
        {"desktop_sheet_one", QSize(1280, 800), What::SheetOne},
        {"phone_sheet_preview", QSize(390, 844), What::SheetPreview},
        {"desktop_sheet", QSize(1280, 800), What::Sheet},
        {"desktop_cashier", QSize(1280, 800), What::Cashier},
    };
    // The &= below does not short-circuit, so the remaining shots are still rendered after one
    // fails.
    bool ok = true;
    for (const Shot &shot : shots)
        ok &= render(shot, folder);
    return ok ? 0 : 1;
}
