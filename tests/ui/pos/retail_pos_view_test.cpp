/*
 * Drives the retail selling face of the cashier page inside a real AppRouterView, with key
 * presses, clicks and direct calls, and checks the cart, the snackbars and the rows left in the
 * database. The fixture seeds items and overrides the branch price providers, so a test adds its
 * own prices, overrides and rows before it creates the view. From then on input passes through the
 * search field, the quantity fields or the payment panel to the shared cart, and on to an order.
 * Results arrive asynchronously, so checks poll with waitUntil, and fixed waits serve where
 * nothing is expected to happen.
 */
#include "ui/pos/retail_pos_view.h"

#include "foundation/utils/json.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_database.h"
#include "application/branches/branch_price_providers.h"
#include "application/branches/data/branch_price_repository.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/checkout/checkout_busy_provider.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/core/navigation/active_branch_selector.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/pos/pos_catalog_providers.h"
#include "ui/pos/pos_cart_side.h"
#include "ui/pos/pos_page.h"
#include "ui/pos/retail_payment_panel.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/sync/mirror_providers.h"
#include "support/fake_cloud_read_api.h"
#include "support/provider_answer.h"
#include "ui/checkout/payment_fixture.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The café till with barcodes: "Kopi" 8991 (10 in stock), "Roti" 8992; "Teh" with two items,
// one named like its product ("Teh", 8993) and one "Jumbo" (8994); "Es" of type "Variasi" with
// a single unnamed item.
class RetailPosViewTest : public PaymentFixture
{
protected:
    // The base SetUp runs first because the seeding below needs its database and the overrides its
    // container. The items 'kopi' and 'roti' come from there too, since the UPDATE statements only
    // give them codes.
    void SetUp() override
    {
        PaymentFixture::SetUp();
        // The seeding is waited for, so no view opened by a test can read the tables half filled.
        runAsync([db = db] {
            db->connection().executeScript(QStringLiteral(
                "UPDATE items SET sku = '8991' WHERE id = 'kopi';"
                "UPDATE items SET sku = '8992' WHERE id = 'roti';"
                "INSERT INTO products (id, name) VALUES ('p-teh', 'Teh');"
                "INSERT INTO products (id, name, type) VALUES ('p-es', 'Es', 'Variasi');"
                "INSERT INTO items (id, product, name, price, sku, stock_enabled) VALUES"
                " ('teh', 'p-teh', 'Teh', 5000, '8993', 0),"
                " ('teh-j', 'p-teh', 'Jumbo', 8000, '8994', 0), ('es', 'p-es', '', 3000, NULL, "
                "0);"));
        }).waitForFinished();
        // The lambda reads branchPrices through this when the provider is built, not here. A test
        // can therefore still fill the map after SetUp, as long as it does so before the page asks
        // for it.
        container.overrideWith<std::shared_ptr<FutureNotifier<QHash<QString, BranchItemPrice>>>>(
            cachedBranchPricesProvider,
            [this](ProviderRef &) { return answeredNotifier(branchPrices); });
        // Until a test calls useBranchPrices the pointer handed out here is null, which stands for
        // a till without a branch repository.
        container.overrideWith<std::shared_ptr<BranchPriceRepository>>(
            branchPriceRepositoryProvider, [this](ProviderRef &) { return branchRepository; });
    }

    // Branch prices at "b1": the local store, and a cloud that answers when given.
    void useBranchPrices(std::shared_ptr<CloudReadApi> cloud = nullptr)
    {
        // Worked out before the call below, because cloud is moved from there and the order in
        // which arguments are evaluated is not fixed.
        const bool online = cloud != nullptr;
        branchRepository = std::make_shared<BranchPriceRepository>(
            branchStore, nullptr, std::move(cloud), online, QStringLiteral("b1"));
        // The provider may already have handed out the earlier pointer. Invalidating it makes the
        // next read run the override again and pick up the new repository.
        container.invalidate(branchPriceRepositoryProvider);
    }

    // Shows the window, goes to the cashier route and waits for the retail face. The default size
    // is a wide window on purpose: at 390 pixels the page shows the catalogue face instead, and
    // this would return null. Callers assert on the result before using it. The view must outlive
    // the returned pointer, which belongs to the page.
    RetailPosView *open(AppRouterView &view, QSize size = QSize(1280, 800))
    {
        view.resize(size);
        view.show();
        view.activateWindow();
        (void)QTest::qWaitForWindowActive(&view);
        container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
        const bool shown = waitUntil([&] {
            auto *page = view.findChild<PosPage *>();
            return page && page->retailView();
        });
        return shown ? view.findChild<PosPage *>()->retailView() : nullptr;
    }

    // Key events have to go to the inner line edit, since the search field is a widget wrapped
    // around it. The cast gives null if the editor were of another class.
    static QLineEdit *editor(RetailPosView *view)
    {
        return qobject_cast<QLineEdit *>(view->searchField()->editor());
    }

    // Keys are added to what the field already holds, so "rot" followed by "i-x" submits "roti-x".
    // With an empty text and enter set, only Return is pressed, which submits the text as it
    // stands.
    static void type(RetailPosView *view, const QString &text, bool enter)
    {
        QTest::keyClicks(editor(view), text);
        if (enter)
            QTest::keyClick(editor(view), Qt::Key_Return);
    }

    // No bar on show and a bar without a message both read as an empty string, so an empty result
    // is enough to say that the cashier was told nothing.
    static QString snackbar(QWidget *widget)
    {
        const BdSnackbar *bar = BdSnackbar::shownOn(widget);
        return bar ? bar->message() : QString();
    }

    // The whole message must match, so a bar from an earlier step with another text does not end
    // the wait. A bar with the same text would.
    static bool waitForSnackbar(QWidget *widget, const QString &text)
    {
        return waitUntil([&] { return snackbar(widget) == text; });
    }

    // An item without a line counts as quantity 0. The wait ends at once if the quantity already
    // holds, so a caller expecting no change needs a second check to prove that the input was
    // handled.
    bool waitForQty(const QString &itemId, qint64 qty)
    {
        return waitUntil([&] {
            const CartLine *line = cart()->state().lineOf(itemId);
            return (line ? line->qty : 0) == qty;
        });
    }

    // Looks through the application's top-level windows, as a dialog is a window of its own.
    // Hidden ones are skipped, so a dialog that was closed but not yet deleted is not taken for
    // the one just opened.
    static BdDialog *shownDialog(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<BdDialog *>(w);
                dialog && dialog->isVisible() && dialog->objectName() == name)
                return dialog;
        }
        return nullptr;
    }

    // Keyed by item id; this is what the cached price provider answers with, separate from what
    // branchStore holds.
    QHash<QString, BranchItemPrice> branchPrices;
    // Declared ahead of branchStore, whose initialiser dereferences it: members are built in the
    // order of declaration and destroyed in reverse, so the store never outlives its database. The
    // in-memory database starts empty for each test.
    std::shared_ptr<SyncDatabase> syncDb =
        std::make_shared<SyncDatabase>(std::make_unique<DatabaseConnection>(":memory:"));
    std::shared_ptr<BranchPriceStore> branchStore = std::make_shared<BranchPriceStore>(*syncDb);
    std::shared_ptr<BranchPriceRepository> branchRepository;
};

// Follows a scanner through the search field: the code arrives as key presses ended by Return, the
// item lands in the cart, and the field must be empty and focused again or the next code would be
// lost or joined to the last.
TEST_F(RetailPosViewTest, AScannedCodeAddsItsItemAndLeavesTheFieldReadyForTheNext)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor(retail)->hasFocus(); }));

    // Results for "Ro" are listed when the scanner's code arrives.
    type(retail, QStringLiteral("Rot"), false);
    ASSERT_TRUE(waitUntil([&] { return retail->results().size() == 1; }));
    EXPECT_TRUE(retail->resultPanel()->isVisible());
    // Without this the code would be appended to the letters already there and submitted as
    // "Rot8991".
    editor(retail)->clear();
    type(retail, QStringLiteral("8991"), true);
    ASSERT_TRUE(waitForQty(QStringLiteral("kopi"), 1));
    EXPECT_EQ(cart()->state().lines.size(), 1);
    EXPECT_EQ(cart()->state().lines.first().price, 12500);
    EXPECT_TRUE(retail->searchField()->text().isEmpty());
    EXPECT_FALSE(retail->resultPanel()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return editor(retail)->hasFocus(); }));
    // The search still pending for "8991" finds the field empty and is dropped.
    QTest::qWait(RetailPosView::searchDelayMs + 200);
    // That something does not appear cannot be polled for, so the wait before this runs 200 ms
    // past the search delay and only then looks.
    EXPECT_FALSE(retail->resultPanel()->isVisible());

    // A second scan of the same code is one more unit on the line.
    type(retail, QStringLiteral("8991"), true);
    EXPECT_TRUE(waitForQty(QStringLiteral("kopi"), 2));
}

// Covers what Return does with text that is no code: blank text is ignored, listed results give
// their first entry, and text whose results are missing or out of date is searched at the moment
// of submitting.
TEST_F(RetailPosViewTest, EnterTakesTheFirstResultOrSaysNothingMatches)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);

    // Blank text does nothing.
    type(retail, QStringLiteral("   "), true);
    // A short fixed wait gives a wrong add or message time to show up before the two checks for
    // nothing.
    QTest::qWait(100);
    EXPECT_TRUE(cart()->state().isEmpty());
    EXPECT_TRUE(snackbar(retail).isEmpty());
    // The blanks typed above would otherwise stand in front of the next text.
    editor(retail)->clear();

    // A code that matches nothing, before any result arrived.
    type(retail, QStringLiteral("XYZ"), true);
    // The field is not cleared by the test after this. The next step types "rot" and expects Roti,
    // which "XYZrot" would not find, so it also relies on the refused text making way for new
    // typing.
    EXPECT_TRUE(waitForSnackbar(retail, QStringLiteral("Tidak ada produk cocok \"XYZ\"")));
    EXPECT_TRUE(cart()->state().isEmpty());

    // A name, a wait for the results, then Enter.
    type(retail, QStringLiteral("rot"), false);
    ASSERT_TRUE(waitUntil([&] { return !retail->results().isEmpty(); }));
    EXPECT_EQ(retail->results().first().name, QStringLiteral("Roti"));
    // Nothing more is typed; Return alone submits "rot" with its results already listed.
    type(retail, QString(), true);
    ASSERT_TRUE(waitForQty(QStringLiteral("roti"), 1));
    EXPECT_TRUE(retail->searchField()->text().isEmpty());

    // Typed as fast as a scanner types, Enter before the name search ran: the text is searched
    // then and its first match taken.
    type(retail, QStringLiteral("kop"), true);
    EXPECT_TRUE(waitForQty(QStringLiteral("kopi"), 1)) << snackbar(retail).toStdString();
    // Results listed for an earlier text do not stand in for the text submitted.
    type(retail, QStringLiteral("rot"), false);
    ASSERT_TRUE(waitUntil([&] { return !retail->results().isEmpty(); }));
    type(retail, QStringLiteral("i-x"), true);
    EXPECT_TRUE(waitForSnackbar(retail, QStringLiteral("Tidak ada produk cocok \"roti-x\"")));
    // The line keeps the one unit added earlier. Had the listed match for "rot" been taken for
    // "roti-x", the quantity would be 2.
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("roti"))->qty, 1);
}

// The label depends on the route to the item. A scan names one item directly, while choosing a
// product opens a dialog when there is something to ask, and both routes must end in the same kind
// of name on the cart line.
TEST_F(RetailPosViewTest, VariantLabelsFollowTheWayTheItemWasFound)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);

    // By code: a name equal to the product's gives no label, another name does.
    type(retail, QStringLiteral("8993"), true);
    ASSERT_TRUE(waitForQty(QStringLiteral("teh"), 1));
    type(retail, QStringLiteral("8994"), true);
    ASSERT_TRUE(waitForQty(QStringLiteral("teh-j"), 1));
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("teh"))->displayName(), QStringLiteral("Teh"));
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("teh-j"))->displayName(),
              QStringLiteral("Teh · Jumbo"));

    // Each row picks a product, then either clicks the item named in pick or leaves the dialog,
    // and gives the name expected on the line.
    const struct
    {
        const char *name;
        const char *product;
        const char *pick; // none: the dialog is left
        const char *label;
    } cases[] = {
        // Another type with two items asks which one.
        {"two items", "p-teh", "teh-j", "Teh · Jumbo"},
        // "Variasi" with one unnamed item still asks, and the empty name gives no label.
        {"one variant", "p-es", "es", "Es"},
        {"left without a choice", "p-es", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The scans above left 'teh-j' at quantity 1, so without clearing, the wait after the
        // click would pass before the click had any effect. It also makes lines.first() the line
        // of this case.
        cart()->clear();
        ProductListItem product;
        product.id = QString::fromLatin1(c.product);
        product.name =
            c.product == QLatin1String("p-es") ? QStringLiteral("Es") : QStringLiteral("Teh");
        // The type is what makes a product with a single item open the dialog, so it has to be set
        // on the product passed in; the other product asks because it has two items.
        if (product.id == QLatin1String("p-es"))
            product.type = QStringLiteral("Variasi");
        retail->selectProduct(product);
        BdDialog *dialog = nullptr;
        // The lambda stores the dialog as it polls, so the pointer is set once the wait succeeds.
        ASSERT_TRUE(waitUntil(
            [&] { return (dialog = shownDialog(QStringLiteral("retailVariantDialog"))); }));
        if (!c.pick) {
            dialog->reject();
            // Gives an add that should not happen time to reach the cart before the cart is
            // checked for being empty.
            QTest::qWait(50);
            EXPECT_TRUE(cart()->state().isEmpty());
            continue;
        }
        // Rows in the dialog are named after the item id, not the product id.
        auto *row = dialog->findChild<QWidget *>(QStringLiteral("retailVariant_")
                                                 + QString::fromLatin1(c.pick));
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(waitForQty(QString::fromLatin1(c.pick), 1));
        // The labels hold "·", which takes two bytes in UTF-8. Reading them as Latin-1 would turn
        // it into two characters and the comparison would fail.
        EXPECT_EQ(cart()->state().lines.first().displayName(), QString::fromUtf8(c.label));
    }
}

// A quantity typed into the table goes to the cart when the field loses focus. Text that is not a
// positive number puts the old quantity back, and a number above the stock is cut down to the
// stock with a message.
TEST_F(RetailPosViewTest, QuantityFieldsCommitOnLeavingAndRespectTheBalance)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    cart()->addItem(item("kopi", "Kopi", 12500), 2);
    RetailQtyField *field = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (field = retail->table()->qtyField(QStringLiteral("kopi"))); }));

    // The rows run in order on one line and build on each other: the first four keep the starting
    // 2, "4" makes it 4, and "12" is cut to the 10 in stock.
    const struct
    {
        const char *typed;
        qint64 qty;
        const char *message;
    } cases[] = {
        {"0", 2, nullptr},
        {"-1", 2, nullptr},
        {"abc", 2, nullptr},
        {"", 2, nullptr},
        {"4", 4, nullptr}, // Kopi has 10 in stock
        {"12", 10, "Stok tidak mencukupi (maks 10)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        // Replaces the whole text, where key presses would be mixed with the quantity already
        // shown.
        field->setText(QString::fromLatin1(c.typed));
        // Enter only takes the focus away, which commits.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(field->hasFocus());
        ASSERT_TRUE(waitForQty(QStringLiteral("kopi"), c.qty));
        // For refused input the cart already holds the expected quantity, so the wait before this
        // passes at once. This is the check that the field has gone back to showing it.
        EXPECT_TRUE(waitUntil([&] { return field->text() == QString::number(c.qty); }));
        if (c.message) {
            EXPECT_TRUE(waitForSnackbar(retail, QString::fromLatin1(c.message)));
        }
    }

    // Plus at the balance is refused; minus at 1 removes the line.
    retail->table()->stepButton(QStringLiteral("kopi"), 1)->click();
    // This text has no "(maks 10)", and the comparison is exact, so it cannot be satisfied by the
    // message left over from typing "12".
    EXPECT_TRUE(waitForSnackbar(retail, QStringLiteral("Stok tidak mencukupi")));
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("kopi"))->qty, 10);
    cart()->setQty(QStringLiteral("kopi"), 1);
    // Waits for the table to follow the cart, so that the minus click below starts from a quantity
    // of 1.
    ASSERT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("1"); }));
    retail->table()->stepButton(QStringLiteral("kopi"), -1)->click();
    EXPECT_TRUE(cart()->state().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return retail->table()->emptyLabel()->isVisible(); }));
}

// Two rules of adding an item: the price charged is the branch's even though the search result
// shows another, and the stock check counts what is already in the cart.
TEST_F(RetailPosViewTest, AnOutOfStockScanNamesTheItemAndABranchPriceIsCharged)
{
    // Called without a cloud, so the repository is built offline and the price comes from the
    // local store written next.
    useBranchPrices();
    runAsync([this] {
        branchRepository->setPrice(QStringLiteral("roti"), 9000, std::nullopt);
    }).waitForFinished();
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);

    // The result row shows the catalogue price; the line takes the branch's.
    type(retail, QStringLiteral("Roti"), false);
    ASSERT_TRUE(waitUntil([&] { return !retail->results().isEmpty(); }));
    EXPECT_EQ(retail->results().first().price, 7750);
    // Result rows are named after the product, hence "p-roti" here and "roti" for the cart line.
    auto *row = retail->resultPanel()->findChild<QWidget *>(QStringLiteral("retailResult_p-roti"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitForQty(QStringLiteral("roti"), 1));
    // The branch's 9000 replaces the catalogue's 7750 that the result row showed a moment before.
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("roti"))->price, 9000);
    EXPECT_TRUE(retail->searchField()->text().isEmpty());

    // Puts the whole stock of 10 in the cart, so one more scanned unit would make 11. The message
    // still reports 10, the balance in stock, and not the 0 left after counting the cart.
    cart()->addItem(item("kopi", "Kopi", 12500), 10);
    type(retail, QStringLiteral("8991"), true);
    EXPECT_TRUE(waitForSnackbar(retail, QStringLiteral("Stok Kopi habis (sisa 10)")));
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("kopi"))->qty, 10);
}

TEST_F(RetailPosViewTest, ACloudDirectTillRefusesAScanOfAnItemWithNoStockLeft)
{
    // A movement of -10 takes the stock of 'roti' down to the 0 that the refusal below reports.
    runAsync([db = db] {
        db->connection().execute(QStringLiteral("INSERT INTO stocks (item, type, qty, stock,"
                                                " created_at) VALUES ('roti', 'Out', -10, 0, 2)"));
    }).waitForFinished();
    // Both overrides are in place before the view is created, so the page works with them from its
    // first read.
    container.overrideWithValue(cloudDirectProvider, true);
    // The stock mirror check has found the local copy complete.
    container.overrideWith<std::shared_ptr<FutureNotifier<bool>>>(
        stockMirrorReadyProvider, [](ProviderRef &) { return answeredNotifier(true); });
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);

    type(retail, QStringLiteral("8992"), true);
    EXPECT_TRUE(waitForSnackbar(retail, QStringLiteral("Stok Roti habis (sisa 0)")));
    EXPECT_TRUE(cart()->state().isEmpty());
}

// The limit of a line is separate from the stock limit and behaves differently: a quantity above
// the stock is lowered to the stock, while one above the line's limit is refused and the old
// quantity stays.
TEST_F(RetailPosViewTest, AQuantityFieldTakesNoMoreThanALineHolds)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    cart()->addItem(item("croissant", "Croissant", 15000, false), 2);
    RetailQtyField *field = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (field = retail->table()->qtyField(QStringLiteral("croissant"))); }));

    // The rows build on each other. After the barcode the line still holds 99,999, which could be
    // the old quantity or a cut one; the last row settles it, since "100000" leaves 7 in place and
    // not 99,999.
    const struct
    {
        const char *typed;
        qint64 qty;
        const char *message;
    } cases[] = {
        {"99999", 99999, nullptr}, // the largest quantity a line takes
        // A barcode read into the field is not a quantity.
        {"8991234567890", 99999, "Jumlah maksimal 99.999"},
        {"7", 7, nullptr},
        {"100000", 7, "Jumlah maksimal 99.999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        field->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitForQty(QStringLiteral("croissant"), c.qty));
        EXPECT_TRUE(waitUntil([&] { return field->text() == QString::number(c.qty); }));
        if (c.message) {
            EXPECT_TRUE(waitForSnackbar(retail, QString::fromUtf8(c.message)));
        }
    }
    // The plus step stops at the largest quantity too.
    cart()->setQty(QStringLiteral("croissant"), CartLine::maxQty);
    retail->table()->stepButton(QStringLiteral("croissant"), 1)->click();
    EXPECT_TRUE(waitForSnackbar(retail, QStringLiteral("Jumlah maksimal 99.999")));
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("croissant"))->qty, CartLine::maxQty);
}

// With a cloud, its answer decides the branch price. Where it has no record the catalogue price is
// charged, even if the cached local map knows a branch price.
TEST_F(RetailPosViewTest, OnTheCloudTheScanTakesTheCloudsBranchPriceNotTheLocalMap)
{
    auto cloud = std::make_shared<FakeCloudReadApi>();
    cloud->onAnyList([](const FakeCloudReadApi::Read &read) -> QList<Json> {
        // Relies on the shape of the repository's query, in which the item is the second condition
        // under "_and". If that order changes, this lookup has to change with it.
        const QString item =
            QString::fromStdString(read.filter["_and"][1]["item"]["_eq"].get<std::string>());
        if (item == QStringLiteral("teh")) // an empty price with a cost of its own
            return {Json{{"id", "c-1"}, {"price", nullptr}, {"cost", 900}}};
        return {}; // the roti price is still in the outbox
    });
    useBranchPrices(cloud);
    // Gives the local map a price that must not be used: a line at 9000 below would show that the
    // map was read, while the catalogue's is 7750.
    branchPrices.insert(QStringLiteral("roti"), BranchItemPrice{.id = QStringLiteral("bp-1"),
                                                                .branch = QStringLiteral("b1"),
                                                                .item = QStringLiteral("roti"),
                                                                .price = 9000,
                                                                .cost = std::nullopt});
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);

    type(retail, QStringLiteral("8993"), true);
    ASSERT_TRUE(waitForQty(QStringLiteral("teh"), 1));
    // A null price in the cloud's record falls back to the catalogue's 5000, while the cost of 900
    // from the same record is still taken.
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("teh"))->price, 5000);
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("teh"))->cost, 900.0);
    type(retail, QStringLiteral("8992"), true);
    ASSERT_TRUE(waitForQty(QStringLiteral("roti"), 1));
    EXPECT_EQ(cart()->state().lineOf(QStringLiteral("roti"))->price, 7750);
}

// An amount beyond the range of 64 bits must not look like a sale that costs nothing. The product
// here is about 9.89 × 10^18, and the largest signed 64-bit value is about 9.22 × 10^18.
TEST_F(RetailPosViewTest, ATotalTooLargeToStoreIsNeverPaidWithNothing)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    RetailPaymentPanel *panel = retail->panel();
    ASSERT_TRUE(waitUntil([&] { return panel->selectedMethod().has_value(); }));

    // 1,100,000 × 8,991,234,567,890 wraps in 64 bits to a negative subtotal and a total of 0.
    cart()->addItem(item("croissant", "Croissant", 8'991'234'567'890, false), 1'100'000);
    // The button becomes available although no amount was typed, so the click reaches the check
    // that explains the refusal.
    ASSERT_TRUE(waitUntil([&] { return panel->processButton()->isEnabled(); }));
    // A wrapped sum would come out as 0 here and count as already covered by an empty payment.
    EXPECT_GT(cart()->state().total(), 0);
    panel->processButton()->click();
    EXPECT_TRUE(waitForSnackbar(
        retail,
        QStringLiteral(
            "Total transaksi terlalu besar untuk diproses. Kurangi jumlah atau harga item.")));
    // Refusing means that no order was written and that the cart is still there for the cashier to
    // correct.
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM orders")).isEmpty());
    EXPECT_FALSE(cart()->state().isEmpty());
}

// One whole sale from scan to order, then back to the selling screen, where the same panel must be
// ready for the next customer.
TEST_F(RetailPosViewTest, ThePanelPaysTheCartAndComesBackReady)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    RetailPaymentPanel *panel = retail->panel();
    // Turns null if the panel is destroyed while the completed page is on top, so the raw pointer
    // is used again only after this has been checked.
    const QPointer<RetailPaymentPanel> guard(panel);
    ASSERT_TRUE(waitUntil([&] { return panel->selectedMethod().has_value(); }));
    EXPECT_EQ(panel->selectedMethod(), QStringLiteral("cash"));
    // An empty cart cannot be processed.
    EXPECT_FALSE(panel->processButton()->isEnabled());

    type(retail, QStringLiteral("8991"), true);
    ASSERT_TRUE(waitForQty(QStringLiteral("kopi"), 1));
    EXPECT_EQ(panel->processButton()->label(), QStringLiteral("Proses Rp12.500"));
    EXPECT_FALSE(panel->processButton()->isEnabled());
    // Nothing has been paid yet, so neither change nor shortage is shown.
    EXPECT_FALSE(panel->changeLabel()->isVisible());

    QTest::keyClicks(panel->paidField()->editor(), QStringLiteral("10000"));
    // 10.000 paid on 12.500 leaves 2.500 missing: the same pair of labels shows the shortage now
    // and the change once enough is paid.
    EXPECT_EQ(panel->changeLabel()->text(), QStringLiteral("Kurang"));
    EXPECT_EQ(panel->changeValue()->text(), QStringLiteral("Rp2.500"));
    EXPECT_FALSE(panel->processButton()->isEnabled());

    panel->payExact();
    EXPECT_EQ(panel->paidField()->text(), QStringLiteral("12.500"));
    EXPECT_EQ(panel->changeLabel()->text(), QStringLiteral("Kembalian"));
    EXPECT_EQ(panel->changeValue()->text(), QStringLiteral("Rp0"));
    ASSERT_TRUE(panel->processButton()->isEnabled());
    panel->processButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.findChild<OrderCompletedPage *>() != nullptr; }));
    EXPECT_TRUE(cart()->state().isEmpty());
    // rows() joins the columns of a record with spaces, here the method, the amount paid and the
    // total.
    EXPECT_EQ(rows(QStringLiteral("SELECT payment_method, payment_amount, total FROM orders")),
              QStringList{QStringLiteral("cash 12500 12500")});
    // The repository found the method's receiving account itself.
    EXPECT_EQ(rows(QStringLiteral("SELECT account, amount FROM account_statements")),
              QStringList{QStringLiteral("acc-kas 12500")});

    // Back on the selling screen: the method and the amount stay, the button is ready.
    container.read(routerProvider)->pop();
    // Only the cashier page is left, so the completed page had been placed on top of it and the
    // page underneath was kept.
    EXPECT_EQ(container.read(routerProvider)->stack(), QStringList{QStringLiteral("/pOSPage")});
    ASSERT_FALSE(guard.isNull());
    EXPECT_FALSE(panel->isBusy());
    EXPECT_FALSE(container.read(checkoutBusyProvider)->state());
    EXPECT_EQ(panel->selectedMethod(), QStringLiteral("cash"));
    EXPECT_EQ(panel->paidField()->text(), QStringLiteral("12.500"));
    type(retail, QStringLiteral("8992"), true);
    ASSERT_TRUE(waitForQty(QStringLiteral("roti"), 1));
    // The 12.500 kept in the field covers the 7.750 for Roti, so the button is ready without
    // anything being typed.
    EXPECT_TRUE(panel->processButton()->isEnabled());
}

// Discounts and additional charges are checked in their dialog before they reach the cart, and a
// sale brought down to 0 can be completed with the paid field empty.
TEST_F(RetailPosViewTest, AdjustmentsAreCheckedAndAZeroTotalPaysWithNothingTyped)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    RetailPaymentPanel *panel = retail->panel();
    ASSERT_TRUE(waitUntil([&] { return panel->selectedMethod().has_value(); }));
    cart()->addItem(item("kopi", "Kopi", 12500), 2);

    // The rows share one cart with a subtotal of 25.000. The first two are refused and change
    // nothing; the later ones stay applied, so the 10.000 charge is still there when the full
    // discount is set, and the last row replaces the empty discount before it.
    const struct
    {
        const char *name;
        bool discount;
        bool percent;
        const char *typed;
        const char *error; // none: applied
        std::optional<AdjustType> type;
        qint64 value;
    } cases[] = {
        // "12,5" would read as 125 and give the goods away.
        {"percent above 100", true, true, "12,5", "Masukkan persentase 0–100", {}, 0},
        {"discount above subtotal", true, false, "30.000", "Diskon maksimal Rp25.000", {}, 0},
        {"grouped rupiah", false, false, "10.000", nullptr, AdjustType::Amount, 10000},
        {"empty value", true, false, "", nullptr, AdjustType::Amount, 0},
        {"full discount", true, true, "100", nullptr, AdjustType::Percentage, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BdDialog *dialog = panel->editAdjust(c.discount);
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        auto *editor = dialog->findChild<RetailAdjustEditor *>();
        ASSERT_NE(editor, nullptr);
        // Otherwise the dialog keeps the kind it opened with, which for the rows in rupiah has to
        // be an amount.
        if (c.percent)
            editor->kind()->setValue(int(AdjustType::Percentage));
        QTest::keyClicks(editor->valueField()->editor(), QString::fromLatin1(c.typed));
        // Accepting may delete the dialog as well as hide it. The guarded pointer lets the wait
        // below accept either without touching a deleted object.
        QPointer<BdDialog> open(dialog);
        QTest::keyClick(editor->valueField()->editor(), Qt::Key_Return);
        if (c.error) {
            EXPECT_EQ(editor->errorText(), QString::fromUtf8(c.error));
            EXPECT_TRUE(dialog->isVisible());
            // Refused input leaves the dialog open, so it is closed by hand before the next row
            // opens its own.
            dialog->reject();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
        const CartState &state = cart()->state();
        EXPECT_EQ(c.discount ? state.discountType : state.additionalType, c.type);
        EXPECT_EQ(c.discount ? state.discountValue : state.additionalValue, c.value);
    }
    // 25.000 − 100 % + 10.000.
    EXPECT_EQ(cart()->state().total(), 10000);
    // Without the additional charge only 25.000 − 25.000 is left, the total of 0 that the next
    // steps need.
    cart()->setAdditional(std::nullopt, 0);
    ASSERT_EQ(cart()->state().total(), 0);
    EXPECT_TRUE(panel->paidField()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return panel->processButton()->isEnabled(); }));
    panel->process();
    ASSERT_TRUE(waitUntil([&] { return view.findChild<OrderCompletedPage *>() != nullptr; }));
    EXPECT_EQ(rows(QStringLiteral("SELECT payment_amount, total FROM orders")),
              QStringList{QStringLiteral("0 0")});
}

// After a refusal the cart must survive and the panel must be free again, so the cashier can
// correct the sale and retry. The causes are taken in turn: missing ingredients, too little money,
// and a failing database.
TEST_F(RetailPosViewTest, AFailedCommitKeepsTheCartAndTheTillIsLockedWhileOneRuns)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    RetailPaymentPanel *panel = retail->panel();
    ASSERT_TRUE(waitUntil([&] { return panel->selectedMethod().has_value(); }));

    // Croissant needs 6 of the 5 Tepung in stock: the commit fails, saying why as the payment
    // page does.
    cart()->addItem(item("croissant", "Croissant", 15000, false), 1);
    panel->payExact();
    panel->process();
    EXPECT_TRUE(waitForSnackbar(
        retail, QStringLiteral("Bahan baku tidak cukup: Tepung (stok 5, perlu 6)")));
    EXPECT_FALSE(panel->isBusy());
    EXPECT_EQ(cart()->state().lines.size(), 1);
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM orders")).isEmpty());

    // Too little paid.
    panel->paidField()->setText(QStringLiteral("1.000"));
    // The cart still holds the croissant that lacks Tepung, yet the message is about the money:
    // the payment is checked before the ingredients.
    panel->process();
    EXPECT_TRUE(waitForSnackbar(retail, QStringLiteral("Nominal pembayaran kurang")));

    // The database itself fails: that is no refusal, and its own text is not the cashier's.
    cart()->clear();
    // Kopi replaces the croissant, whose missing ingredient would end the sale before the broken
    // write was reached.
    cart()->addItem(item("kopi", "Kopi", 12500), 1);
    breakOrderWrites();
    panel->payExact();
    panel->process();
    EXPECT_TRUE(waitForSnackbar(retail, QStringLiteral("Gagal memproses pesanan")));
    EXPECT_FALSE(panel->isBusy());
    EXPECT_EQ(cart()->state().lines.size(), 1);

    // While another sale or hold of the till runs, scanning and editing the cart wait.
    container.read(checkoutBusyProvider)->set(true);
    // Read directly after the flag is set, with no wait, so the lock has to take effect within
    // set() itself. A delay would leave a moment in which a scan could still change the cart.
    EXPECT_FALSE(retail->searchField()->isEnabled());
    EXPECT_FALSE(retail->table()->isEnabled());
    container.read(checkoutBusyProvider)->set(false);
    EXPECT_TRUE(retail->searchField()->isEnabled());
    EXPECT_TRUE(retail->table()->isEnabled());
}

TEST_F(RetailPosViewTest, WithoutCashTheFirstDeliveredMethodIsTheDefault)
{
    // Cash is switched off before the view exists, so the panel makes its first choice of method
    // without it.
    runAsync([db = db] {
        db->connection().execute(QStringLiteral(
            "UPDATE setting_payment_methods SET status = 'Inactive' WHERE name = 'cash'"));
    }).waitForFinished();
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return retail->panel()->selectedMethod().has_value(); }));
    EXPECT_EQ(retail->panel()->selectedMethod(), QStringLiteral("transfer"));
}

// The panel has to notice a change made to the table behind its back: the test writes one row and
// neither invalidates a provider nor reopens the page.
TEST_F(RetailPosViewTest, AMethodMirroredFromTheCloudShowsWithoutAnyOtherWrite)
{
    AppRouterView view(container);
    RetailPosView *retail = open(view);
    ASSERT_NE(retail, nullptr);
    // Waits until the methods have been loaded once. The new row then cannot be part of the first
    // load and must arrive through a later refresh.
    ASSERT_TRUE(waitUntil([&] { return retail->findChild<QWidget *>("retailMethod_cash"); }));

    // The mirror's commit is the only write.
    runAsync([db = db] {
        db->connection().execute(
            QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, status) "
                           "VALUES ('ovo', 'A6 OVO', 'cashless', 'Active')"));
    }).waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return retail->findChild<QWidget *>("retailMethod_ovo"); }));
}

// The page opens with the retail face by default, and the mode lives in a provider outside the
// page, so it is still in force when the page is left and opened again.
TEST_F(RetailPosViewTest, TheCashierPageOpensRetailAndSwitchesToTheCatalogue)
{
    AppRouterView view(container);
    ASSERT_NE(open(view), nullptr);
    auto *toggle = view.findChild<QWidget *>(QStringLiteral("posRetailToggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_NE(view.findChild<QWidget *>(QStringLiteral("clearCartAction")), nullptr);
    container.read(posRetailModeProvider)->set(false);
    ASSERT_TRUE(waitUntil([&] {
        auto *page = view.findChild<PosPage *>();
        return page && !page->retailView() && page->grid();
    }));
    // The choice holds on the next visit while the application runs.
    container.read(routerProvider)->go(QStringLiteral("/homePage"));
    container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
    ASSERT_TRUE(waitUntil([&] {
        auto *page = view.findChild<PosPage *>();
        return page && page->grid();
    }));
    // The grid is showing, so the page has settled by now and a missing retail view is the result
    // of the kept choice, not of a page still loading.
    EXPECT_EQ(view.findChild<PosPage *>()->retailView(), nullptr);
}

// The face a switch replaces waits for the event loop to be deleted; a page closed before then
// takes it along, so nothing is left to use the container later.
TEST_F(RetailPosViewTest, AFaceReplacedJustBeforeThePageCloses)
{
    {
        AppRouterView view(container);
        ASSERT_NE(open(view), nullptr);
        container.read(posRetailModeProvider)->set(false);
        // Checked without waiting on purpose. A wait would run the event loop and could delete the
        // old face before the view is closed by the end of this block.
        ASSERT_EQ(view.findChild<PosPage *>()->retailView(), nullptr);
    }
    // Looks at every widget still alive, since one that had lost its parent would not be found
    // through a view.
    for (QWidget *widget : QApplication::allWidgets())
        EXPECT_EQ(qobject_cast<AppShell *>(widget), nullptr);
}

// A 200-character name in the cart: on the phone's cart sheet and in the desktop's order panel
// the name takes two lines ending in "…", and the line's buttons and amount stay in view.
TEST_F(RetailPosViewTest, ALongNameInTheCartLeavesTheButtonsAndTheAmountInside)
{
    // The cart lines and the phone's bottom bar checked here belong to the catalogue face, so the
    // retail face is turned off for both window sizes.
    container.read(posRetailModeProvider)->set(false);
    // The phrase has 42 characters, so five of them make 210, cut to 200. It can wrap between
    // words, while the other name below is 200 letters without a space and has nowhere to break.
    const QString words =
        QStringLiteral("Kopi susu gula aren dengan es krim vanila ").repeated(5).left(200);
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        // The cart lives in the container and outlasts the view of the previous size, so its lines
        // would be added up without this.
        cart()->clear();
        CartItem kopi = item("kopi", "Kopi", 12500);
        kopi.name = words;
        cart()->addItem(kopi, 2);
        CartItem roti = item("roti", "Roti", 7750);
        roti.name = QString(200, QLatin1Char('R'));
        cart()->addItem(roti, 1);
        AppRouterView view(container);
        view.resize(size);
        view.show();
        container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
        ASSERT_TRUE(waitUntil([&] {
            auto *page = view.findChild<PosPage *>();
            return page && page->grid();
        }));
        // On the narrow window the cart lines are in a sheet that must be opened first; on the
        // wide one they are already beside the catalogue.
        if (size.width() < 600) {
            auto *bar = view.findChild<PosBottomBar *>();
            ASSERT_NE(bar, nullptr);
            bar->openSheet();
            ASSERT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(bar) != nullptr; }));
        }
        QWidget *line = nullptr;
        // Existing is not enough: the line needs a width from the layout before its text can be
        // measured.
        ASSERT_TRUE(waitUntil([&] {
            line = view.findChild<QWidget *>(QStringLiteral("cartLine_kopi"));
            return line && line->isVisible() && line->width() > 0;
        }));
        // The page has slid into place.
        ASSERT_TRUE(waitUntil([&] {
            return view.findChild<PosPage *>()->mapTo(&view, QPoint(0, 0)) == QPoint(0, 0);
        }));
        expectInsideWindow(&view);
        for (const char *id : {"cartLine_kopi", "cartLine_roti"}) {
            SCOPED_TRACE(id);
            const auto *tile = view.findChild<QWidget *>(QString::fromLatin1(id));
            ASSERT_NE(tile, nullptr);
            const auto *name = tile->findChild<BdElidedLabel *>(QStringLiteral("lineName"));
            ASSERT_NE(name, nullptr);
            // Asks the label how it breaks its text at its present width, so the check follows the
            // real layout and not a fixed number of characters.
            const QStringList shown = name->linesAt(name->width());
            ASSERT_EQ(shown.size(), 2);
            EXPECT_TRUE(shown.last().endsWith(QChar(0x2026)));
            // A label lower than its two lines need would cut off the second one, even though the
            // line count above is right.
            EXPECT_GE(name->height(), name->heightForWidth(name->width()));
        }
    }
    cart()->clear();
}

// Goods are sold from one branch, so the selector in the title must be set to ask for a concrete
// one.
TEST_F(RetailPosViewTest, ThePhoneCatalogueTitleOffersConcreteBranchesOnly)
{
    container.read(posRetailModeProvider)->set(false);
    AppRouterView view(container);
    view.resize(QSize(390, 844));
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
    ASSERT_TRUE(waitUntil([&] {
        auto *page = view.findChild<PosPage *>();
        return page && page->grid();
    }));
    BranchPageTitle *title = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Searched within the cashier page, as another page may have a branch title of its own.
        title = view.findChild<PosPage *>()->findChild<BranchPageTitle *>();
        return title && title->isVisible();
    }));
    EXPECT_TRUE(title->selector()->options().requireConcrete);
}

// The window's width overrules the retail flag without changing it: the flag is never touched
// here, and widening the window alone brings the retail face back.
TEST_F(RetailPosViewTest, APhoneGetsTheCatalogueFaceAndAWideWindowTheRetailFace)
{
    AppRouterView view(container);
    view.resize(390, 844);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
    ASSERT_TRUE(waitUntil([&] {
        auto *page = view.findChild<PosPage *>();
        return page && page->grid();
    }));
    // Kept across the resize below, which relies on the page staying the same object and only
    // exchanging its face.
    auto *page = view.findChild<PosPage *>();
    EXPECT_EQ(page->retailView(), nullptr);
    // Content that is too wide shows up in one of two ways: a visible scroll area gets a
    // horizontal range above 0, or the page grows wider than the window. The lambda looks afresh
    // on each call, so it serves both sizes.
    const auto fitsTheWidth = [&] {
        for (const QScrollArea *area : page->findChildren<QScrollArea *>())
            if (area->isVisible() && area->horizontalScrollBar()->maximum() > 0)
                return false;
        return page->width() <= view.width();
    };
    EXPECT_TRUE(fitsTheWidth());

    // The retail flag holds: a wide window shows the retail face, all of it in view.
    view.resize(1280, 800);
    ASSERT_TRUE(waitUntil([&] { return page->retailView() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return page->retailView()->panel()->isVisible(); }));
    EXPECT_TRUE(fitsTheWidth());
    const QWidget *process = page->retailView()->panel()->processButton();
    // Maps the button's right edge into the window's coordinates. The panel can be visible and
    // still reach past the edge, which would cut off the button that completes the sale.
    EXPECT_LE(process->mapTo(&view, QPoint(process->width(), 0)).x(), view.width());
}

} // namespace
