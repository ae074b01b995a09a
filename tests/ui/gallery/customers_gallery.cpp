// Renders the customers page (with and without customers), its add form as sheet and dialog,
// and a customer's page on both phone tabs and as two panes, with and without orders and as a
// cashier, at phone and desktop size, to PNG files for review by eye.
// Usage: brindo_customers_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "application/customers/customer_providers.h"
#include "application/customers/data/customer_repository.h"
#include "ui/customers/customer_detail_page.h"
#include "ui/customers/customers_page.h"
#include "application/transactions/transaction_providers.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QDateTime>
#include <QTabBar>

namespace {

using Gallery::settle;

// Empty is the one shot without customers. The four from Detail to Cashier take the same way to a
// customer's page and differ in the tab, the orders or the role.
enum class Shot { List, Empty, Form, Detail, DetailOrders, DetailNoOrders, Cashier };

// Makes five orders, newest first, from a fixed date, so the pictures do not change from day to
// day. They step back three days at a time: index 0 is 5 March 2025, index 1 is 2 March and index
// 4 is 21 February.
QList<TransactionListItem> someOrders()
{
    const qint64 now = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toSecsSinceEpoch();
    QList<TransactionListItem> orders;
    const QList<qint64> totals{125000, 48000, 76500, 12000, 230000};
    for (int i = 0; i < totals.size(); ++i) {
        TransactionListItem item;
        item.id = QStringLiteral("o-%1").arg(i);
        // Pads the number to four digits, counting down with age: index 0 gives TRX/2503/0120 and
        // index 4 gives TRX/2503/0116.
        item.number = QStringLiteral("TRX/2503/%1").arg(120 - i, 4, 10, QLatin1Char('0'));
        item.total = totals.at(i);
        // The fourth order stays without a creation time, to show a row that has no date.
        if (i != 3)
            item.createdAt = now - i * 86400 * 3;
        // One voided order among completed ones, the one of 76500.
        item.status = i == 2 ? QStringLiteral("Void") : QStringLiteral("Completed");
        orders.append(item);
    }
    return orders;
}

// Seeds customers through the real repository but replaces the orders of one of them, then opens
// the list by its route and goes on from there to the form or a customer's page. Returns false if
// the list page is not found or the save fails.
bool shoot(Shot shot, const QSize &size, const QString &path)
{
    SignedInContainer session;
    session.setUp();
    // Signs in again as a cashier after setUp() and before the view is built, so the pages are
    // drawn for that role from the start.
    if (shot == Shot::Cashier)
        session.signIn(kShellRoles.kasir);
    ProviderContainer &container = session.container;
    const auto repository = container.read(customerRepositoryProvider);
    Customer first;
    if (shot != Shot::Empty) {
        // Covers the ways a phone number can be absent or odd: one of blanks alone, one empty, and
        // one with a country code.
        const QList<std::pair<QString, QString>> people{
            {"Budi Santoso", "0812 3456 7890"},  {"Ani Wijaya", "   "},
            {"Citra Lestari", "0857 1122 3344"}, {"Dewi Kartika", ""},
            {"Eko Prasetyo", "+62 811 223 344"}, {"Fajar Nugroho", "0813 9988 7766"}};
        for (const auto &[name, phone] : people) {
            // Turns just the empty text into no value. The three blanks of Ani Wijaya are not
            // empty, so they reach the repository as they are.
            const std::optional<QString> stored =
                phone.isEmpty() ? std::nullopt : std::optional(phone);
            // result() blocks until the customer is stored, so they are created one after another,
            // and the first one kept below is Budi Santoso.
            const Customer made = runAsync([repository, name, stored] {
                                      return repository->create(name, stored);
                                  }).result();
            if (first.id.isEmpty())
                first = made;
        }
    }
    const QList<TransactionListItem> orders =
        shot == Shot::DetailNoOrders ? QList<TransactionListItem>() : someOrders();
    // The override is tied to a single customer id, that of Budi Santoso. In the Empty shot the id
    // is empty, which does no harm as no customer is opened there.
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<TransactionListItem>>>>(
        customerTransactionsProvider(first.id), [orders](ProviderRef &) {
            return std::make_shared<FutureNotifier<QList<TransactionListItem>>>(
                AsyncValue<QList<TransactionListItem>>::data(orders));
        });

    // Reached as a user does: the route of the menu entry.
    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/customersPage"));
    settle(600);
    auto *page = view.findChild<CustomersPage *>();
    if (!page) {
        qWarning("the customers route shows no customers page");
        return false;
    }
    // Set for the form alone and handed to Gallery::save, because the form opens over the page.
    bool onScreen = false;
    if (shot == Shot::Form) {
        page->showForm();
        onScreen = true;
    } else if (shot == Shot::Detail || shot == Shot::DetailOrders || shot == Shot::DetailNoOrders
               || shot == Shot::Cashier) {
        // This has to return the customer whose id the orders were set for, or they would not
        // appear. Counted from zero in name order that is Budi Santoso, after Ani Wijaya, although
        // he was created first.
        page->openDetail(page->customerAt(1));
        settle(300);
        // The cast gives null if the top page is of another type; the tab is then left alone and
        // the picture still saved. The visibility check skips the switch where the tab bar is
        // hidden, as with two panes, where both parts show at once.
        auto *detail = qobject_cast<CustomerDetailPage *>(PushedPage::top(page));
        if (detail && shot == Shot::DetailOrders && detail->tabBar()->isVisible())
            detail->tabBar()->setCurrentIndex(1);
    }
    settle(600);
    return Gallery::save(view, path, onScreen, size);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    AppTheme::light().apply();
    // Two sizes by seven shots give 14 pictures, named by shot and size, so both names have to be
    // unique in their lists.
    const QList<std::pair<QSize, QString>> sizes{{{390, 844}, "phone"}, {{1280, 800}, "desktop"}};
    const QList<std::pair<Shot, QString>> shots{{Shot::List, "list"},
                                                {Shot::Empty, "empty"},
                                                {Shot::Form, "form"},
                                                {Shot::Detail, "detail"},
                                                {Shot::DetailOrders, "detail_orders"},
                                                {Shot::DetailNoOrders, "detail_no_orders"},
                                                {Shot::Cashier, "detail_cashier"}};
    bool ok = true;
    for (const auto &[size, sizeName] : sizes) {
        for (const auto &[shot, name] : shots)
            ok &= shoot(shot, size,
                        folder + QStringLiteral("/customers_%1_%2.png").arg(name, sizeName));
    }
    return ok ? 0 : 1;
}
