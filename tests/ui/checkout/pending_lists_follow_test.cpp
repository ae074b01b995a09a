// Every place that shows the held orders follows the orders table: a hold, a recall and a sale
// of a recalled order show everywhere at once, with nothing refreshed by hand.

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_rail.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/checkout/checkout_actions.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/transactions/saved_orders_page.h"
#include "ui/transactions/saved_orders_sheet.h"
#include "ui/common/hub_widgets.h"
#include "application/operations/operations_counter_sources.h"
#include "ui/operations/operations_page.h"
#include "support/wait.h"
#include "ui/checkout/payment_fixture.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <any>
#include <memory>

namespace {

// Each test builds the real screens on the fixture's one container, changes the orders table by a
// hold or a payment, and then compares a single list of strings for all the places. Sharing the
// container is what lets one change reach the shell, the two loose actions and the hub without any
// of them knowing the others.
class PendingListsTest : public PaymentFixture
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because the override below has to replace what it left in the
        // container; in the other order the fixed count would win.
        PaymentFixture::SetUp();
        // The shell fixture stands a fixed count in for the held orders; put the real one back.
        container.overrideWith<std::shared_ptr<CountSource>>(
            heldOrderCountSourceProvider, [](ProviderRef &ref) {
                // The provider's own build function is called directly: asking the container for
                // the same provider would lead back into this override. The cast must name the
                // stored type exactly, or std::any_cast throws.
                return std::any_cast<std::shared_ptr<CountSource>>(
                    heldOrderCountSourceProvider.build(ref));
            });
    }

    // The pending-orders page with the rail, the cashier's two pending actions and the hub.
    void openScreens()
    {
        shell = std::make_unique<AppRouterView>(container);
        shell->resize(1280, 800);
        shell->show();
        router().go(QString::fromLatin1(SavedOrdersPage::route));

        // A layout built on a widget installs itself there and reparents what is added to it, so
        // the till owns both actions and the raw pointers to them own nothing.
        auto *bar = new QVBoxLayout(&till);
        pendingAction = createSavedOrdersAction(container);
        phonePending = createMobileSavedOrdersAction(container);
        bar->addWidget(pendingAction);
        bar->addWidget(phonePending);
        till.resize(390, 300);
        till.show();

        hubWindow.resize(390, 844);
        auto *hubLayout = new QVBoxLayout(&hubWindow);
        hub = new OperationsPage(container);
        hubLayout->addWidget(hub);
        hubWindow.show();
    }

    AppRouter &router() { return *container.read(routerProvider); }

    // Gives null until the router view has built the page and again after it is left, so tests
    // wait for it before using it.
    SavedOrdersPage *pendingPage() { return shell->findChild<SavedOrdersPage *>(); }

    int hubCount()
    {
        // The entry is found by its title. A hub without it gives -1, which no expected count
        // equals, so a missing entry fails the comparison instead of passing as zero.
        for (HubEntry *entry : hub->entries()) {
            if (entry->title() == QStringLiteral("Order Pending"))
                return entry->iconBox()->badge();
        }
        return -1;
    }

    // What each place shows that counts or lists the held orders; the page only while shown.
    QStringList shown()
    {
        // The entries must be added in the same order as in everywhere(), because the two lists
        // are compared as wholes.
        QStringList out;
        out << QStringLiteral("badge %1").arg(pendingAction->showsBadge() ? "on" : "off");
        out << QStringLiteral("action %1").arg(pendingAction->isEnabled() ? "on" : "off");
        // The phone action is held as a plain widget, so its inner button is searched for; the
        // count can be read from that button's tooltip.
        const auto *button = phonePending->findChild<QAbstractButton *>();
        out << (button ? button->toolTip() : QStringLiteral("<no button>"));
        const auto *rail = shell->findChild<AppRail *>();
        out << QStringLiteral("rail %1").arg(
            rail ? rail->badgeOf(QString::fromLatin1(OperationsPage::route)) : -1);
        out << QStringLiteral("hub %1").arg(hubCount());
        // Comes last and is left out without a page, so the list has six entries or five. A page
        // that stayed behind after leaving would show up as one entry too many.
        if (SavedOrdersPage *page = pendingPage())
            out << QStringLiteral("page %1").arg(page->rows().size());
        return out;
    }

    // Builds the list that shown() should give: everywhere(1, false) is "badge on", "action on",
    // "Pesanan pending (1)", "rail 1", "hub 1". The rail is expected to carry the held orders
    // alone, so no other count may add to its badge in these tests.
    static QStringList everywhere(int count, bool withPage)
    {
        QStringList out{count > 0 ? QStringLiteral("badge on") : QStringLiteral("badge off"),
                        count > 0 ? QStringLiteral("action on") : QStringLiteral("action off"),
                        count > 0 ? QStringLiteral("Pesanan pending (%1)").arg(count)
                                  : QStringLiteral("Pesanan pending"),
                        QStringLiteral("rail %1").arg(count), QStringLiteral("hub %1").arg(count)};
        if (withPage)
            out << QStringLiteral("page %1").arg(count);
        return out;
    }

    // Polls until all places agree in the same moment, then reads them once more for the EXPECT,
    // so that a failure prints both lists in full. The result of the wait is returned so that a
    // caller can stop the test on it.
    bool showsEverywhere(int count, bool withPage = true)
    {
        const QStringList expected = everywhere(count, withPage);
        const bool same = waitUntil([&] { return shown() == expected; });
        EXPECT_EQ(shown().join(QStringLiteral(", ")).toStdString(),
                  expected.join(QStringLiteral(", ")).toStdString());
        return same;
    }

    // Gives an empty string unless there is exactly one order, so a second row is noticed as a
    // wrong id.
    QString heldId()
    {
        const QStringList ids = rows(QStringLiteral("SELECT id FROM orders"));
        return ids.size() == 1 ? ids.first() : QString();
    }

    // These members are destroyed before those of the base fixture, so the screens go while the
    // container they were built on still exists.
    std::unique_ptr<AppRouterView> shell;
    QWidget till;
    QWidget hubWindow;
    BdTopBarAction *pendingAction = nullptr;
    QWidget *phonePending = nullptr;
    OperationsPage *hub = nullptr;
};

TEST_F(PendingListsTest, AHeldCartShowsAtOnceInEveryPendingListAndCount)
{
    openScreens();
    ASSERT_TRUE(waitUntil([&] { return pendingPage() != nullptr; }));
    // The zero is checked first, so that the later 1 can come only from the hold.
    ASSERT_TRUE(showsEverywhere(0));

    cart()->addItem(item("kopi", "Kopi", 12500), 2);
    QFuture<bool> held = holdCart(&till, container);
    // QFuture::result() blocks the calling thread until there is a result, so the test waits for
    // the end before asking for it.
    ASSERT_TRUE(waitUntil([&] { return held.isFinished(); }));
    ASSERT_TRUE(held.result());

    // Two pieces of one item make one held order: the places count orders, not lines or
    // quantities.
    EXPECT_TRUE(showsEverywhere(1));
    EXPECT_TRUE(shows(pendingPage(), QStringLiteral("1 order tersimpan")));
}

TEST_F(PendingListsTest, APaidRecalledOrderLeavesEveryPendingListAtOnce)
{
    // Held at another till: two "Kopi".
    runAsync([db = db] {
        // The amounts agree with the line: 2 × 12500 = 25000 for the item, the subtotal and the
        // total. The row goes straight into the tables, so the cart stays empty for the recall.
        db->connection().executeScript(QStringLiteral(
            "INSERT INTO orders (id, number, subtotal, total, status, created_at, order_type)"
            " VALUES ('held-1', 'SO-250115001', 25000, 25000, 'Saved', 1736910000, 'Takeaway');"
            "INSERT INTO order_items (id, orders, product, item, qty, price, subtotal, is_deleted)"
            " VALUES ('held-1-a', 'held-1', 'p-kopi', 'kopi', 2, 12500, 25000, 0);"));
    }).waitForFinished();
    openScreens();
    ASSERT_TRUE(waitUntil([&] { return pendingPage() != nullptr; }));
    ASSERT_TRUE(showsEverywhere(1));
    const QString orderId = heldId();
    ASSERT_EQ(orderId, QStringLiteral("held-1"));

    // Continued from the pending-orders page: the cart is empty, so nothing is asked.
    SavedOrdersPage *page = pendingPage();
    // No row is chosen here; the test relies on the page putting its one order into the detail by
    // itself. Clicking a disabled button does nothing, hence the wait for it to be enabled.
    BdButton *resume = page->detail()->actions()->continueButton();
    ASSERT_TRUE(waitUntil([&] { return resume->isEnabled(); }));
    resume->click();
    ASSERT_TRUE(waitUntil([&] { return router().location() == QStringLiteral("/pOSPage"); }));
    // The cart has to carry the order's id, since the payment below must complete this row and not
    // add another.
    ASSERT_EQ(cart()->state().resumedOrderId, orderId);
    // Recalled, not yet paid: still pending.
    EXPECT_TRUE(showsEverywhere(1, false));

    router().push(QString::fromLatin1(PaymentPage::route));
    PaymentPage *payment = nullptr;
    // The page is looked up on each poll because it appears only after the push, and the payment
    // needs a selected method. The pointer found last is used below.
    ASSERT_TRUE(waitUntil([&] {
        payment = shell->findChild<PaymentPage *>();
        return payment && payment->selectedMethod().has_value();
    }));
    payment->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();
    // Asserted before the click, since a click on a disabled button would be lost and show up only
    // as a timeout further down.
    ASSERT_TRUE(payment->payButton()->isEnabled());
    payment->payButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shell->findChild<OrderCompletedPage *>() != nullptr; }));

    // The same order was completed, once, and no list offers it again.
    EXPECT_EQ(rows(QStringLiteral("SELECT id, status FROM orders")),
              QStringList{orderId + QStringLiteral(" Completed")});
    EXPECT_TRUE(showsEverywhere(0, false));
    // The pending page was left at the recall, so it is opened again to check that a freshly
    // opened list is empty too.
    router().go(QString::fromLatin1(SavedOrdersPage::route));
    ASSERT_TRUE(waitUntil([&] { return pendingPage() != nullptr; }));
    EXPECT_TRUE(shows(pendingPage(), QStringLiteral("Tidak ada order pending")));
    EXPECT_TRUE(showsEverywhere(0));
}

} // namespace
