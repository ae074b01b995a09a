/*
 * Drives a customer's detail page with the store, roles and recorded writes of a shared fixture. A
 * test adds a customer, opens the page over a window, acts on its fields, buttons or order list,
 * and then checks what the page shows, what was stored and how the page closed. The orders come
 * from a fixture field that a provider reads when it is built, so the field is set before the page
 * opens or followed by a move of the order signal. Saves and deletions end later, so the tests
 * wait for their effects.
 */
#include "ui/customers/customer_detail_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/transactions/transaction_providers.h"
#include "ui/customers/customers_test_support.h"
#include "support/wait.h"

#include <QDateTime>
#include <QTabBar>

#include <algorithm>

#include <optional>

namespace {

using Orders = QList<TransactionListItem>;
using OrdersNotifier = std::shared_ptr<FutureNotifier<Orders>>;

// The page uses its tablet layout at the desktop size and not at the phone size.
const QSize phone{390, 844};
const QSize desktop{1280, 800};

// The number itself is not used: the overridden order provider watches this notifier, so a changed
// value makes that provider build again.
const NotifierProvider<ValueNotifier<int>>
    testOrderSignalProvider(QStringLiteral("testOrderSignalProvider"),
                            [](ProviderRef &) { return std::make_shared<ValueNotifier<int>>(0); });

// `at` is in seconds since the epoch and may be missing, which gives an order without a date.
TransactionListItem order(const QString &id, qint64 total, std::optional<qint64> at,
                          const QString &status = QStringLiteral("Completed"))
{
    TransactionListItem item;
    item.id = id;
    item.number = QStringLiteral("TRX/") + id;
    item.total = total;
    item.createdAt = at;
    item.status = status;
    return item;
}

class CustomerDetailPageTest : public CustomersFixture
{
protected:
    // The customer's orders come from `orders` until the test moves the order signal.
    void serveOrders(const QString &customerId)
    {
        // The override applies to this one customer's orders. The watched value is discarded, as
        // only the dependency matters. The lambda captures the fixture and not the list, so a
        // rebuild picks up what `orders` holds at that moment.
        container.overrideWith<OrdersNotifier>(
            customerTransactionsProvider(customerId), [this](ProviderRef &ref) {
                (void)ref.watch(testOrderSignalProvider);
                return std::make_shared<FutureNotifier<Orders>>(orders);
            });
    }

    // The page pushed over a window of its own; `closedWith` records how it closed.
    CustomerDetailPage *open(const Customer &customer, QSize size = desktop)
    {
        // The override has to be in place before the page is built, so that its first read already
        // gets the fixture's orders.
        serveOrders(customer.id);
        window = std::make_unique<QWidget>();
        window->resize(size);
        window->show();
        auto *page = new CustomerDetailPage(container, customer);
        // `closedWith` stays empty while the page is open, which lets a test tell a page that has
        // not closed from one that closed with false.
        PushedPage::push(window.get(), page, [this](bool result) { closedWith = result; });
        QTest::qWait(20);
        return page;
    }

    // An empty result means the customer has no phone. The customer itself must be in the store,
    // since the lookup is dereferenced.
    std::optional<QString> storedPhone(const QString &id) { return storedById(id)->phone; }

    // Starts as a loaded empty list and not as a pending one, so a test that sets nothing gets a
    // customer without orders.
    AsyncValue<Orders> orders = AsyncValue<Orders>::data({});
    std::unique_ptr<QWidget> window;
    std::optional<bool> closedWith;
};

TEST_F(CustomerDetailPageTest, WithoutOrdersTheFiguresAreZeroOnBothLayouts)
{
    const Customer budi = add(QStringLiteral("Budi"));
    for (const QSize size : {phone, desktop}) {
        SCOPED_TRACE(size.width());
        CustomerDetailPage *page = open(budi, size);
        EXPECT_EQ(page->isTabletLayout(), size == desktop);
        // The figures are the number of orders, their total and the date of the latest one, with a
        // dash when there is no date.
        EXPECT_EQ(page->shownStats(),
                  (QStringList{"0", Money::format(qint64(0)), QStringLiteral("—")}));
        EXPECT_EQ(page->ordersMessage(), QStringLiteral("Belum ada transaksi"));
        EXPECT_EQ(page->historyMessage(), QStringLiteral("Belum ada transaksi"));
        // Destroys this pass's window, so the next size starts with a new one.
        window.reset();
    }
}

TEST_F(CustomerDetailPageTest, OrdersShowWithTheirFiguresAndOpenTheirDetail)
{
    const Customer budi = add(QStringLiteral("Budi"));
    const qint64 at = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toSecsSinceEpoch();
    // 25000 + 10000 + 5000 gives the 40000 expected below, so the void order counts in the total
    // and in the number of orders. The date is that of o-1: o-3 is 86400 seconds, one day, older
    // and o-2 has none.
    orders = AsyncValue<Orders>::data({order("o-1", 25000, at), order("o-2", 10000, std::nullopt),
                                       order("o-3", 5000, at - 86400, "Void")});
    for (const QSize size : {phone, desktop}) {
        SCOPED_TRACE(size.width());
        CustomerDetailPage *page = open(budi, size);
        EXPECT_EQ(page->shownStats(),
                  (QStringList{"3", Money::format(qint64(40000)), DateX::date(at)}));
        EXPECT_EQ(page->orderCount(), 3);
        // On the phone layout the order list sits behind the second tab; on the desktop layout it
        // shows without switching.
        if (size == phone)
            page->tabBar()->setCurrentIndex(1);
        BdInfiniteList *list = page->ordersList();
        ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
        // Row 1 is the second order, o-2. visualRect answers in viewport coordinates, so the click
        // goes to the viewport and not to the list.
        const QRect second = list->visualRect(list->viewIndexOfRow(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_EQ(openedOrders.last(), QStringLiteral("o-2"));
        window.reset();
    }
}

TEST_F(CustomerDetailPageTest, OrderFailuresShowInPlaceOfFiguresOrdersAndHistory)
{
    const Customer budi = add(QStringLiteral("Budi"));
    orders = AsyncValue<Orders>::failure(
        std::make_exception_ptr(AppException(QStringLiteral("Pilih outlet yang ditugaskan."))));
    CustomerDetailPage *page = open(budi, phone);
    // A failed read leaves the figures empty instead of zero, so it cannot be mistaken for a
    // customer without orders.
    EXPECT_TRUE(page->shownStats().isEmpty());
    EXPECT_EQ(page->statsMessage(),
              QStringLiteral("Gagal memuat statistik: Pilih outlet yang ditugaskan."));
    EXPECT_EQ(page->ordersMessage(), QStringLiteral("Gagal memuat: Pilih outlet yang ditugaskan."));
    EXPECT_EQ(page->historyMessage(),
              QStringLiteral("Gagal memuat riwayat: Pilih outlet yang ditugaskan."));
}

TEST_F(CustomerDetailPageTest, TheOrderListReadsAgainWhenTheOrderSignalMoves)
{
    const Customer budi = add(QStringLiteral("Budi"));
    CustomerDetailPage *page = open(budi, desktop);
    EXPECT_EQ(page->orderCount(), 0);
    // Changing the field alone has no effect on the open page. Moving the signal from 0 to 1
    // rebuilds the provider, which then reads the new list.
    orders = AsyncValue<Orders>::data({order("o-1", 25000, std::nullopt)});
    container.read(testOrderSignalProvider)->set(1);
    EXPECT_TRUE(waitUntil([&] { return page->orderCount() == 1; }));
    EXPECT_EQ(page->shownStats().first(), QStringLiteral("1"));
}

TEST_F(CustomerDetailPageTest, ACashierSeesTheDataReadOnly)
{
    const Customer budi = add(QStringLiteral("Budi"), QStringLiteral("0812 3456 789"));
    signIn(kShellRoles.kasir);
    CustomerDetailPage *page = open(budi, desktop);
    EXPECT_TRUE(page->nameField()->isReadOnly());
    EXPECT_TRUE(page->phoneField()->isReadOnly());
    // The read-only page has no save or delete control at all, so these are null and not just
    // disabled; other code must check before using them.
    EXPECT_EQ(page->saveButton(), nullptr);
    EXPECT_EQ(page->deleteAction(), nullptr);
    // An entry pairs the customer's id with a flag, which is false for the cashier here and true
    // for the owner in the saving test. The card is on the page even when the flag is false.
    ASSERT_EQ(loyaltyCards.size(), 1);
    EXPECT_EQ(loyaltyCards.first(), std::make_pair(budi.id, false));
    EXPECT_NE(page->loyaltyCard(), nullptr);
}

TEST_F(CustomerDetailPageTest, SavingChecksOnlyTheNameAndRenamesThePage)
{
    writeAs(StaffRole::Owner);
    const Customer budi = add(QStringLiteral("Budi"), QStringLiteral("0812 3456 789"));
    CustomerDetailPage *page = open(budi, desktop);
    EXPECT_EQ(loyaltyCards.first(), std::make_pair(budi.id, true));

    // A name made of blanks counts as empty, and the refused save leaves the stored name as it
    // was.
    page->nameField()->setText(QStringLiteral("   "));
    page->save();
    EXPECT_EQ(snackbar(page), QStringLiteral("Nama wajib diisi"));
    EXPECT_EQ(storedById(budi.id)->name, QStringLiteral("Budi"));
    // The baseline is taken after the refused save; each of the two accepted saves below must add
    // exactly one write.
    const int queued = recorder->writes().size();

    // A phone the add form would refuse is taken here.
    page->nameField()->setText(QStringLiteral("  Budi Santoso "));
    page->phoneField()->setText(QStringLiteral("12ab"));
    page->saveButton()->click();
    // Loading has already begun when click() returns, so the wait that follows cannot pass before
    // the save has started.
    EXPECT_TRUE(page->saveButton()->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !page->saveButton()->isLoading(); }));
    EXPECT_EQ(snackbar(page), QStringLiteral("Perubahan disimpan"));
    // The blanks around the name are trimmed, and the new name reaches both the page's title and
    // the top bar while the page stays open.
    EXPECT_EQ(page->titleText(), QStringLiteral("Budi Santoso"));
    EXPECT_EQ(page->topBar()->title(), QStringLiteral("Budi Santoso"));
    EXPECT_EQ(storedPhone(budi.id), QStringLiteral("12ab"));
    EXPECT_EQ(recorder->writes().size(), queued + 1);

    // A cleared phone is stored and queued as none.
    page->phoneField()->setText(QStringLiteral("  "));
    page->save();
    // The first wait is for the queued write, the second for the end of the save, so the delete
    // question below does not open in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return recorder->writes().size() == queued + 2; }));
    EXPECT_TRUE(waitUntil([&] { return !page->saveButton()->isLoading(); }));
    EXPECT_EQ(storedPhone(budi.id), std::nullopt);
    EXPECT_TRUE(recorder->writes().last().payload.at("phone").is_null());

    // The delete question names the customer as saved.
    page->deleteCustomer();
    BdConfirmDialog *dialog = confirmOn(page);
    ASSERT_NE(dialog, nullptr);
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->text() == QStringLiteral("\"Budi Santoso\" akan dihapus.");
    }));
    // Cancelling must leave the page open, so no closing result may have been recorded.
    dialog->cancelButton()->click();
    EXPECT_FALSE(closedWith.has_value());
}

TEST_F(CustomerDetailPageTest, ARemovalClosesThePageWithTrue)
{
    const Customer budi = add(QStringLiteral("Budi"));
    CustomerDetailPage *page = open(budi, phone);
    QTest::mouseClick(page->deleteAction(), Qt::LeftButton);
    BdConfirmDialog *dialog = confirmOn(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Hapus pelanggan?"));
    dialog->confirmButton()->click();
    // The push callback sets this when the page closes; true tells the opener that the customer
    // was removed.
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_TRUE(*closedWith);
    EXPECT_TRUE(stored().isEmpty());
    // The message is looked up on the window, because the page that asked for the deletion has
    // closed by now.
    EXPECT_EQ(snackbar(window.get()), QStringLiteral("Pelanggan dihapus"));
}

TEST_F(CustomerDetailPageTest, FailedWritesAreReportedAndThePageStays)
{
    // Covers two kinds of failure: a refusal, whose own text is shown for both actions, and a
    // failing write queue, where each action shows a general message of its own.
    struct Case
    {
        const char *name;
        StaffRole writer;
        bool outboxFails;
        QString saveMessage;
        QString deleteMessage;
    };
    const QList<Case> cases{
        {"refused", StaffRole::Kasir, false, QStringLiteral("Akses hanya lihat."),
         QStringLiteral("Akses hanya lihat.")},
        {"other failure", StaffRole::Owner, true, QStringLiteral("Gagal menyimpan perubahan"),
         QStringLiteral("Gagal menghapus pelanggan")},
    };
    const Customer budi = add(QStringLiteral("Budi"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This sets the role that writes, not what the page offers: the save button is still there
        // in the refused case, and the refusal comes from the write itself.
        writeAs(c.writer);
        // An empty exception pointer stands for no failure, so the refused case fails through its
        // role alone.
        recorder->failWith(c.outboxFails
                               ? std::make_exception_ptr(std::runtime_error("antrian penuh"))
                               : std::exception_ptr());
        CustomerDetailPage *page = open(budi, desktop);
        page->nameField()->setText(QStringLiteral("Budi S"));
        page->save();
        ASSERT_TRUE(waitUntil([&] { return !page->saveButton()->isLoading(); }));
        EXPECT_EQ(snackbar(page), c.saveMessage);
        // The title keeps the old name, as nothing was saved, although the field holds the new
        // one.
        EXPECT_EQ(page->titleText(), QStringLiteral("Budi"));

        page->deleteCustomer();
        BdConfirmDialog *dialog = confirmOn(page);
        ASSERT_NE(dialog, nullptr);
        dialog->confirmButton()->click();
        EXPECT_TRUE(waitUntil([&] { return snackbar(page) == c.deleteMessage; }));
        EXPECT_FALSE(closedWith.has_value());
        // The page must still be on top of the window, so the user can try again after either
        // failure.
        EXPECT_EQ(PushedPage::top(window.get()), page);
        window.reset();
    }
}

TEST_F(CustomerDetailPageTest, ASaveEndingAfterThePageClosedStillRefreshesTheLists)
{
    const Customer budi = add(QStringLiteral("Budi"));
    CustomerDetailPage *page = open(budi, desktop);
    QObject watcher;
    int rebuilt = 0;
    // The listener is bound to `watcher` and not to the page, so it goes on counting after the
    // page is destroyed.
    container.listen<std::shared_ptr<FutureNotifier<QList<Customer>>>>(
        customersListProvider, &watcher, [&](const auto &) { ++rebuilt; });
    page->nameField()->setText(QStringLiteral("Budi S"));
    page->save();
    // Destroys the window right after save() returns, without waiting for the save. What follows
    // must therefore not depend on the page: the name is still stored and the customer list is
    // still told to refresh.
    window.reset();
    EXPECT_TRUE(waitUntil([&] { return storedById(budi.id)->name == QStringLiteral("Budi S"); }));
    // One refresh is enough; the test does not fix how many there are.
    EXPECT_TRUE(waitUntil([&] { return rebuilt > 0; }));
}

} // namespace
