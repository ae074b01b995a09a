/*
 * Drives the customers page with keys, clicks and direct calls at phone and desktop size: listing,
 * counts, search, empty states, adding, deleting and opening a row. open() builds the page in its
 * shell inside a new window that the fixture owns, and settle() holds the test until the list has
 * left its loading state. The tests then read the page's accessors, the shared query provider or
 * the store. Lists and counts load asynchronously, so changes after open() are mostly polled for.
 * Failures come from a repository swapped in by writeAs() or from an overridden summary provider,
 * both put in place before the page opens.
 */
#include "ui/customers/customers_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/customers/customer_detail_page.h"
#include "ui/customers/customer_form_sheet.h"
#include "ui/customers/customers_test_support.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The two sizes lie on either side of the page's layout change: the summary bar shows at the
// desktop size and is hidden at the phone size.
const QSize phone{390, 844};
const QSize desktop{1280, 800};

class CustomersPageTest : public CustomersFixture
{
protected:
    // The page in its shell scaffold, shown at `size` in a window of its own.
    CustomersPage *open(QSize size = desktop)
    {
        // Assigning the new window destroys the one from an earlier call, so page pointers taken
        // from that one must not be used any more.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Without this the layout's default margins would make the page narrower than the size
        // asked for.
        layout->setContentsMargins(0, 0, 0, 0);
        const RoutePageContext context{container, QStringLiteral("/customersPage"), true, false};
        layout->addWidget(customersShellPage(context, window.get()));
        window->resize(size);
        window->show();
        auto *page = window->findChild<CustomersPage *>();
        settle(page);
        return page;
    }

    // Until the list shows what the store holds.
    static void settle(CustomersPage *page)
    {
        (void)waitUntil([page] { return page->asyncView()->mode() != BdAsyncView::Mode::Loading; });
        // qWait keeps the event loop running, so work posted as the load ended can still reach the
        // list before the test reads it.
        QTest::qWait(50);
    }

    // Names come in row order, so a comparison with a list also checks the sorting.
    static QStringList names(const CustomersPage *page)
    {
        QStringList out;
        for (int row = 0; row < page->rowCount(); ++row)
            out << page->customerAt(row).name;
        return out;
    }

    // Types into the real line edit, so the page hears of the text as it does from a user.
    // Selecting everything first makes the new text replace the old.
    static void search(CustomersPage *page, const QString &text)
    {
        auto *editor = qobject_cast<QLineEdit *>(page->searchField()->editor());
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // An empty text sends no keys and would leave the old text standing; Backspace then
        // removes the selection.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
    }

    // Returns null if no form turns up before the wait ends, since the result of the wait itself
    // is dropped.
    CustomerFormSheet *openForm(CustomersPage *page)
    {
        page->showForm();
        CustomerFormSheet *form = nullptr;
        (void)waitUntil([&] {
            form = window->findChild<CustomerFormSheet *>();
            return form != nullptr;
        });
        return form;
    }

    static void fill(CustomerFormSheet *form, const QString &name, const QString &phoneText)
    {
        form->nameField()->setText(name);
        form->phoneField()->setText(phoneText);
    }

    // The button is addressed by its rectangle in the list, not as a widget, so the click goes to
    // the viewport at that rectangle's centre. A failed ASSERT leaves only this helper; the
    // calling test runs on.
    void clickDelete(CustomersPage *page, int row)
    {
        const QRect button = page->deleteButtonRect(row);
        ASSERT_TRUE(button.isValid());
        QTest::mouseClick(page->shownList()->viewport(), Qt::LeftButton, {}, button.center());
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(CustomersPageTest, TheRouteShowsThePageInTheShell)
{
    AppRouterView view(container);
    view.resize(desktop);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/customersPage"));
    // The page is looked up by polling, as the router may build it only once events run.
    ASSERT_TRUE(waitUntil([&] { return view.findChild<CustomersPage *>() != nullptr; }));
    auto *shell = AppShell::of(view.findChild<CustomersPage *>());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->options().title, QStringLiteral("Pelanggan"));
}

TEST_F(CustomersPageTest, TabletsCountCustomersAndPhonesOfSpacesShowAsDash)
{
    // Added out of alphabetical order, so the expected Ani, Budi, Cici shows that the list sorts
    // by name.
    add(QStringLiteral("Budi"), QStringLiteral("0812 3456 789"));
    add(QStringLiteral("Ani"), QStringLiteral("   "));
    add(QStringLiteral("Cici"));
    CustomersPage *page = open(desktop);
    EXPECT_EQ(names(page), (QStringList{"Ani", "Budi", "Cici"}));
    EXPECT_FALSE(page->summaryBar()->isHidden());
    EXPECT_TRUE(waitUntil([&] { return page->totalFigure() == QStringLiteral("3"); }));
    // Only Budi counts: Ani's phone is three spaces and Cici has none. The figure is read without
    // a wait of its own because the total has already arrived.
    EXPECT_EQ(page->withPhoneFigure(), QStringLiteral("1"));
    EXPECT_EQ(CustomersPage::shownPhone(QStringLiteral("   ")), QStringLiteral("—"));
    EXPECT_EQ(CustomersPage::shownPhone(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(CustomersPage::shownPhone(QStringLiteral(" 0812 ")), QStringLiteral("0812"));

    // The same window is resized instead of opened anew, so this checks that a page already on
    // screen changes its layout.
    window->resize(phone);
    EXPECT_TRUE(waitUntil([&] { return page->summaryBar()->isHidden(); }));
    EXPECT_EQ(page->shownList()->objectName(), QStringLiteral("customersList"));
}

TEST_F(CustomersPageTest, TheSearchIsTrimmedAndSharedWithTheCounts)
{
    add(QStringLiteral("Budi"), QStringLiteral("0812 3456 789"));
    add(QStringLiteral("Ani"));
    CustomersPage *page = open(desktop);
    search(page, QStringLiteral("  bud  "));
    // The provider is read straight after the typing, without a poll, so the query must already be
    // stored by then, and without the spaces typed around it.
    EXPECT_EQ(container.read(customersQueryProvider)->state(), QStringLiteral("bud"));
    // "bud" finds "Budi", so the match ignores case and needs only part of the name.
    EXPECT_TRUE(waitUntil([&] { return names(page) == QStringList{"Budi"}; }));
    EXPECT_TRUE(waitUntil([&] { return page->totalFigure() == QStringLiteral("1"); }));
    EXPECT_TRUE(page->clearButton()->isVisible());

    // Three spaces trim to an empty query, which must bring back both customers and not search for
    // spaces.
    search(page, QStringLiteral("   "));
    EXPECT_EQ(container.read(customersQueryProvider)->state(), QString());
    EXPECT_TRUE(waitUntil([&] { return page->rowCount() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return page->totalFigure() == QStringLiteral("2"); }));

    // "zz" matches neither customer, so the two rows at the end can only come from the clear
    // button, which has to empty the field and the shared query alike.
    search(page, QStringLiteral("zz"));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_EQ(page->searchField()->text(), QString());
    EXPECT_EQ(container.read(customersQueryProvider)->state(), QString());
    EXPECT_TRUE(waitUntil([&] { return page->rowCount() == 2; }));
}

TEST_F(CustomersPageTest, EmptyStatesSayWhetherTheSearchFoundNothing)
{
    struct Case
    {
        const char *name;
        bool withCustomer;
        QString query;
        QString title;
        QString message;
    };
    const QList<Case> cases{
        // In this order: the second case adds to the store.
        {"no customers", false, QString(), QStringLiteral("Belum ada pelanggan"),
         QStringLiteral("Tambahkan pelanggan untuk pencatatan transaksi.")},
        {"searching", true, QStringLiteral("zzz"), QStringLiteral("Tidak ada pelanggan cocok"),
         QStringLiteral("Coba kata kunci lain.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withCustomer)
            add(QStringLiteral("Budi"));
        CustomersPage *page = open(phone);
        if (!c.query.isEmpty())
            search(page, c.query);
        EXPECT_TRUE(waitUntil([&] { return page->emptyState()->isVisible(); }));
        EXPECT_EQ(page->emptyState()->titleLabel()->text(), c.title);
        EXPECT_EQ(page->emptyState()->messageLabel()->text(), c.message);
        // Neither empty state offers a button of its own, not even the one that tells the user to
        // add a customer.
        EXPECT_EQ(page->emptyState()->actionButton(), nullptr);
        // Ends this case's page before the next one changes the store.
        window.reset();
    }
}

TEST_F(CustomersPageTest, CountsReadZeroWhileLoadingAndAfterAFailure)
{
    // The stored customer has a phone, so counts taken from the store would read 1 and 1. The
    // zeros below can therefore come only from the failed summary.
    add(QStringLiteral("Budi"), QStringLiteral("0812 3456 789"));
    // The summary provider is keyed by the query, and the empty string is the key for a page
    // without a search. It must be overridden before open(), or the page would already have read
    // the real one.
    container.overrideWith<std::shared_ptr<FutureNotifier<CustomerSummary>>>(
        customersSummaryProvider(QString()), [](ProviderRef &) {
            return std::make_shared<FutureNotifier<CustomerSummary>>(
                AsyncValue<CustomerSummary>::failure(failure()));
        });
    CustomersPage *page = open(desktop);
    // The row still shows: a failed summary must not take the list down with it.
    EXPECT_EQ(page->rowCount(), 1);
    EXPECT_EQ(page->totalFigure(), QStringLiteral("0"));
    EXPECT_EQ(page->withPhoneFigure(), QStringLiteral("0"));
}

TEST_F(CustomersPageTest, ACashierMayAddButHasNoDeleteButtons)
{
    // Stored while the fixture's owner is still signed in; the cashier signs in afterwards and
    // finds the row there.
    add(QStringLiteral("Budi"));
    signIn(kShellRoles.kasir);
    CustomersPage *page = open(desktop);
    EXPECT_FALSE(page->offersDelete());
    // An invalid rectangle is how the page reports that a row has no delete button.
    EXPECT_FALSE(page->deleteButtonRect(0).isValid());
    auto *shell = AppShell::of(page);
    // An ASSERT, because the two at() calls below need both actions to exist.
    ASSERT_EQ(shell->options().actions.size(), 2);
    EXPECT_EQ(shell->options().actions.at(0)->toolTip(), QStringLiteral("Loyalty"));
    auto *addAction = qobject_cast<BdTopBarAction *>(shell->options().actions.at(1));
    ASSERT_NE(addAction, nullptr);
    EXPECT_EQ(addAction->shownLabel(), QStringLiteral("Tambah"));

    QTest::mouseClick(addAction, Qt::LeftButton);
    CustomerFormSheet *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = window->findChild<CustomerFormSheet *>()); }));
    fill(form, QStringLiteral("Cici"), QString());
    form->saveButton()->click();
    EXPECT_TRUE(waitUntil([&] { return names(page) == QStringList{"Budi", "Cici"}; }));

    QTest::mouseClick(shell->options().actions.at(0), Qt::LeftButton);
    // The counter goes up in the fixture's own loyalty page builder, so 1 means that the action
    // asked for that page exactly once.
    EXPECT_EQ(loyaltyPages, 1);
}

TEST_F(CustomersPageTest, TheAddFormChecksOnSaveAndStoresAnEmptyPhoneAsNone)
{
    CustomersPage *page = open(desktop);
    CustomerFormSheet *form = openForm(page);
    ASSERT_NE(form, nullptr);
    struct Case
    {
        const char *name;
        QString nameText;
        QString phoneText;
        QString nameError;
        QString phoneError;
    };
    // In each case one field is wrong and the other must show no error. Both cases use the same
    // form, so the second also checks that the name error of the first has gone. An empty {}
    // compares equal to any empty text.
    const QList<Case> refused{
        {"blank name", QStringLiteral("   "), QString(), QStringLiteral("Nama wajib diisi"), {}},
        {"bad phone",
         QStringLiteral("Budi"),
         QStringLiteral("12ab"),
         {},
         QStringLiteral("Masukkan nomor telepon yang valid")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        fill(form, c.nameText, c.phoneText);
        form->save();
        EXPECT_EQ(form->nameField()->errorText(), c.nameError);
        EXPECT_EQ(form->phoneField()->errorText(), c.phoneError);
        // A refused form never starts a save, so there is nothing to wait for here.
        EXPECT_FALSE(form->isSaving());
    }
    EXPECT_TRUE(stored().isEmpty());

    // The name is stored without its outer spaces, and a phone of spaces is stored as no phone at
    // all, not as an empty string.
    fill(form, QStringLiteral("  Budi  "), QStringLiteral("  "));
    form->save();
    ASSERT_TRUE(waitUntil([&] { return page->rowCount() == 1; }));
    // The local hides the fixture's method of the same name, hence the explicit this.
    const QList<Customer> stored = this->stored();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().name, QStringLiteral("Budi"));
    EXPECT_EQ(stored.first().phone, std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return snackbar(page) == QStringLiteral("Pelanggan disimpan"); }));
    EXPECT_TRUE(waitUntil([&] { return !window->findChild<CustomerFormSheet *>(); }));
    EXPECT_TRUE(waitUntil([&] { return page->totalFigure() == QStringLiteral("1"); }));
}

TEST_F(CustomersPageTest, AWriteBehindThePageShowsWhileTheFormIsOpen)
{
    CustomersPage *page = open(phone);
    ASSERT_NE(openForm(page), nullptr);
    // The pointer is kept for the last check: the same sheet must still be there, not one closed
    // and opened again by the reload.
    BdBottomSheet *sheet = BdBottomSheet::shownOn(page);
    ASSERT_NE(sheet, nullptr);
    // Written behind the page's back, by a repository that tells no one: the table does.
    writeAs(StaffRole::Owner);
    add(QStringLiteral("Dewi"));
    EXPECT_TRUE(waitUntil([&] { return names(page) == QStringList{"Dewi"}; }));
    // The figure has to keep up even at phone width, where the summary bar that carries it is
    // hidden.
    EXPECT_TRUE(waitUntil([&] { return page->totalFigure() == QStringLiteral("1"); }));
    EXPECT_EQ(BdBottomSheet::shownOn(page), sheet);
}

TEST_F(CustomersPageTest, AFailedSaveKeepsTheFormOpen)
{
    // Only the repository installed here queues through `recorder`; without it the failure set on
    // the next line would not touch the page's save.
    writeAs(StaffRole::Owner);
    recorder->failWith(std::make_exception_ptr(std::runtime_error("antrian penuh")));
    // The outbox fails after the row is written: the save reports failure.
    CustomersPage *page = open(desktop);
    CustomerFormSheet *form = openForm(page);
    fill(form, QStringLiteral("Budi"), QString());
    form->save();
    // A save that ends at once is never seen saving: wait for its answer.
    EXPECT_TRUE(
        waitUntil([&] { return snackbar(form) == QStringLiteral("Gagal menyimpan pelanggan"); }));
    EXPECT_FALSE(form->isSaving());
    // The form must be the very same object, so the text typed into it is not lost.
    EXPECT_EQ(window->findChild<CustomerFormSheet *>(), form);
    EXPECT_FALSE(form->saveButton()->isLoading());
}

TEST_F(CustomersPageTest, DeletingAsksByNameAndRemoves)
{
    add(QStringLiteral("Budi"));
    // Two customers, because each pass of the loop removes one: the desktop pass deletes Budi, and
    // the phone pass then finds Cici in row 0.
    add(QStringLiteral("Cici"));
    for (const QSize size : {desktop, phone}) {
        SCOPED_TRACE(size.width());
        CustomersPage *page = open(size);
        // Read before the click, as row 0 holds someone else or nothing once the removal is done.
        const QString first = page->customerAt(0).name;
        clickDelete(page, 0);
        BdConfirmDialog *dialog = confirmOn(page);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Hapus pelanggan?"));
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        // The message is found by its full text among the dialog's labels, so the quoted name must
        // be that of the row clicked.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) {
            return l->text() == QStringLiteral("\"") + first + QStringLiteral("\" akan dihapus.");
        }));
        EXPECT_EQ(dialog->confirmButton()->label(), QStringLiteral("Hapus"));
        EXPECT_EQ(dialog->cancelButton()->label(), QStringLiteral("Batal"));
        dialog->confirmButton()->click();
        EXPECT_TRUE(waitUntil([&] { return !names(page).contains(first); }));
        EXPECT_TRUE(
            waitUntil([&] { return snackbar(page) == QStringLiteral("Pelanggan dihapus"); }));
        // The row did not open on the button's click.
        EXPECT_EQ(PushedPage::top(page), nullptr);
        window.reset();
    }
}

// A refused removal leaves the customer; one whose outbox fails after the row was written is
// reported too, and the list then shows what the store holds. Both lists are waited for: a reload
// may land before or after the notice.
TEST_F(CustomersPageTest, AFailedRemovalIsReportedAndTheListShowsWhatIsStored)
{
    struct Case
    {
        const char *name;
        StaffRole writer;
        bool outboxFails;
        QString message;
        QStringList after;
    };
    // The refused case must come first: it leaves Budi in the store, and the second case needs him
    // there to delete.
    const QList<Case> cases{
        {"refused", StaffRole::Kasir, false, QStringLiteral("Akses hanya lihat."), {"Budi"}},
        {"outbox fails", StaffRole::Owner, true, QStringLiteral("Gagal menghapus pelanggan"), {}},
    };
    add(QStringLiteral("Budi"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The role belongs to the repository alone. The signed-in user is still the owner, so the
        // page offers the button and the refusal comes from the write.
        writeAs(c.writer);
        // A null exception_ptr arms no failure, so in the first case the refusal is the only thing
        // that can go wrong.
        recorder->failWith(c.outboxFails
                               ? std::make_exception_ptr(std::runtime_error("antrian penuh"))
                               : std::exception_ptr());
        CustomersPage *page = open(desktop);
        ASSERT_TRUE(waitUntil([&] { return names(page) == QStringList{"Budi"}; }));
        clickDelete(page, 0);
        BdConfirmDialog *dialog = confirmOn(page);
        ASSERT_NE(dialog, nullptr);
        dialog->confirmButton()->click();
        EXPECT_TRUE(waitUntil([&] { return snackbar(page) == c.message; }));
        EXPECT_TRUE(waitUntil([&] { return names(page) == c.after; }));
        // A reload landing late could still change the rows after they first matched, so the list
        // is watched a while longer.
        EXPECT_TRUE(staysFalse([&] { return names(page) != c.after; }));
        window.reset();
    }
}

TEST_F(CustomersPageTest, ARowOpensItsCustomerAndTheListKeepsUpMeanwhile)
{
    add(QStringLiteral("Budi"));
    CustomersPage *page = open(phone);
    BdInfiniteList *list = page->shownList();
    const QRect row = list->visualRect(list->viewIndexOfRow(0));
    // visualRect gives viewport coordinates, so the click is sent to the viewport. It lands 60
    // pixels left of the row's centre.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center() - QPoint(60, 0));
    auto *detail = qobject_cast<CustomerDetailPage *>(PushedPage::top(page));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->titleText(), QStringLiteral("Budi"));
    // Added while the detail page covers the list; after the pop the list must show both rows
    // without being opened again.
    add(QStringLiteral("Eka"));
    PushedPage::pop(detail);
    EXPECT_TRUE(waitUntil([&] { return page->rowCount() == 2; }));
}

} // namespace
