/*
 * Drives the payment page and its checkout helpers through real widgets, a real router and a real
 * database, from the first layout to the stored order. Most tests fill the cart, open the page,
 * wait until a payment method has been selected, enter an amount and press pay; others call the
 * hold, validation and customer picker functions on a bare widget. Work runs asynchronously, so a
 * test waits for a visible result or a finished future before it checks rows and cart state. The
 * cart, the busy flag and the database belong to the fixture, so views opened one after another in
 * a test share them.
 */
#include "ui/checkout/payment_page.h"

#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/checkout/checkout_busy_provider.h"
#include "application/checkout/checkout_repository_provider.h"
#include "application/checkout/data/checkout_repository.h"
#include "ui/checkout/adjustment_sheets.h"
#include "ui/checkout/checkout_actions.h"
#include "ui/checkout/customer_picker.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/loyalty/loyalty_member_card.h"
#include "application/checkout/self_order_payment_info_provider.h"
#include "application/core/sync/sync_service_providers.h"
#include "support/fake_sync_recorder.h"
#include "support/wait.h"
#include "support/window_fit.h"
#include "ui/checkout/payment_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Adds lookups by object name, so the tests depend on the names the page gives its widgets and not
// on its private members.
class PaymentPageTest : public PaymentFixture
{
protected:
    // The method cards as shown, left to right.
    static QStringList shownMethods(PaymentPage *page)
    {
        QList<QWidget *> cards;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (w->objectName().startsWith(QStringLiteral("paymentMethod_")) && w->isVisible())
                cards << w;
        }
        // The order of findChildren is that of the object tree, which need not be the order on
        // screen, so the cards are sorted by their global x position.
        std::sort(cards.begin(), cards.end(), [](QWidget *a, QWidget *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        QStringList names;
        for (QWidget *card : cards)
            names << card->objectName().mid(int(qstrlen("paymentMethod_")));
        return names;
    }

    // Gives a null string when no bar is shown, so callers can compare without a check of their
    // own.
    static QString snackbarText(QWidget *page)
    {
        const BdSnackbar *bar = BdSnackbar::shownOn(page);
        return bar ? bar->message() : QString();
    }

    bool waitForSnackbar(QWidget *page, const QString &text)
    {
        // Waiting runs the event loop, and a finished sale can destroy the page meanwhile. The
        // QPointer then turns null and the poll yields false instead of touching a dead widget.
        const QPointer<QWidget> shown(page);
        return waitUntil([&] { return shown && snackbarText(shown) == text; });
    }

    bool waitForCompleted(AppRouterView &view)
    {
        // The completed page is searched for below the view, since the payment page that led to it
        // may already be gone.
        return waitUntil([&] { return view.findChild<OrderCompletedPage *>() != nullptr; });
    }

    static BdButton *rowButton(QWidget *page, const char *row, const char *button)
    {
        // The rows use the same button names, such as "adjustEdit", so the row is found first and
        // the button inside it second. A wrong name gives null, which the callers do not check.
        QWidget *host = page->findChild<QWidget *>(QString::fromLatin1(row));
        return host ? host->findChild<BdButton *>(QString::fromLatin1(button)) : nullptr;
    }
};

TEST_F(PaymentPageTest, ExactCashPaysTheCartAndOpensTheCompletedPageAboveTheFirst)
{
    // The total to pay is 36,354, the figure that returns in the button label, the paid field and
    // the stored order below.
    fillExampleCart();
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_NE(page, nullptr);
    // The methods are loaded from the database after the page opens, so the preselected one
    // arrives late. Entering amounts before this point would race with that load.
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    EXPECT_EQ(page->selectedMethod(), QStringLiteral("cash"));
    ASSERT_TRUE(waitUntil([&] { return !shownMethods(page).isEmpty(); }));
    // The seed's labels sort as transfer, A, cash, qris, B, so this order shows that the page
    // ranks cash and qris first, then keeps the rest in label order.
    EXPECT_EQ(shownMethods(page),
              (QStringList{QStringLiteral("cash"), QStringLiteral("qris"),
                           QStringLiteral("transfer"), QStringLiteral("A"), QStringLiteral("B")}));
    // The account is stored as "kas toko" and shown with capitals. The second text stands for
    // methods whose receipt account is NULL, here A and B.
    EXPECT_TRUE(shows(page, QStringLiteral("Akun: Kas Toko")));
    EXPECT_TRUE(shows(page, QStringLiteral("Akun belum diatur")));
    // Every card shows its whole label and account line.
    for (QWidget *card : page->findChildren<QWidget *>()) {
        if (!card->objectName().startsWith(QStringLiteral("paymentMethod_")))
            continue;
        // A text wider than the label's content area would be cut off, so the measured advance
        // must fit inside it.
        for (const QLabel *label : card->findChildren<QLabel *>())
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width())
                << label->text().toStdString();
    }
    // Nothing typed: no change row, and the button waits for an amount.
    EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("changeLabel"))->isVisible());
    // The label already names the amount due while the button is disabled, so the total does not
    // depend on what has been typed.
    EXPECT_FALSE(page->payButton()->isEnabled());
    EXPECT_EQ(page->payButton()->label(), QStringLiteral("Proses Rp36.354"));

    page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();
    EXPECT_EQ(page->paidField()->text(), QStringLiteral("36.354"));
    EXPECT_TRUE(shows(page, QStringLiteral("Kembalian")));
    // Paid 36,354 less total 36,354 leaves 0. Change is shown even when it is nothing, unlike with
    // an empty field.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("changeValue"))->text(),
              QStringLiteral("Rp0"));
    ASSERT_TRUE(page->payButton()->isEnabled());

    page->payButton()->click();
    ASSERT_TRUE(waitForCompleted(view));
    // Nothing of the payment is left under the completed page.
    const QStringList stack = container.read(routerProvider)->stack();
    // The completed page carries the order id in its route, so only the start can be compared.
    EXPECT_TRUE(stack.last().startsWith(QStringLiteral("/orderCompletedPage?id=")));
    EXPECT_FALSE(stack.contains(QString::fromLatin1(PaymentPage::route)));
    EXPECT_TRUE(cart()->state().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT payment_method, payment_amount, total FROM orders")),
              QStringList{QStringLiteral("cash 36354 36354")});
    // The money is booked to acc-kas, the receipt account of the cash method, in the same sale.
    EXPECT_EQ(rows(QStringLiteral("SELECT account, amount FROM account_statements")),
              QStringList{QStringLiteral("acc-kas 36354")});
    // The flag must be free again after a sale, or the next payment or hold would be refused.
    EXPECT_FALSE(container.read(checkoutBusyProvider)->state());
}

// On a phone the row scrolls sideways: the method tapped stays in view and marked.
TEST_F(PaymentPageTest, ATappedMethodStaysInViewAndMarked)
{
    fillExampleCart();
    AppRouterView view(container);
    PaymentPage *page = open(view, QSize(390, 844));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod() == QStringLiteral("cash"); }));
    // The card is looked up by name at each call and not kept, so a row that is rebuilt after a
    // tap cannot leave a stale pointer.
    const auto card = [page](const char *name) {
        return page->findChild<QWidget *>(QStringLiteral("paymentMethod_")
                                          + QString::fromLatin1(name));
    };
    ASSERT_TRUE(waitUntil([&] { return card("B") && card("B")->isVisible(); }));
    // Three parents up from a card: the content widget, the scroll area's viewport, then the
    // scroll area itself. Another layout level in the page would make this cast give null.
    auto *row = qobject_cast<QScrollArea *>(card("B")->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(row, nullptr);
    // Five cards do not fit the phone's width; the cashier swipes to the last and taps it.
    ASSERT_GT(row->horizontalScrollBar()->maximum(), 0);
    row->horizontalScrollBar()->setValue(row->horizontalScrollBar()->maximum());
    QTest::mouseClick(card("B"), Qt::LeftButton, {}, card("B")->rect().center());
    ASSERT_EQ(page->selectedMethod(), QStringLiteral("B"));
    // Lets work queued by the tap, such as a new layout or a scroll, run before positions are
    // read.
    QApplication::processEvents();
    QWidget *chosen = card("B");
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->property("selected").toBool());
    EXPECT_FALSE(card("cash")->property("selected").toBool());
    // The scroll area is fetched again from the current card, for the same reason as the card
    // itself.
    row = qobject_cast<QScrollArea *>(chosen->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(row, nullptr);
    // The card's rectangle is expressed in viewport coordinates, so a scroll back to the start
    // would push it past the right edge and fail the check.
    const QRect shown(chosen->mapTo(row->viewport(), QPoint()), chosen->size());
    EXPECT_TRUE(row->viewport()->rect().contains(shown))
        << shown.x() << " " << shown.right() << " in " << row->viewport()->width();
}

TEST_F(PaymentPageTest, AMethodMirroredFromTheCloudShowsWithoutAnyOtherWrite)
{
    fillExampleCart();
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_NE(page, nullptr);
    // The first list must be on screen before the insert; otherwise the new row could simply be
    // part of the initial load and prove nothing about updates.
    ASSERT_TRUE(waitUntil([&] { return shownMethods(page).contains(QStringLiteral("cash")); }));

    // The mirror's commit is the only write.
    runAsync([db = db] {
        db->connection().execute(
            QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, status) "
                           "VALUES ('ovo', 'A6 OVO', 'cashless', 'Active')"));
    }).waitForFinished();
    // Nobody touches the page or the cart after the commit, so the card can appear only if the
    // page follows changes to the table.
    EXPECT_TRUE(waitUntil([&] { return shownMethods(page).contains(QStringLiteral("ovo")); }));
}

TEST_F(PaymentPageTest, LongNamesLeaveTheAmountsAndButtonsInsideAPhoneWindow)
{
    // The longest names the cloud keeps: one in words, one typed without spaces.
    const QString words = QStringLiteral("Kopi susu gula aren ").repeated(13).left(255);
    // Text without spaces offers word wrapping no place to break, so it puts more strain on the
    // width than the 255 characters made of words.
    const QString solid(255, QLatin1Char('K'));
    CartItem first = item("kopi", "Kopi", 12500);
    first.name = words;
    cart()->addItem(first, 2);
    CartItem second = item("roti", "Roti", 7750);
    second.name = solid;
    cart()->addItem(second, 1);
    // The customer's name is as long as the product's, to put the customer row under the same
    // strain as the cart lines.
    cart()->setCustomer(std::optional(CartCustomer{QStringLiteral("c-1"), solid, {}}));
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    // The page has slid into place.
    ASSERT_TRUE(waitUntil([&] { return page->mapTo(&view, QPoint(0, 0)) == QPoint(0, 0); }));
    // 2 × 12,500 + 7,750 = 32,750, with no discount or charges in this cart.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("totalValue"))->text(),
              QStringLiteral("Rp32.750"));
    EXPECT_EQ(page->size(), view.size());
    expectInsideWindow(page);
}

// Summary, payment, then the customer's loyalty card, on a phone and in the desktop's right
// column alike.
TEST_F(PaymentPageTest, TheLoyaltyCardComesAfterThePaymentCard)
{
    // Both window sizes share one container, so the cart and the route have to be reset at the end
    // of a round. The view is local to the round and is destroyed with it.
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        cart()->addItem(item("kopi", "Kopi", 12500), 1);
        cart()->setCustomer(std::optional(
            CartCustomer{QStringLiteral("c-9"), QStringLiteral("Budi"), QStringLiteral("0812")}));
        AppRouterView view(container);
        PaymentPage *page = open(view, size);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->loyaltyCard(), nullptr);
        const QWidget *payment = page->findChild<QWidget *>(QStringLiteral("paymentCard"));
        ASSERT_NE(payment, nullptr);
        // The card exists before it is shown, so a check of its position has to wait until it is
        // visible.
        ASSERT_TRUE(waitUntil([&] { return page->loyaltyCard()->isVisible(); }));
        // Mapping the point at the card's full height gives its lower edge in page coordinates;
        // the loyalty card may start there or below.
        const int paymentBottom = payment->mapTo(page, QPoint(0, payment->height())).y();
        EXPECT_GE(page->loyaltyCard()->mapTo(page, QPoint(0, 0)).y(), paymentBottom);
        // Without this the second round would add to the first round's coffee and customer.
        cart()->clear();
        // The next view opens on the home, not on this page.
        container.read(routerProvider)->go(QStringLiteral("/homePage"));
    }
}

TEST_F(PaymentPageTest, NewTransactionReturnsToTheCashierOpenedOverTheHome)
{
    // A phone opens the cashier over the home page.
    fillExampleCart();
    // The route is built by hand here because open() would start at the cashier, with no home page
    // beneath it.
    AppRouterView view(container);
    view.resize(390, 844);
    view.show();
    AppRouter &router = *container.read(routerProvider);
    router.go(QStringLiteral("/homePage"));
    router.push(QStringLiteral("/pOSPage"));
    router.push(QString::fromLatin1(PaymentPage::route));
    auto *page = view.findChild<PaymentPage *>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();
    page->payButton()->click();
    ASSERT_TRUE(waitForCompleted(view));
    // Paying replaces what lay above the cashier and leaves the two lower entries as they were.
    EXPECT_EQ(router.stack().mid(0, 2), (QStringList{"/homePage", "/pOSPage"}));

    auto *action = qobject_cast<QAbstractButton *>(
        view.findChild<OrderCompletedPage *>()->findChild<QWidget *>(
            QStringLiteral("newTransactionAction")));
    ASSERT_NE(action, nullptr);
    action->click();
    // The whole stack is compared, so a second cashier pushed on top of the first would fail here
    // just as a return to the home page would.
    EXPECT_EQ(router.stack(), (QStringList{"/homePage", "/pOSPage"}));
}

TEST_F(PaymentPageTest, ShortAmountsAndAZeroTotalDecideTheButton)
{
    cart()->addItem(item("kopi", "Kopi", 12500), 1);
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    // 10,000 against a total of 12,500 is 2,500 short. The row then changes its title to "Kurang"
    // and shows the gap as a positive amount.
    page->paidField()->setText(QStringLiteral("10.000"));
    page->selectMethod(QStringLiteral("qris"));
    EXPECT_TRUE(shows(page, QStringLiteral("Kurang")));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("changeValue"))->text(),
              QStringLiteral("Rp2.500"));
    EXPECT_FALSE(page->payButton()->isEnabled());

    // A free cart pays with an empty field once a method is chosen.
    cart()->setDiscount(AdjustType::Percentage, 100);
    page->paidField()->setText(QString());
    page->selectMethod(QStringLiteral("cash"));
    // An empty field hides the change row even though nothing is owed.
    EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("changeLabel"))->isVisible());
    ASSERT_TRUE(page->payButton()->isEnabled());
    page->payButton()->click();
    ASSERT_TRUE(waitForCompleted(view));
    // The order is still written, with a payment and a total of 0.
    EXPECT_EQ(rows(QStringLiteral("SELECT payment_amount, total FROM orders")),
              QStringList{QStringLiteral("0 0")});
}

TEST_F(PaymentPageTest, AStockCutStopsTheFirstPressAndTheSecondPays)
{
    fillExampleCart();
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    // Another till sold nine coffees: one is left for the two in the cart.
    runAsync([db = db] {
        db->connection().execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, "
                                                "created_at) VALUES ('kopi', 'Out', -9, 1, 2)"));
    }).waitForFinished();
    // The amount is well above both totals: 36,354 before the cut and about 23,360 after it. The
    // second press therefore needs no new input.
    page->paidField()->setText(QStringLiteral("100.000"));
    page->selectMethod(QStringLiteral("cash"));

    page->payButton()->click();
    ASSERT_TRUE(waitForSnackbar(page, QStringLiteral("Keranjang diperbarui mengikuti stok "
                                                     "terbaru. Periksa total lalu proses "
                                                     "kembali.")));
    // The coffee line was added first, and it is cut from 2 to the 1 that is left. No order may
    // exist yet, because the cashier has not seen the new total.
    EXPECT_EQ(cart()->state().lines.first().qty, 1);
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM orders")).isEmpty());
    EXPECT_FALSE(page->isProcessing());

    // The cart now agrees with the stock, so the same button goes through and leaves exactly one
    // order.
    page->payButton()->click();
    ASSERT_TRUE(waitForCompleted(view));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringList{"1"});
}

TEST_F(PaymentPageTest, AMaterialShortageNamesItAndLeavesTheCartForAnotherTry)
{
    // The item is untracked, so the check of the cart against stock lets it through. The refusal
    // comes from the recipe: one croissant needs 6 flour and 5 are there.
    cart()->addItem(item("croissant", "Croissant", 15000, false), 1);
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    page->paidField()->setText(QStringLiteral("15.000"));
    page->selectMethod(QStringLiteral("cash"));
    page->payButton()->click();
    // This notice is looked up on the window, not on the page as in the stock cut test.
    ASSERT_TRUE(waitForSnackbar(
        view.window(), QStringLiteral("Bahan baku tidak cukup: Tepung (stok 5, perlu 6)")));
    // After a refusal the page must be ready for another press: not processing, button enabled,
    // cart intact and the shared busy flag released.
    EXPECT_FALSE(page->isProcessing());
    EXPECT_TRUE(page->payButton()->isEnabled());
    EXPECT_FALSE(cart()->state().isEmpty());
    EXPECT_FALSE(container.read(checkoutBusyProvider)->state());
}

// A failure of the database is no refusal: the page says the sale failed, not SQLite's words.
TEST_F(PaymentPageTest, ADatabaseFailureSaysTheSaleFailedAndKeepsTheCart)
{
    cart()->addItem(item("kopi", "Kopi", 12500), 1);
    // The trigger is in place before the page opens, so the sale gets as far as writing its order
    // and fails there.
    breakOrderWrites();
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();
    ASSERT_TRUE(page->payButton()->isEnabled());
    page->payButton()->click();
    // The trigger raises "disk I/O error"; an exact match on this text proves that those words do
    // not reach the cashier.
    ASSERT_TRUE(waitForSnackbar(view.window(), QStringLiteral("Gagal memproses pesanan")));
    EXPECT_FALSE(page->isProcessing());
    EXPECT_TRUE(page->payButton()->isEnabled());
    EXPECT_FALSE(cart()->state().isEmpty());
    // The trigger leaves reads alone, so this query shows that the failed sale left no order
    // behind.
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM orders")).isEmpty());
}

TEST_F(PaymentPageTest, AResumedSelfOrderPaidOnlineIsFinalisedWithTheSettingsMethod)
{
    // Must be set before the page reads the settings, since the provider copies the member when it
    // is built. It names the method the finished order is booked under.
    restaurant.selfOrderReceiptPaymentMethod = QStringLiteral("qris");
    using Info = std::optional<SelfOrderPaymentInfo>;
    // The override is for the key "so-1" alone and answers "Paid" at once, so the page learns of
    // the online payment without a request.
    container.overrideWith<std::shared_ptr<FutureNotifier<Info>>>(
        selfOrderPaymentInfoProvider(QStringLiteral("so-1")), [](ProviderRef &) {
            return answeredNotifier<Info>(SelfOrderPaymentInfo{QStringLiteral("Paid")});
        });
    fillExampleCart();
    // The example cart is copied and given the order id, then loaded back, so the lines and the
    // total stay at 36,354 while the cart now counts as resumed.
    CartState resumed = cart()->state();
    resumed.resumedOrderId = QStringLiteral("so-1");
    (void)cart()->loadValidated(resumed);
    // The load can finish later than the call, and the page should open on the resumed cart.
    ASSERT_TRUE(waitUntil([&] { return cart()->state().resumedOrderId.has_value(); }));

    AppRouterView view(container);
    PaymentPage *page = open(view);
    // The amount fills in without typing. Since the money has been received, the field is locked
    // and no method cards are offered.
    ASSERT_TRUE(waitUntil([&] { return page->paidField()->text() == "36.354"; }));
    EXPECT_EQ(page->selectedMethod(), QStringLiteral("qris"));
    EXPECT_FALSE(page->paidField()->isEnabled());
    EXPECT_TRUE(shownMethods(page).isEmpty());
    EXPECT_EQ(page->payButton()->label(), QStringLiteral("Finalisasi pesanan lunas"));

    page->payButton()->click();
    ASSERT_TRUE(waitForCompleted(view));
    // The stored method is the one from the settings and the amount is the full total.
    EXPECT_EQ(rows(QStringLiteral("SELECT payment_method, payment_amount FROM orders")),
              QStringList{QStringLiteral("qris 36354")});
}

TEST_F(PaymentPageTest, HoldAndPayShareOneBusyFlagSoACartIsNeverBothHeldAndSold)
{
    fillExampleCart();
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    page->paidField()->setText(QStringLiteral("50.000"));
    page->selectMethod(QStringLiteral("cash"));
    ASSERT_TRUE(page->payButton()->isEnabled());

    // A hold starts: paying is refused until it ends, and the held cart is not sold.
    QFuture<bool> held = holdCart(page, container);
    // The button goes off as soon as holdCart returns, before the hold has finished, so the flag
    // is taken at the start and leaves no gap for a press.
    EXPECT_FALSE(page->payButton()->isEnabled());
    // Calling process() directly goes past the disabled button, so the refusal has to come from
    // the function itself.
    page->process();
    EXPECT_TRUE(waitUntil([&] { return held.isFinished(); }));
    EXPECT_TRUE(held.result());
    // One row with the status "Saved" shows that the call to process() in between did not sell the
    // cart.
    EXPECT_EQ(rows(QStringLiteral("SELECT status FROM orders")), QStringList{"Saved"});
    EXPECT_TRUE(cart()->state().isEmpty());
    EXPECT_TRUE(page->findChild<BdEmptyState *>()->isVisible());

    // A sale runs: a hold asked meanwhile is refused.
    fillExampleCart();
    // The cart and the field are filled anew, because the hold emptied the cart on this same page.
    page->paidField()->setText(QStringLiteral("50.000"));
    page->selectMethod(QStringLiteral("cash"));
    // The hold is asked the moment the sale takes the till.
    std::optional<QFuture<bool>> refused;
    const auto busy = container.read(checkoutBusyProvider);
    // The signal fires when the flag is taken and again when it is released. The test on state()
    // picks the first kind, and the test on refused stops a second request. With the page as
    // context, the connection ends when the page is destroyed.
    QObject::connect(busy.get(), &ChangeNotifier::changed, page, [&] {
        if (busy->state() && !refused)
            refused = holdCart(page, container);
    });
    page->payButton()->click();
    ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
    // A refused hold gives a finished future with false; it does not wait in line for the sale to
    // end.
    ASSERT_TRUE(refused->isFinished());
    EXPECT_FALSE(refused->result());
    ASSERT_TRUE(waitForCompleted(view));
    // Sorted by status, the sale comes before the earlier hold, so the expected list does not
    // depend on the order of writing.
    EXPECT_EQ(rows(QStringLiteral("SELECT status FROM orders ORDER BY status")),
              (QStringList{QStringLiteral("Completed"), QStringLiteral("Saved")}));
}

TEST_F(PaymentPageTest, SheetsCheckTheirValuesAndTheRowsStoreAndClearThem)
{
    fillExampleCart();
    AppRouterView view(container);
    PaymentPage *page = open(view);

    rowButton(page, "adjust_discount", "adjustEdit")->click();
    auto *adjust = view.window()->findChild<AdjustSheet *>();
    ASSERT_NE(adjust, nullptr);
    adjust->setType(AdjustType::Percentage);
    // 101 is the first whole number above the allowed range; the sheet stays open and shows the
    // range.
    adjust->valueField()->setText(QStringLiteral("101"));
    adjust->apply();
    EXPECT_EQ(adjust->errorText(), QStringLiteral("Masukkan persentase 0–100"));
    // Switching the kind removes the old message, which spoke of percentages and would not fit an
    // amount.
    adjust->setType(AdjustType::Amount);
    EXPECT_TRUE(adjust->errorText().isEmpty());
    // The limit is the subtotal: 2 × 12,500 + 7,750 = 32,750, so 32,751 is one rupiah too much.
    // The cart's extra costs do not raise it.
    adjust->valueField()->setText(QStringLiteral("32.751"));
    adjust->apply();
    EXPECT_EQ(adjust->errorText(), QStringLiteral("Diskon maksimal Rp32.750"));
    adjust->setType(AdjustType::Percentage);
    // The upper bound itself is accepted and replaces the example cart's 10 %.
    adjust->valueField()->setText(QStringLiteral("100"));
    adjust->apply();
    ASSERT_TRUE(waitUntil([&] { return cart()->state().discountValue == 100; }));
    EXPECT_EQ(cart()->state().discountType, AdjustType::Percentage);

    rowButton(page, "adjust_tax", "adjustEdit")->click();
    PercentageSheet *percent = nullptr;
    // The sheet may appear after the click returns, so the pointer is set inside the poll. It has
    // another type than the discount sheet, so one that is still closing cannot be mistaken for
    // it.
    ASSERT_TRUE(waitUntil([&] {
        percent = view.window()->findChild<PercentageSheet *>();
        return percent != nullptr;
    }));
    // The sheet opens with the cart's present tax rate, not with an empty field.
    EXPECT_EQ(percent->valueField()->text(), QStringLiteral("10"));
    // Below the range, not a number, and empty: the three get the same message. An empty field
    // does not stand for 0; the row's clear button serves that purpose.
    for (const char *bad : {"-1", "abc", ""}) {
        percent->valueField()->setText(QString::fromLatin1(bad));
        percent->apply();
        EXPECT_EQ(percent->errorText(), QStringLiteral("Masukkan persentase 0–100")) << bad;
    }
    // Spaces around the number are ignored, so " 7 " is stored as 7.
    percent->valueField()->setText(QStringLiteral(" 7 "));
    percent->apply();
    EXPECT_EQ(cart()->state().taxPercentage, 7);
    // Service charge and tax are set together through one call on the cart, so a change to the tax
    // has to hand the service rate of 5 back unchanged.
    EXPECT_EQ(cart()->state().serviceChargePercentage, 5);

    // Clearing the service charge keeps the tax; clearing the discount drops its kind.
    QAbstractButton *clearService =
        page->findChild<QWidget *>(QStringLiteral("adjust_service"))
            ->findChild<QAbstractButton *>(QStringLiteral("adjustClear"));
    clearService->click();
    EXPECT_EQ(cart()->state().serviceChargePercentage, 0);
    EXPECT_EQ(cart()->state().taxPercentage, 7);
    QAbstractButton *clearDiscount =
        page->findChild<QWidget *>(QStringLiteral("adjust_discount"))
            ->findChild<QAbstractButton *>(QStringLiteral("adjustClear"));
    clearDiscount->click();
    // The kind becomes empty, which differs from a discount of 0 that would still be marked as a
    // percentage.
    EXPECT_EQ(cart()->state().discountType, std::nullopt);
}

TEST_F(PaymentPageTest, ValidationReportsCutAndRemovedLinesInOneNotice)
{
    cart()->addItem(item("kopi", "Kopi", 12500), 3);
    cart()->addItem(item("roti", "Roti", 7750), 1);
    cart()->addItem(item("habis", "Habis", 1000), 1);
    cart()->addItem(item("croissant", "Croissant", 15000, false), 1);
    // The new balances are coffee 1, bread 0 and "habis" 0, against 3, 1 and 1 in the cart. So
    // coffee is cut, while the other two have nothing left and are removed.
    runAsync([db = db] {
        db->connection().executeScript(QStringLiteral(
            "INSERT INTO stocks (item, type, qty, stock, created_at) VALUES"
            " ('kopi', 'Out', -9, 1, 2), ('roti', 'Out', -10, 0, 2), ('habis', 'In', 0, 0, 2);"));
    }).waitForFinished();
    // The function needs just a widget to show its notice on, so no page or router is involved.
    QWidget screen;
    screen.resize(390, 844);
    screen.show();
    QFuture<bool> result = validateCartForCheckout(&screen, container);
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
    // True means there is still something to sell, even though lines were changed.
    EXPECT_TRUE(result.result());
    EXPECT_EQ(snackbarText(&screen),
              QStringLiteral("Stok terbaru diterapkan: 1 item disesuaikan, 2 item dihapus."));
    // One coffee and the croissant remain. The croissant passes although its flour is short (5 of
    // 6), so this check does not look at recipes; that shortage comes up when the sale is made.
    EXPECT_EQ(cart()->state().lines.size(), 2);
}

// Every snackbar shown while it lives, in order, with its kind.
class ShownSnackbars final : public QObject
{
public:
    // A filter on the application sees events for widgets that do not exist yet, so bars created
    // later are caught without being registered.
    ShownSnackbars() { qApp->installEventFilter(this); }
    ~ShownSnackbars() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(ShownSnackbars)

    QList<std::pair<BdSnackbarKind, QString>> shown;

protected:
    // Text and kind are read at the moment a bar is shown, so a bar that is replaced straight away
    // by another is still in the list.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (const auto *bar = qobject_cast<BdSnackbar *>(watched))
                shown.append({bar->kind(), bar->message()});
        }
        // False passes the event on, so watching does not change how the bars behave.
        return false;
    }
};

// When the stock check leaves nothing, the cashier still learns what it removed, then that the
// cart has nothing left to pay.
TEST_F(PaymentPageTest, ValidationThatRemovesEveryLineSaysWhatChangedAndThatNothingIsLeft)
{
    cart()->addItem(item("habis", "Habis", 1000), 1);
    cart()->addItem(item("kosong", "Kosong", 2000), 2);
    // Both balances are 0, so the two lines are removed, not cut, including the one with a
    // quantity of 2.
    runAsync([db = db] {
        db->connection().executeScript(
            QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at) VALUES"
                           " ('habis', 'In', 0, 0, 2), ('kosong', 'Out', -3, 0, 2);"));
    }).waitForFinished();
    QWidget screen;
    screen.resize(390, 844);
    screen.show();
    // Created before the check starts, so that its first notice is recorded too.
    ShownSnackbars snackbars;
    QFuture<bool> result = validateCartForCheckout(&screen, container);
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
    // False tells the caller to stop: there is nothing left to check out.
    EXPECT_FALSE(result.result());
    EXPECT_TRUE(cart()->state().isEmpty());
    const QList<std::pair<BdSnackbarKind, QString>> expected = {
        {BdSnackbarKind::Info, QStringLiteral("Stok terbaru diterapkan: 2 item dihapus.")},
        {BdSnackbarKind::Error, QStringLiteral("Stok item di keranjang sudah habis")}};
    // The order matters: the notice of what was removed first, the refusal second. The refusal is
    // also the bar that stays on screen, as the next line checks.
    EXPECT_EQ(snackbars.shown, expected);
    EXPECT_EQ(snackbarText(&screen), QStringLiteral("Stok item di keranjang sudah habis"));

    // With notices off only the refusal shows.
    cart()->addItem(item("habis", "Habis", 1000), 1);
    // The earlier two bars are dropped, so the next comparison covers the quiet run alone.
    snackbars.shown.clear();
    // The last argument turns off the notice about changes. The refusal is still shown, since
    // otherwise the cashier would get no reason for the stop.
    QFuture<bool> quiet = validateCartForCheckout(&screen, container, false);
    ASSERT_TRUE(waitUntil([&] { return quiet.isFinished(); }));
    EXPECT_FALSE(quiet.result());
    EXPECT_EQ(snackbars.shown,
              (QList<std::pair<BdSnackbarKind, QString>>{
                  {BdSnackbarKind::Error, QStringLiteral("Stok item di keranjang sudah habis")}}));
}

TEST_F(PaymentPageTest, HoldCartNamesATakenTableAndPrintsTheTicketBeforeSayingHeld)
{
    // Builds the same one-coffee dine-in cart twice, because a successful hold empties it. The
    // order type is set to dine-in before the table is chosen.
    auto tableCart = [this](const char *id, const char *name) {
        cart()->addItem(item("kopi", "Kopi", 12500), 1);
        cart()->setOrderType(OrderType::DineIn);
        (void)cart()->setDiningTable(QString::fromLatin1(id), QString::fromLatin1(name));
    };
    QWidget screen;
    screen.resize(390, 844);
    screen.show();
    // Both values are needed for a kitchen ticket: a printer to send it to and the setting that
    // prints without asking. They are set before the first hold, since the providers copy them
    // when built.
    printer = QStringLiteral("AA:BB:CC");
    restaurant.kitchenAutoPrint = true;

    tableCart("meja-3", "Meja 3");
    QFuture<bool> first = holdCart(&screen, container);
    ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }));
    EXPECT_TRUE(first.result());
    EXPECT_EQ(snackbarText(&screen), QStringLiteral("Pesanan disimpan"));
    // One ticket has gone to the recorder by the time the hold reports success.
    EXPECT_EQ(output->printed.size(), 1);
    EXPECT_TRUE(cart()->state().isEmpty());

    // The first hold is stored and still occupies the table, so the second cart asks for one that
    // is taken.
    tableCart("meja-3", "Meja 3");
    QFuture<bool> second = holdCart(&screen, container);
    ASSERT_TRUE(waitUntil([&] { return second.isFinished(); }));
    EXPECT_FALSE(second.result());
    // The message names the table from the cart, so the cashier knows which one to change.
    EXPECT_EQ(snackbarText(&screen),
              QStringLiteral("Meja 3 sudah digunakan pesanan lain. Pilih meja berbeda."));
    // A refused hold keeps the cart for another choice of table, and the ticket count stays at 1,
    // so the kitchen gets nothing for an order that was not saved.
    EXPECT_FALSE(cart()->state().isEmpty());
    EXPECT_EQ(output->printed.size(), 1);
}

} // namespace

namespace {

// Runs the same till in Pro mode with a sync recorder that fails, to separate what is stored
// locally from what reaches the cloud.
class CheckoutProTest : public PaymentFixture
{
protected:
    void SetUp() override
    {
        PaymentFixture::SetUp();
        // The failure is set before the recorder is handed to the container, so no call can
        // succeed first.
        recorder->failWith(std::make_exception_ptr(std::runtime_error("server mati")));
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
        container.overrideWithValue<std::shared_ptr<SyncService>>(loyaltyRecoverySyncProvider,
                                                                  nullptr);
        // The mode is switched after the overrides, so code that runs for Pro finds the failing
        // recorder and no loyalty recovery service.
        setMode(AppMode::Pro);
    }

    std::shared_ptr<FakeSyncRecorder> recorder =
        std::make_shared<FakeSyncRecorder>(QStringLiteral("cabang-1"));
};

TEST_F(CheckoutProTest, ASyncFailureAfterTheWriteStillCountsAsSoldOrHeld)
{
    cart()->addItem(PaymentFixture::item("kopi", "Kopi", 12500), 1);
    QWidget screen;
    screen.resize(390, 844);
    screen.show();
    QFuture<bool> held = holdCart(&screen, container);
    ASSERT_TRUE(waitUntil([&] { return held.isFinished(); }));
    // The local write decides the result. Reporting a failure here would invite the cashier to
    // enter the same order again, and the cart is emptied for the same reason.
    EXPECT_TRUE(held.result());
    EXPECT_TRUE(cart()->state().isEmpty());
    const BdSnackbar *bar = BdSnackbar::shownOn(&screen);
    ASSERT_NE(bar, nullptr);
    // The message goes on after this part, so just its beginning is compared.
    EXPECT_TRUE(bar->message().startsWith(
        QStringLiteral("Pesanan tersimpan, tetapi sinkronisasi ke cloud tertunda")))
        << bar->message().toStdString();

    cart()->addItem(PaymentFixture::item("kopi", "Kopi", 12500), 1);
    AppRouterView view(container);
    PaymentPage *page = open(view);
    ASSERT_TRUE(waitUntil([&] { return page->selectedMethod().has_value(); }));
    page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();
    page->payButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.findChild<OrderCompletedPage *>() != nullptr; }));
    EXPECT_TRUE(cart()->state().isEmpty());
    // The sale has moved on to the completed page, so the warning is looked up on the view and not
    // on the payment page that started it.
    const BdSnackbar *sold = BdSnackbar::shownOn(&view);
    ASSERT_NE(sold, nullptr);
    EXPECT_TRUE(sold->message().startsWith(
        QStringLiteral("Penjualan tersimpan, tetapi sinkronisasi ke cloud tertunda")))
        << sold->message().toStdString();
}

TEST_F(PaymentPageTest, ThePickerClearsTheCustomerOrTakesANewOneAtOnce)
{
    // A customer is set first, so that choosing the walk-in button has something to clear.
    cart()->setCustomer(std::optional(
        CartCustomer{QStringLiteral("c-9"), QStringLiteral("Budi"), QStringLiteral("0812")}));
    QWidget screen;
    screen.resize(390, 844);
    screen.show();

    showCustomerPicker(&screen, container);
    auto *picker = screen.window()->findChild<CustomerPickerContent *>();
    ASSERT_NE(picker, nullptr);
    picker->findChild<BdButton *>(QStringLiteral("walkInButton"))->click();
    // The cart changes within the click itself, with no wait needed.
    EXPECT_EQ(cart()->state().customer, std::nullopt);

    showCustomerPicker(&screen, container);
    picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The first picker may still be a child of the window while it closes, so the one that is
        // visible is taken.
        for (auto *candidate : screen.window()->findChildren<CustomerPickerContent *>()) {
            if (candidate->isVisible())
                picker = candidate;
        }
        return picker != nullptr;
    }));
    picker->add();
    AddCustomerForm *form = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        form = screen.window()->findChild<AddCustomerForm *>();
        return form != nullptr;
    }));
    // Saving with no name is refused at once and shows its reason; the form stays usable for the
    // next attempt.
    form->save();
    EXPECT_EQ(BdSnackbar::shownOn(&screen)->message(),
              QStringLiteral("Nama pelanggan wajib diisi"));
    // The name is stored without its outer spaces, and a phone number made up of spaces counts as
    // none.
    form->nameField()->setText(QStringLiteral("  Rina "));
    form->phoneField()->setText(QStringLiteral("   "));
    form->save();
    // Saving writes to the database first, so the customer reaches the cart a little later. The
    // picker needs no further selection.
    ASSERT_TRUE(waitUntil([&] { return cart()->state().customer.has_value(); }));
    EXPECT_EQ(cart()->state().customer->name, QStringLiteral("Rina"));
    EXPECT_EQ(cart()->state().customer->phone, std::nullopt);
    // "phone IS NULL" gives 1, which tells a missing number from an empty text. The single row
    // also shows that the refused save wrote nothing.
    EXPECT_EQ(rows(QStringLiteral("SELECT name, phone IS NULL FROM customers")),
              QStringList{QStringLiteral("Rina 1")});
}

} // namespace
