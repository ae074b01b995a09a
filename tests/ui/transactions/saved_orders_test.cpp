/*
 * Exercises held orders through the saved orders page, the sheet, the cashier's two pending
 * actions and the till, with most tests running on a database seeded with three orders. SetUp()
 * puts that database into the container before any widget is built. A test then clicks, waits for
 * the screen to follow, and reads the order status or the cart to confirm what was really stored.
 * Changes from elsewhere are played by SQL run through exec(), behind the widgets' back. The
 * tooltip and branch tests at the end replace a provider instead, to set its answer directly.
 */
#include "ui/transactions/saved_orders_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "data/local/app_database.h"
#include "application/sale/cart_notifier.h"
#include "ui/transactions/saved_orders_sheet.h"
#include "ui/pos/pos_page.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/transactions/transaction_providers.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"
#include "ui/transactions/saved_orders_seed.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SavedOrdersUiTest : public SignedInFixture
{
protected:
    // The base fixture is set up first, then the database is swapped in and filled, so the first
    // widget to read orders finds all three.
    void SetUp() override
    {
        SignedInFixture::SetUp();
        container.overrideWithValue(appDatabaseProvider, db);
        exec(heldOrders());
    }

    // Blocks until the script has run, so the next statement of the test can count on its rows.
    // The task holds its own shared pointer to the database.
    void exec(const QString &script)
    {
        runAsync([db = db, script] { db->connection().executeScript(script); }).waitForFinished();
    }

    // Reads the stored status straight from the table, past any list or cache held by the widgets,
    // and blocks for the answer.
    QString status(const QString &id)
    {
        return runAsync([db = db, id] {
                   return db->connection()
                       .scalar(QStringLiteral("SELECT status FROM orders WHERE id = ?"), {id})
                       .toText();
               })
            .result();
    }

    // Goes to the page by its route and waits until an order is selected and its delete button is
    // enabled. That button is the sign of readiness because an order without lines never enables
    // continuing. A timeout records a failure and may return null, so callers check the pointer.
    SavedOrdersPage *openPage(AppRouterView &view, QSize size)
    {
        view.resize(size);
        view.show();
        container.read(routerProvider)->go(QString::fromLatin1(SavedOrdersPage::route));
        SavedOrdersPage *page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = view.findChild<SavedOrdersPage *>();
            return page && page->shownOrder().has_value() && page->detail()
                   && page->detail()->actions()->deleteButton()->isEnabled();
        }));
        return page;
    }

    // For text that is still to come. To check that text is absent use showsNow(), since this one
    // would spend its whole timeout first.
    static bool shows(QWidget *root, const QString &text)
    {
        return waitUntil([&] { return showsNow(root, text); });
    }

    // Looks once, without waiting, and needs the label's whole text to match. Visibility is judged
    // relative to root, so a label on a hidden page inside it does not count.
    static bool showsNow(QWidget *root, const QString &text)
    {
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(root))
                return true;
        }
        // Elided labels are searched separately because the QLabel search above does not cover
        // them.
        for (const BdElidedLabel *label : root->findChildren<BdElidedLabel *>()) {
            if (label->text() == text && label->isVisibleTo(root))
                return true;
        }
        return false;
    }

    // The open question dialog of the window, once it shows.
    static BdConfirmDialog *question(QWidget *window)
    {
        BdConfirmDialog *found = nullptr;
        (void)waitUntil([&] {
            // An answered dialog may still exist as a hidden child, so only a visible one is
            // taken. Returns null on timeout.
            for (BdConfirmDialog *dialog : window->findChildren<BdConfirmDialog *>()) {
                if (dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        });
        return found;
    }

    static bool snackbarSays(QWidget *window, const QString &text)
    {
        return waitUntil([&] {
            // The bar is looked up anew on each try, so a message that replaces an earlier one is
            // found too.
            const BdSnackbar *bar = BdSnackbar::shownOn(window);
            return bar && bar->message() == text;
        });
    }

    // Puts in item i2 on purpose: the newest held order contains i1, so a kept cart and a replaced
    // one can be told apart.
    void putInCart()
    {
        container.read(cartProvider)
            ->addItem(CartItem{.itemId = QStringLiteral("i2"),
                               .productId = QStringLiteral("p2"),
                               .name = QStringLiteral("Nasi Goreng"),
                               .price = 25000},
                      1);
    }

    // Created with the fixture object, so it is ready before SetUp() hands it to the container.
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
};

TEST_F(SavedOrdersUiTest, PageShowsTheNewestOrderAndOnlyTheChargesAboveZero)
{
    AppRouterView view(container);
    SavedOrdersPage *page = openPage(view, {1280, 800});
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(shows(page, QStringLiteral("3 order tersimpan")));
    // The order follows created_at, not the number: 1736913600 is SO-250115002, 1736910000 is
    // SO-250115001 and 1736900000 is SO-250115003.
    EXPECT_EQ(page->shownOrder()->number, QStringLiteral("SO-250115002"));
    ASSERT_EQ(page->rows().size(), 3);
    EXPECT_TRUE(page->rows()[0]->isSelected());
    // 1736913600 is 04:00:00 UTC on 15 January 2025, and the page is expected to show it seven
    // hours ahead.
    EXPECT_TRUE(shows(page, QStringLiteral("Umum · 15/01/2025 11:00:00")));
    // The stored total, not the lines' sum.
    ASSERT_TRUE(shows(page->detail(), QStringLiteral("Rp99.999")));
    EXPECT_TRUE(showsNow(page->detail(), QStringLiteral("Pelanggan umum")));
    // The total is already on screen, so the detail is drawn and a single look is enough to prove
    // these labels absent.
    for (const char *absent : {"Diskon", "Biaya tambahan", "Service 0%", "Pajak 0%"})
        EXPECT_FALSE(showsNow(page->detail(), QString::fromUtf8(absent))) << absent;

    QTest::mouseClick(page->rows()[1], Qt::LeftButton);
    ASSERT_TRUE(shows(page->detail(), QStringLiteral("Budi")));
    EXPECT_TRUE(page->rows()[1]->isSelected());
    EXPECT_FALSE(page->rows()[0]->isSelected());
    // The seeded amounts fit together: 35000 less 10% is 31500, 5% service adds 1575 to make
    // 33075, and 10% tax is 3307.5, stored as 3308, giving 36383.
    for (const char *shown :
         {"Diskon", "-Rp3.500", "Service 5%", "Pajak 10%", "Catatan: pedas", "Rp36.383"})
        EXPECT_TRUE(shows(page->detail(), QString::fromUtf8(shown))) << shown;
    // This order has a service charge and a tax, yet neither may bring up the label for extra
    // costs.
    EXPECT_FALSE(showsNow(page->detail(), QStringLiteral("Biaya tambahan")));

    // An order without lines can be deleted, not continued.
    QTest::mouseClick(page->rows()[2], Qt::LeftButton);
    ASSERT_TRUE(shows(page->detail(), QStringLiteral("Detail belum tersedia")));
    EXPECT_FALSE(page->detail()->actions()->continueButton()->isEnabled());
    EXPECT_TRUE(page->detail()->actions()->deleteButton()->isEnabled());
}

TEST_F(SavedOrdersUiTest, ContinuingAsksOnceBeforeReplacingACartAndCancelKeepsIt)
{
    putInCart();
    AppRouterView view(container);
    SavedOrdersPage *page = openPage(view, {1280, 800});
    ASSERT_NE(page, nullptr);
    BdButton *go = page->detail()->actions()->continueButton();
    // openPage() waits for the delete button alone, so continuing needs its own wait.
    ASSERT_TRUE(waitUntil([&] { return go->isEnabled(); }));

    go->click();
    BdConfirmDialog *ask = question(&view);
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(showsNow(ask, QStringLiteral("Ganti keranjang?")));
    ask->cancelButton()->click();
    // Cancelling must leave both the number of lines and the item as they were.
    EXPECT_EQ(container.read(cartProvider)->state().lines.size(), 1);
    EXPECT_EQ(container.read(cartProvider)->state().lines[0].itemId, QStringLiteral("i2"));

    // The same button is pressed again, so the question has to return after a cancel.
    go->click();
    ask = question(&view);
    ASSERT_NE(ask, nullptr);
    ask->confirmButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return container.read(routerProvider)->location() == QStringLiteral("/pOSPage"); }));
    // The cart is read once, with no wait, so it must be filled by the time the route has changed.
    const CartState cart = container.read(cartProvider)->state();
    ASSERT_EQ(cart.lines.size(), 1);
    EXPECT_EQ(cart.lines[0].itemId, QStringLiteral("i1"));
    // The cart remembers which held order it came from, besides taking over its line.
    EXPECT_EQ(cart.resumedOrderNumber, QStringLiteral("SO-250115002"));
}

TEST_F(SavedOrdersUiTest, DeleteVoidsAHeldOrderButNeverOnePaidMeanwhile)
{
    AppRouterView view(container);
    SavedOrdersPage *page = openPage(view, {1280, 800});
    ASSERT_NE(page, nullptr);

    page->detail()->actions()->deleteButton()->click();
    BdConfirmDialog *ask = question(&view);
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(showsNow(ask, QStringLiteral("Hapus pesanan pending?")));
    ask->confirmButton()->click();
    EXPECT_TRUE(snackbarSays(&view, QStringLiteral("Pesanan SO-250115002 dihapus")));
    // Deleting keeps the row and sets its status to Void. It is read right after the message, so
    // the write has to be finished before the message appears.
    EXPECT_EQ(status("o-2"), QStringLiteral("Void"));
    ASSERT_TRUE(shows(page, QStringLiteral("2 order tersimpan")));
    // With the newest order gone, the selection moves to the next newest without a click.
    ASSERT_TRUE(waitUntil([&] {
        return page->detail() && page->detail()->order().number == QStringLiteral("SO-250115001");
    }));

    // Paid at another till while the question is open.
    page->detail()->actions()->deleteButton()->click();
    ask = question(&view);
    ASSERT_NE(ask, nullptr);
    // The question was asked while the order was still held, so the delete has to look at the
    // stored status when it is confirmed, not at what the page had loaded.
    exec(QStringLiteral("UPDATE orders SET status = 'Completed' WHERE id = 'o-1'"));
    ask->confirmButton()->click();
    EXPECT_TRUE(snackbarSays(&view, QStringLiteral("Pesanan sudah tidak tersedia")));
    // A paid order must keep its status; voiding it here would drop a completed sale.
    EXPECT_EQ(status("o-1"), QStringLiteral("Completed"));
    // The list is read again and the paid order leaves it.
    EXPECT_TRUE(shows(page, QStringLiteral("1 order tersimpan")));
}

TEST_F(SavedOrdersUiTest, PhonePreviewDeleteReturnsToTheListAndTabletRecallClosesTheSheet)
{
    {
        // The two blocks share one database: this one deletes the newest order, which is why the
        // second expects two rows.
        QWidget window;
        window.resize(390, 844);
        window.show();
        showSavedOrdersSheet(&window, container);
        ASSERT_TRUE(shows(&window, QStringLiteral("3 order")));
        const QList<SavedOrderRow *> rows = window.findChildren<SavedOrderRow *>();
        ASSERT_EQ(rows.size(), 3);
        // On the phone size a tap opens a preview first, and the cart is left alone.
        QTest::mouseClick(rows[0], Qt::LeftButton);
        ASSERT_TRUE(shows(&window, QStringLiteral("Detail Pending")));
        // The item count shows that the order's lines have arrived before the delete button is
        // looked up.
        ASSERT_TRUE(shows(&window, QStringLiteral("1 item")));
        auto *remove = window.findChild<BdButton *>(QStringLiteral("savedOrderDeleteButton"));
        ASSERT_NE(remove, nullptr);
        remove->click();
        BdConfirmDialog *ask = question(&window);
        ASSERT_NE(ask, nullptr);
        ask->confirmButton()->click();
        // The list's title and the lower count together show that the preview closed and the list
        // was read again.
        EXPECT_TRUE(shows(&window, QStringLiteral("Pesanan Pending")));
        EXPECT_TRUE(shows(&window, QStringLiteral("2 order")));
    }
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        showSavedOrdersSheet(&window, container);
        QList<SavedOrderRow *> rows;
        // The rows are collected on each try, because those found before the list has loaded would
        // be incomplete.
        ASSERT_TRUE(waitUntil([&] {
            rows = window.findChildren<SavedOrderRow *>();
            return rows.size() == 2;
        }));
        // On the wide size a tap loads the order at once, with no preview. The cart is empty, so
        // no question about replacing it is awaited.
        QTest::mouseClick(rows[0], Qt::LeftButton);
        EXPECT_TRUE(
            snackbarSays(&window, QStringLiteral("Pesanan SO-250115001 dimuat ke keranjang")));
        EXPECT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(&window) == nullptr; }));
        EXPECT_EQ(container.read(cartProvider)->state().resumedOrderNumber,
                  QStringLiteral("SO-250115001"));
    }
}

TEST_F(SavedOrdersUiTest, ALoneOrderInTheSheetStandsAsHighAsInALongList)
{
    // Each order's row in the sheet's list (its number, top and height), top first, and the room
    // the list keeps under the last row.
    struct Row
    {
        QString number;
        int top = 0;
        int height = 0;
    };
    struct Drawn
    {
        QList<Row> rows;
        int below = 0;
    };
    // Opens the sheet in a fresh window of the given size, waits for count rows and measures them.
    // The window dies with the call, so the result holds plain numbers and text, no widget
    // pointers.
    const auto drawn = [&](QSize size, qsizetype count) {
        QWidget window;
        window.resize(size);
        window.show();
        showSavedOrdersSheet(&window, container);
        QList<SavedOrderRow *> rows;
        // EXPECT is used because ASSERT returns without a value, which a lambda returning Drawn
        // cannot do.
        EXPECT_TRUE(waitUntil([&] {
            rows = window.findChildren<SavedOrderRow *>();
            return rows.size() == count;
        }));
        // Laid out as the next frame shows it: every layout request answered.
        for (int pass = 0; pass < 8; ++pass)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        Drawn out;
        // Climbs from a row to the scroll area around it, so tops and the room below are measured
        // against the visible list and not the window.
        QWidget *list = rows.isEmpty() ? nullptr : rows.first()->parentWidget();
        while (list && !qobject_cast<QScrollArea *>(list))
            list = list->parentWidget();
        // The empty result then fails the row count checks at the end, before any row is read.
        if (!list)
            return out;
        for (SavedOrderRow *row : std::as_const(rows)) {
            QString number;
            // The order number is recognised by its prefix, as a row may hold other elided labels
            // as well.
            for (const BdElidedLabel *label : row->findChildren<BdElidedLabel *>()) {
                if (label->text().startsWith(QStringLiteral("SO-")))
                    number = label->text();
            }
            out.rows.append({number, row->mapTo(list, QPoint()).y(), row->height()});
        }
        // findChildren() does not promise the order on screen, so the rows are sorted by their top
        // edge.
        std::sort(out.rows.begin(), out.rows.end(),
                  [](const Row &a, const Row &b) { return a.top < b.top; });
        // For example, a list 300 high whose last row starts at 200 and is 80 high keeps 20 below
        // it.
        if (!out.rows.isEmpty())
            out.below = list->height() - (out.rows.last().top + out.rows.last().height);
        return out;
    };
    const auto heightOf = [](const Drawn &shown, const QString &number) {
        for (const Row &row : shown.rows) {
            if (row.number == number)
                return row.height;
        }
        // No laid-out row has a height of -1, so an order that was not found cannot pass the
        // comparison.
        return -1;
    };
    const QList<QSize> sizes{QSize(390, 844), QSize(1280, 800)};
    // The long list is measured at both sizes before the orders are deleted, since the deletion
    // cannot be undone within the test.
    QList<Drawn> many;
    for (const QSize size : sizes)
        many.append(drawn(size, 3));
    // The lines go before their orders, so no line is left pointing at a missing order. The one
    // kept was the middle row of the long list.
    exec(QStringLiteral("DELETE FROM order_items WHERE orders <> 'o-1';"
                        "DELETE FROM orders WHERE id <> 'o-1';"));
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i].width());
        const Drawn one = drawn(sizes[i], 1);
        // Both counts are asserted first, because the checks below call first() on these lists.
        ASSERT_EQ(many[i].rows.size(), 3);
        ASSERT_EQ(one.rows.size(), 1);
        const QString lone = QStringLiteral("SO-250115001");
        EXPECT_EQ(one.rows.first().number, lone);
        // Compared with the same order's row in the long list, as other orders may have rows of
        // another height.
        EXPECT_EQ(one.rows.first().height, heightOf(many[i], lone));
        EXPECT_EQ(one.rows.first().top, many[i].rows.first().top);
        // Equal room below one row and below three means that the list shrinks with its content; a
        // list of fixed height would leave more under the single row.
        EXPECT_EQ(one.below, many[i].below);
    }
}

TEST_F(SavedOrdersUiTest, TheCashiersPendingActionCountsTheListAndIsOffWithoutOrders)
{
    QWidget window;
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    BdTopBarAction *action = createSavedOrdersAction(container);
    layout->addWidget(action);
    window.show();
    // All three seeded orders are held, so the badge and the enabled state have to appear once the
    // list has loaded.
    ASSERT_TRUE(waitUntil([&] { return action->showsBadge() && action->isEnabled(); }));

    // Voided elsewhere: the list follows the commit.
    exec(QStringLiteral("UPDATE orders SET status = 'Void'"));
    EXPECT_TRUE(waitUntil([&] { return !action->showsBadge() && !action->isEnabled(); }));
}

} // namespace

namespace {

// Makes count entries that differ just in id and number, which is enough for code that looks at
// the length of the list. A count of 0 gives an empty list.
QList<TransactionListItem> listed(int count)
{
    QList<TransactionListItem> out;
    for (int i = 0; i < count; ++i)
        out << TransactionListItem{.id = QString::number(i), .number = QString::number(i)};
    return out;
}

} // namespace

TEST_F(SavedOrdersUiTest, ThePhoneCashiersPendingButtonCountsIntoItsTooltip)
{
    // Zero leaves the number out and disables the button. 99 and 100 stand next to each other to
    // show that the tooltip does not cap the count at two digits.
    const struct
    {
        const char *name;
        int count;
        const char *tooltip;
        bool enabled;
    } cases[] = {
        {"none", 0, "Pesanan pending", false},
        {"99", 99, "Pesanan pending (99)", true},
        {"100", 100, "Pesanan pending (100)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A container of its own, so the three seeded orders do not enter the count. It is
        // declared before the window and therefore outlives the widgets built on it.
        ProviderContainer local;
        local.overrideWith<std::shared_ptr<FutureNotifier<QList<TransactionListItem>>>>(
            savedOrdersProvider, [&c](ProviderRef &) { return answeredNotifier(listed(c.count)); });
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *action = createMobileSavedOrdersAction(local);
        layout->addWidget(action);
        window.show();
        auto *button = action->findChild<QAbstractButton *>();
        ASSERT_NE(button, nullptr);
        // Checked without a wait, so the prepared answer has to be in place as soon as the action
        // is built.
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.tooltip));
        EXPECT_EQ(button->isEnabled(), c.enabled);
    }
}

TEST_F(SavedOrdersUiTest, AProCashierWithoutABranchChoosesOneBeforeSelling)
{
    // The override captures this variable by reference, so it reports whatever the variable holds
    // when the provider is next computed.
    std::optional<QString> branch;
    container.overrideWith<std::optional<QString>>(operationalBranchProvider,
                                                   [&branch](ProviderRef &) { return branch; });
    setMode(AppMode::Pro);
    AppRouterView view(container);
    view.resize(1280, 800);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
    PosPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = view.findChild<PosPage *>()) != nullptr; }));
    EXPECT_TRUE(page->showsBranchRequired());
    EXPECT_TRUE(shows(page, QStringLiteral("Pilih cabang sebelum mulai transaksi")));

    // Changing the variable tells nobody; invalidating the provider makes it compute again, and
    // the page already open has to drop its notice without new navigation.
    branch = QStringLiteral("b1");
    container.invalidate(operationalBranchProvider);
    EXPECT_TRUE(waitUntil([&] { return !page->showsBranchRequired(); }));
    // The till opens in the retail face.
    EXPECT_NE(page->retailView(), nullptr);
}
