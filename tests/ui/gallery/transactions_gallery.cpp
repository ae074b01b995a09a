// Renders the order history inside the signed-in shell with sample orders: the desktop sidebar
// and table, the phone list, its filter drawer and its loading skeleton, and an order's detail
// page, to PNG files for review by eye. Usage: brindo_transactions_gallery [output folder]   (run
// under xvfb-run)
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "ui/transactions/transactions_page.h"
#include "application/transactions/transactions_pdf_service.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QFile>

namespace {

using Gallery::settle;

// `count` orders: one shows a list of one row.
void fill(DatabaseConnection &db, int count = 30)
{
    // The orders below refer to these methods by name, through cash or qris in payment_method;
    // Tunai and QRIS are their labels.
    db.execute(QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, status)"
                              " VALUES ('cash', 'Tunai', 'cash', 'active'),"
                              " ('qris', 'QRIS', 'qris', 'active')"));
    db.execute(QStringLiteral("INSERT INTO customers (id, name) VALUES ('c1', 'Ani Wijaya')"));
    // Indexed by i % 5, so the ids have fixed states: o0 is Completed, o2 is Void and o3 is Saved.
    // shoot() relies on this when it opens o3 as the held order and o0 as the sale.
    const char *statuses[] = {"Completed", "Completed", "Void", "Saved", "Completed"};
    for (int i = 0; i < count; ++i) {
        // Order i = 3 becomes SO-250310004 with a total of 22500, paid by qris since 3 % 3 is 0,
        // for customer c1, dated three hours ago. Every fourth order, starting with o0, has a null
        // customer. Thirty orders an hour apart span 29 hours, so the list covers more than one
        // day.
        db.execute(QStringLiteral("INSERT INTO orders (id, number, status, subtotal, total,"
                                  " payment_method, customer, created_at)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("o%1").arg(i),
                    QStringLiteral("SO-250310%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                    QString::fromLatin1(statuses[i % 5]), 15000 + 2500 * i, 15000 + 2500 * i,
                    i % 3 ? QStringLiteral("cash") : QStringLiteral("qris"),
                    i % 4 ? SqlValue(QStringLiteral("c1")) : SqlValue(),
                    DateX::nowUnix() - 3600 * i});
    }
}

// Chooses both the data and the steps taken before the picture: One seeds a single order, Loading
// seeds none and saves early, and the detail shots open an order by id.
enum class Shot { Plain, One, Drawer, Loading, HeldDetail, SaleDetail };

bool shoot(const QSize &size, const QString &path, Shot shot)
{
    // A session of its own for each picture keeps orders and open pages from carrying over. It is
    // declared before the view, so it is destroyed after the view that uses its container.
    SignedInContainer session;
    session.setUp();
    ProviderContainer &container = session.container;
    if (shot != Shot::Loading)
        runAsync([db = container.read(appDatabaseProvider), shot] {
            // The caller blocks on waitForFinished, so the rows are in place before the view
            // exists and can query them.
            fill(db->connection(), shot == Shot::One ? 1 : 30);
        }).waitForFinished();
    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    AppRouter &router = *container.read(routerProvider);
    router.go(QStringLiteral("/transactionsPage"));
    // Before the first page lands the phone shows its skeleton.
    settle(shot == Shot::Loading ? 2 : 800);
    auto *page = view.findChild<TransactionsPage *>();
    if (!page) {
        qWarning("the history route shows no history page");
        return false;
    }
    // The page must already have been found, since the order is opened through it; the further
    // wait lets the detail appear before the save.
    if (shot == Shot::HeldDetail || shot == Shot::SaleDetail) {
        page->openOrder(shot == Shot::HeldDetail ? QStringLiteral("o3") : QStringLiteral("o0"));
        settle(600);
    }
    if (shot == Shot::Drawer) {
        AppShell::of(page)->openEndDrawer();
        settle(400);
    }
    return Gallery::save(view, path);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application starts, so that local times come out in the same zone on any
    // machine. The dates still move between runs, because they count back from now.
    qputenv("TZ", "Asia/Jakarta");
    QApplication app(argc, argv);
    AppTheme::light().apply();
    const QString out = Gallery::outputFolder(argc, argv);
    bool ok = shoot({1280, 800}, out + "/transactions-desktop.png", Shot::Plain);
    // shoot() stands left of && ok, so it runs even after an earlier failure and the remaining
    // pictures are still made.
    ok = shoot({390, 844}, out + "/transactions-phone.png", Shot::Plain) && ok;
    ok = shoot({1280, 800}, out + "/transactions-desktop-one.png", Shot::One) && ok;
    ok = shoot({390, 844}, out + "/transactions-phone-one.png", Shot::One) && ok;
    ok = shoot({390, 844}, out + "/transactions-phone-drawer.png", Shot::Drawer) && ok;
    ok = shoot({390, 844}, out + "/transactions-phone-skeleton.png", Shot::Loading) && ok;
    ok = shoot({390, 844}, out + "/transaction-detail-phone-held.png", Shot::HeldDetail) && ok;
    ok = shoot({1280, 800}, out + "/transaction-detail-desktop-sale.png", Shot::SaleDetail) && ok;
    ok = shoot({390, 844}, out + "/transaction-detail-phone-sale.png", Shot::SaleDetail) && ok;
    // The exported list of 120 orders, for pdftoppm.
    QList<TransactionListItem> orders;
    // Totals climb by 250 from 15000, so they add up to 120 * 15000 + 250 * 7140 = 3585000, the
    // sum handed to build() beside the count of 120. Changing the loop means changing that pair
    // too.
    for (int i = 0; i < 120; ++i)
        orders << TransactionListItem{
            QStringLiteral("o%1").arg(i),
            QStringLiteral("SO-250310%1").arg(i + 1, 3, 10, QLatin1Char('0')),
            15000 + 250 * i,
            DateX::nowUnix() - 600 * i,
            i % 4 ? std::optional<QString>(QStringLiteral("Ani Wijaya")) : std::nullopt,
            QStringLiteral("cash"),
            QStringLiteral("Tunai"),
            i % 7 ? QStringLiteral("Completed") : QStringLiteral("Void")};
    QFile pdf(out + "/transactions.pdf");
    // If the file can't be opened, && skips the write. A result of zero or less, meaning nothing
    // written or an error, also counts as failure.
    ok = pdf.open(QIODevice::WriteOnly)
         && pdf.write(TransactionsPdfService::build(QStringLiteral("Kopi Senja"),
                                                    TxFilter::initial(), orders, {120, 3585000}))
                > 0
         && ok;
    return ok ? 0 : 1;
}
