/*
 * Drives the selling screens of a point-of-sale app through real Qt widgets and checks what the
 * cashier sees and what lands in the cart. Each test builds a Till, which holds the provider
 * container, the catalogue data and scripted checkout actions, then builds a view on that
 * container and usually shows it in a Host window. Clicks and direct calls go into the view, and
 * results are read back from its labels or from the cart state the two share. Provider overrides
 * go in before the view that reads them is built. Much of the work finishes later on the event
 * loop, so checks poll with waitUntil or pause briefly before reading a result.
 */
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_scanner_view.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/pos/pos_catalog_providers.h"
#include "ui/pos/cart_review_panel.h"
#include "ui/pos/pos_cart_actions.h"
#include "ui/pos/pos_cart_side.h"
#include "ui/pos/pos_catalog_view.h"
#include "ui/pos/pos_page_actions.h"
#include "ui/pos/pos_scan_page.h"
#include "application/products/product_providers.h"
#include "data/sync/branch_price_store.h"
#include "foundation/utils/run_async.h"
#include "application/settings/feature_flags.h"
#include "application/core/cloud/asset_cache_providers.h"
#include "support/fake_asset_cache.h"
#include "support/pos_catalogue.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// Builds a cart item from one short id, so tests can predict the rest: item("kopi") has itemId
// "kopi", productId "p-kopi" and name "kopi". The text is copied into QStrings, so the pointer
// only has to stay valid during the call.
CartItem item(const char *id, qint64 price = 10000, bool tracked = true)
{
    return CartItem{.itemId = QString::fromLatin1(id),
                    .productId = QStringLiteral("p-") + QString::fromLatin1(id),
                    .name = QString::fromLatin1(id),
                    .price = price,
                    .stockEnabled = tracked};
}

// A window of the given size holding one view.
struct Host
{
    // Only sizes the window here. It becomes visible in show(), once the view is in place, so the
    // view's first layout already uses the test's size.
    explicit Host(QSize size) { window.resize(size); }

    // Returns the same pointer with its own type, so a test can create a view and keep it in one
    // statement. Call it once per Host, because a QWidget accepts only one layout.
    template<typename W>
    W *show(W *view)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the view to the layout makes the window its parent, so a view created with new is
        // deleted along with the Host.
        layout->addWidget(view);
        window.show();
        return view;
    }

    // Destroyed with the Host. Tests declare the Till before the Host, so the view goes first and
    // never outlives the container it reads from.
    QWidget window;
};

// Waits for a label whose whole text equals the given one; a partial match does not count. Returns
// false when the wait runs out, so it suits text that appears only after an asynchronous load.
bool showsText(QWidget *root, const QString &text)
{
    return waitUntil([&] {
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            // isVisibleTo() asks whether the label would show if root were shown. A label on a
            // hidden page is skipped, and the answer does not depend on the window really being on
            // screen.
            if (label->text() == text && label->isVisibleTo(root))
                return true;
        }
        return false;
    });
}

// A till whose checkout road, pickers and table binding the test scripts.
struct Till : PosCatalogue
{
    Till()
    {
        // The base class has already built the container when this runs. The actions capture this,
        // so a Till has to stay at one address while its container is in use.
        container.overrideWith<PosCartActions>(posCartActionsProvider, [this](ProviderRef &) {
            PosCartActions actions;
            // The member is read when the check runs, not when the actions are built, so a test
            // may change validates after constructing the Till.
            actions.validate = [this](QWidget *) { return QtFuture::makeReadyFuture(validates); };
            actions.hold = [this](QWidget *) {
                ++holds;
                return QtFuture::makeReadyFuture(true);
            };
            actions.openPayment = [this](QWidget *) { ++payments; };
            actions.pickCustomer = [](QWidget *) {};
            // Answers at once with whatever table holds at that moment, standing in for a picker
            // the cashier would tap.
            actions.pickTable = [this](QWidget *, std::optional<QString>) {
                return QtFuture::makeReadyFuture(table);
            };
            // The prefix makes it visible that the cart stores the id returned here and not the
            // picked one: table "t3" ends up in the cart as "local-t3".
            actions.ensureLocalId = [](const PosTableChoice &t) {
                return QtFuture::makeReadyFuture(QStringLiteral("local-") + t.id);
            };
            return actions;
        });
    }

    // Switches the tables feature for this till. Tests call it before building the view, so the
    // view starts out with the right flag.
    void tables(bool on)
    {
        container.overrideWithValue(
            featureEnabledProvider(QStringLiteral("feature_tables_enabled")), on);
    }

    // Answer of the scripted stock check that stands between the pay button and the payment
    // screen.
    bool validates = true;
    // Counts how often payment was opened; nothing is really paid.
    int payments = 0;
    int holds = 0;
    // What the table picker returns. Empty means the cashier left the picker without choosing.
    std::optional<PosTableChoice> table;
};

// Waits for a confirmation to become the active modal widget and returns it, or null if none
// appears in time or the active modal is another kind of widget. Callers assert on the result
// before using it.
BdConfirmDialog *shownConfirm()
{
    BdConfirmDialog *dialog = nullptr;
    (void)waitUntil([&] {
        dialog = qobject_cast<BdConfirmDialog *>(QApplication::activeModalWidget());
        return dialog != nullptr;
    });
    return dialog;
}

} // namespace

// Walks the three reasons an empty catalogue can have and checks that each gets its own title.
// Only the failed search offers a button, since clearing the search is something the cashier can
// do from there.
TEST(PosCatalogViewTest, EmptyCatalogueSaysWhyAndClearsTheSearch)
{
    const struct
    {
        const char *name;
        const char *search;
        bool stockOnly;
        bool stocked; // one product without stock exists
        const char *title;
        bool action;
    } cases[] = {
        {"search matches nothing", "zzz", true, true, "Produk tidak ditemukan", true},
        {"nothing in stock", "", true, true, "Tidak ada produk berstok", false},
        {"no products", "", false, false, "Tidak ada produk", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new till for each case keeps the search text and the stock filter of one case out of
        // the next.
        Till till;
        if (c.stocked) {
            till.product("kopi", "Kopi");
            till.item("kopi-1", "kopi");
        }
        Host host({390, 844});
        int cleared = 0;
        auto *grid = host.show(new PosProductGrid(
            till.container, [](const ProductListItem &) {},
            [&] {
                ++cleared;
                // The grid only reports the tap; emptying the search is left to this callback.
                // Without it the title checked after the click would never change.
                till.container.read(productSearchProvider)->set(QString());
            }));
        // Set while the catalogue watches them: the search lives only as long as a reader.
        till.container.read(posStockOnlyProvider)->set(c.stockOnly);
        till.container.read(productSearchProvider)->set(QString::fromLatin1(c.search));
        ASSERT_TRUE(showsText(grid, QString::fromLatin1(c.title)));
        // A null button means the empty state offers no action.
        EXPECT_EQ(bool(grid->emptyState()->actionButton()), c.action);
        if (c.action) {
            EXPECT_EQ(grid->emptyState()->messageLabel()->text(),
                      QStringLiteral("Tidak ada produk yang cocok dengan “zzz”."));
            EXPECT_EQ(grid->emptyState()->actionButton()->label(),
                      QStringLiteral("Hapus Pencarian"));
            grid->emptyState()->actionButton()->click();
            EXPECT_EQ(cleared, 1);
            // With the search gone, the unstocked product is still filtered out.
            EXPECT_TRUE(showsText(grid, QStringLiteral("Tidak ada produk berstok")));
        }
    }
}

// The same five products are shown at both widths: 390 gives a list and 1280 a grid. A tap on the
// sold-out first entry still has to reach the callback, flagged as sold out, because the view
// itself does not block it.
TEST(PosCatalogViewTest, PhoneShowsTheListTabletsTheGridAndSoldOutTapsStillAdd)
{
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        Till till;
        // With the stock filter on, the sold-out product would be hidden and there would be
        // nothing to tap.
        till.container.read(posStockOnlyProvider)->set(false);
        // "Air" sorts first and is sold out; four more fill a desktop row.
        till.product("kopi", "Air");
        till.item("kopi-1", "kopi");
        till.stock("kopi-1", 0);
        for (const char *name : {"Bakso", "Cilok", "Dawet", "Es"}) {
            till.product(name, name);
            till.item(QString::fromLatin1(name) + "-1", name);
        }
        Host host(size);
        QList<ProductListItem> tapped;
        auto *grid = host.show(new PosProductGrid(
            till.container, [&](const ProductListItem &row) { tapped << row; }, [] {}));
        // Rows load asynchronously. All five have to be there before positions are compared, as
        // index 4 is used below.
        ASSERT_TRUE(waitUntil([&] { return grid->list()->rows()->rowCount() == 5; }));
        EXPECT_EQ(grid->showsGrid(), size.width() > 600);
        // The model can have its rows before the view has placed them, so this gives the layout
        // time to run before the rectangles are read.
        QTest::qWait(50);
        // Rectangles are in viewport coordinates, which is why the click below goes to the
        // viewport and not to the list.
        const QRect cell = grid->list()->visualRect(grid->list()->viewIndexOfRow(0));
        const QRect fourth = grid->list()->visualRect(grid->list()->viewIndexOfRow(3));
        const QRect fifth = grid->list()->visualRect(grid->list()->viewIndexOfRow(4));
        if (grid->showsGrid()) {
            // Four columns at 1280 wide: the fourth cell on the first line, the fifth below.
            EXPECT_EQ(fourth.top(), cell.top());
            EXPECT_GT(fifth.top(), cell.top());
        } else {
            // In a list each product has its own line, so the fourth already starts lower than the
            // first.
            EXPECT_GT(fourth.top(), cell.top());
        }
        QTest::mouseClick(grid->list()->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(tapped.size(), 1);
        EXPECT_TRUE(tapped.first().soldOut);
    }
}

// Offline in pro, a tile shows the branch's own price, the one its sale charges; an item
// without one shows its own.
TEST(PosCatalogViewTest, OfflineATileShowsTheBranchPrice)
{
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        Till till;
        till.container.overrideWithValue(appModeProvider, AppMode::Pro);
        // Makes "b1" the branch whose prices count; the price stored for "b2" further down must
        // then have no effect.
        till.container.overrideWithValue(operationalBranchProvider,
                                         std::optional<QString>(QStringLiteral("b1")));
        auto prices = std::make_shared<BranchPriceStore>(*till.syncDb);
        till.container.overrideWithValue(branchPriceStoreProvider, prices);
        till.container.read(posStockOnlyProvider)->set(false);
        till.product("es", "Es Jeruk");
        till.item("es-1", "es", 16000);
        till.product("teh", "Teh");
        till.item("teh-1", "teh", 5000);
        // Statements on the sync database never run on the GUI thread.
        runAsync([prices] {
            // Item "es-1" costs 16000 by itself and 17000 in branch b1, so the tile has to report
            // 17000.
            prices->upsert(
                {.id = "bp-es", .branch = "b1", .item = "es-1", .price = 17000, .cost = {}});
            // This price belongs to another branch. "teh-1" has none in b1, so it keeps its own
            // 5000 and the 9000 must not show up.
            prices->upsert(
                {.id = "bp-b2", .branch = "b2", .item = "teh-1", .price = 9000, .cost = {}});
        }).waitForFinished();
        // The wait above blocks until both prices are written, so the grid's first load already
        // finds them.
        Host host(size);
        QList<ProductListItem> tapped;
        auto *grid = host.show(new PosProductGrid(
            till.container, [&](const ProductListItem &row) { tapped << row; }, [] {}));
        ASSERT_TRUE(waitUntil([&] { return grid->list()->rows()->rowCount() == 2; }));
        QTest::qWait(50);
        // Taps both tiles in display order. "Es Jeruk" sorts before "Teh", which makes tapped[0]
        // the item with a branch price and tapped[1] the one without.
        for (const int row : {0, 1}) {
            const QRect cell = grid->list()->visualRect(grid->list()->viewIndexOfRow(row));
            QTest::mouseClick(grid->list()->viewport(), Qt::LeftButton, {}, cell.center());
        }
        ASSERT_EQ(tapped.size(), 2);
        EXPECT_EQ(tapped[0].name, QStringLiteral("Es Jeruk"));
        EXPECT_EQ(tapped[0].price, 17000);
        EXPECT_EQ(tapped[1].price, 5000);
    }
}

// A category's name shows on its tab as written, "&" and all, and makes no keyboard shortcut.
TEST(PosCatalogViewTest, ACategoryNameWithAnAmpersandShowsAsWrittenOnItsTab)
{
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split);
        Till till;
        till.sql(QStringLiteral("INSERT INTO categories (id, name) VALUES ('c1', 'Es & Jus')"));
        Host host(split ? QSize(1280, 800) : QSize(390, 844));
        auto *bar = host.show(new PosCategoryBar(till.container, split));
        QAbstractButton *tab = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
                // Looks for the part after the ampersand, because the button's own text may hold
                // the "&" in escaped form and need not equal the category name.
                if (button->text().contains(QStringLiteral("Jus")))
                    tab = button;
            }
            return tab != nullptr;
        }));
        // What Qt draws of the text is as wide as the name written out: no "&" taken away.
        const QFontMetrics metrics(tab->font());
        // A Qt button treats a single "&" as a shortcut marker and does not draw it, while "&&" is
        // drawn as one "&". Measuring with TextShowMnemonic follows that rule, and flag 0 measures
        // the name literally, so the widths match only if the ampersand survives.
        EXPECT_EQ(metrics.size(Qt::TextShowMnemonic, tab->text()).width(),
                  metrics.size(0, QStringLiteral("Es & Jus")).width());
        EXPECT_TRUE(QKeySequence::mnemonic(tab->text()).isEmpty());
        tab->click();
        // The selected label must be the plain name, free of any escaping used for drawing.
        EXPECT_EQ(bar->selectedLabel(), QStringLiteral("Es & Jus"));
    }
}

// In pro mode with no stock synced there is nothing to filter by, so the switch is disabled, shows
// off and explains itself in its tooltip.
TEST(PosCatalogViewTest, StockOnlySwitchIsDisabledUntilTheFirstStockSync)
{
    Till till;
    till.container.overrideWithValue(appModeProvider, AppMode::Pro);
    Host host({1280, 800});
    auto *action = host.show(new PosStockOnlyAction(till.container));
    ASSERT_TRUE(waitUntil([&] { return !action->isAvailable(); }));
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(action->isOn());
    EXPECT_EQ(action->toolTip(),
              QStringLiteral("Info stok belum tersedia — menunggu sinkronisasi pertama"));
    // Called directly, since a click on a disabled widget would not arrive. The stored wish is
    // separate from what the switch shows: isOn() was false above, yet the wish has to read true
    // here.
    action->toggle();
    EXPECT_TRUE(till.container.read(posStockOnlyProvider)->state());
}

// With tables on, choosing dine-in is not enough by itself: the order type changes only after a
// table was picked, and the bar then shows the table's name in place of the type.
TEST(PosOrderContextBarTest, DineInGoesThroughTheTablePickerWhenTablesAreOn)
{
    Till till;
    till.tables(true);
    till.cart()->addItem(item("kopi"), 1);
    Host host({390, 844});
    auto *bar = host.show(new PosOrderContextBar(till.container));
    EXPECT_EQ(bar->customerText(), QStringLiteral("Umum"));
    EXPECT_EQ(bar->orderTypeText(), QStringLiteral("Takeaway"));

    // Leaving the picker changes nothing.
    bar->chooseOrderType(int(OrderType::DineIn));
    // Nothing is expected to change, so there is no condition to poll for. The pause gives a late
    // result of the picker time to do harm before the check.
    QTest::qWait(20);
    EXPECT_EQ(till.cart()->state().orderType, OrderType::Takeaway);

    till.table = PosTableChoice{QStringLiteral("t3"), QStringLiteral("Meja 3")};
    bar->chooseOrderType(int(OrderType::DineIn));
    ASSERT_TRUE(waitUntil([&] { return bar->orderTypeText() == QStringLiteral("Meja 3"); }));
    // The picked id "t3" went through ensureLocalId before it reached the cart.
    EXPECT_EQ(till.cart()->state().diningTableId, QStringLiteral("local-t3"));
    EXPECT_EQ(till.cart()->state().orderType, OrderType::DineIn);
    ASSERT_NE(BdSnackbar::shownOn(bar), nullptr);
    EXPECT_EQ(BdSnackbar::shownOn(bar)->message(), QStringLiteral("Meja 3 dipilih"));

    // Going back to takeaway also drops the table, otherwise the order would still be tied to a
    // seat. The checks follow without a wait, so both changes have to happen within the call.
    bar->chooseOrderType(int(OrderType::Takeaway));
    EXPECT_EQ(bar->orderTypeText(), QStringLiteral("Takeaway"));
    EXPECT_FALSE(till.cart()->state().diningTableId);
}

// Opens the menu with a real click and checks its size as well as its effect: three rows, each 48
// high, of which the last one sets delivery.
TEST(PosOrderContextBarTest, TheOrderTypeMenuHasThreeRowsOf48)
{
    Till till;
    till.tables(false);
    Host host({390, 844});
    auto *bar = host.show(new PosOrderContextBar(till.container));
    auto *item = bar->findChild<QWidget *>(QStringLiteral("orderTypeItem"));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    QMenu *menu = nullptr;
    // The menu is looked up by object name on each try, so it may be created as late as the click.
    ASSERT_TRUE(waitUntil([&] {
        menu = bar->findChild<QMenu *>(QStringLiteral("orderTypeMenu"));
        return menu && menu->isVisible();
    }));
    const QList<QAction *> rows = menu->actions();
    ASSERT_EQ(rows.size(), 3);
    for (QAction *row : rows)
        EXPECT_EQ(menu->actionGeometry(row).height(), 48) << row->text().toStdString();
    // A row chooses its type.
    const QPoint delivery = menu->actionGeometry(rows.last()).center();
    // A row can be a widget inside the menu or be painted by the menu itself. The click goes to
    // whichever is under the point, with the point converted to that widget's coordinates.
    QWidget *target = menu->childAt(delivery) ? menu->childAt(delivery) : menu;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(menu, delivery));
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    EXPECT_EQ(till.cart()->state().orderType, OrderType::Delivery);
    EXPECT_EQ(bar->orderTypeText(), QStringLiteral("Delivery"));
}

// With tables off no picker comes in between, so the type is checked straight after the call. An
// order without a customer reads "Umum", both before one is set and after it is removed.
TEST(PosOrderContextBarTest, DineInIsSetAtOnceWithTablesOffAndTheCustomerShows)
{
    Till till;
    till.tables(false);
    Host host({390, 844});
    auto *bar = host.show(new PosOrderContextBar(till.container));
    bar->chooseOrderType(int(OrderType::DineIn));
    EXPECT_EQ(bar->orderTypeText(), QStringLiteral("Dine In"));
    till.cart()->setCustomer(
        CartCustomer{.id = QStringLiteral("c1"), .name = QStringLiteral("Sari")});
    EXPECT_EQ(bar->customerText(), QStringLiteral("Sari"));
    till.cart()->setCustomer(std::optional<CartCustomer>());
    EXPECT_EQ(bar->customerText(), QStringLiteral("Umum"));
}

// A name longer than its half of the bar ends in "…" on its one line, never cut at the edge.
TEST(PosOrderContextBarTest, LongCustomerAndTableNamesEndInAnEllipsisAtPhoneSize)
{
    Till till;
    till.tables(true);
    Host host({390, 844});
    auto *bar = host.show(new PosOrderContextBar(till.container));
    const QString customer = QStringLiteral("Ibu Sari Wulandari Kusumawardhani");
    const QString table = QStringLiteral("Meja Teras Belakang Lantai Dua");
    till.cart()->setCustomer(CartCustomer{.id = QStringLiteral("c1"), .name = customer});
    // Setting a table makes the bar show the table's name, which gives its second half a long text
    // as well.
    till.cart()->setDiningTable(QStringLiteral("t9"), table);
    // The accessors return the full names; only the drawn line is shortened.
    EXPECT_EQ(bar->customerText(), customer);
    EXPECT_EQ(bar->orderTypeText(), table);
    for (const QString &name : {customer, table}) {
        SCOPED_TRACE(name.toStdString());
        QWidget *shown = textWidgetOf(bar, name);
        ASSERT_NE(shown, nullptr);
        const QString line = shownLine(shown);
        EXPECT_TRUE(line.endsWith(QChar(0x2026))) << line.toStdString();
        // What remains without the ellipsis has to be the beginning of the name. The trim covers a
        // cut right after a word, where a space is left before the "…".
        EXPECT_TRUE(name.startsWith(line.chopped(1).trimmed())) << line.toStdString();
        EXPECT_EQ(shown->toolTip(), name);
    }
    expectInsideWindow(&host.window);
}

// The cases run in order on one cart line, so each starts from the note the previous one left.
// Cancelling "pedas" keeps "tanpa gula", saving only spaces removes the note, and "  es sedikit "
// is stored without its outer spaces.
TEST(CartReviewPanelTest, NotesAreSavedTrimmedAndBatalKeepsTheOldOne)
{
    Till till;
    till.cart()->addItem(item("kopi"), 1);
    till.cart()->setLineNote(QStringLiteral("kopi"), QStringLiteral("tanpa gula"));
    const struct
    {
        const char *name;
        const char *typed;
        bool save;
        std::optional<QString> note;
    } cases[] = {{"cancel after editing", "pedas", false, QStringLiteral("tanpa gula")},
                 {"blank note", "   ", true, std::nullopt},
                 {"new note", "  es sedikit ", true, QStringLiteral("es sedikit")}};
    Host host({390, 844});
    auto *panel = host.show(new CartReviewPanel(till.container, [] {}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up anew in each round, so the test does not rely on the button surviving a change
        // of the note.
        auto *noteButton = panel->findChild<QAbstractButton *>(QStringLiteral("noteButton"));
        ASSERT_NE(noteButton, nullptr);
        noteButton->click();
        // QPointer turns null when the dialog is deleted, which is how the test notices that it
        // has closed.
        QPointer<LineNoteDialog> dialog;
        ASSERT_TRUE(waitUntil([&] {
            dialog = host.window.findChild<LineNoteDialog *>();
            return dialog && dialog->isVisible();
        }));
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Catatan kopi"));
        dialog->field()->setText(QString::fromLatin1(c.typed));
        (c.save ? dialog->saveButton() : dialog->cancelButton())->click();
        // Waiting for the deletion also keeps the next round from finding this dialog again.
        ASSERT_TRUE(waitUntil([&] { return !dialog; }));
        EXPECT_EQ(till.cart()->state().lineOf(QStringLiteral("kopi"))->note, c.note);
    }
    auto *noteButton = panel->findChild<QAbstractButton *>(QStringLiteral("noteButton"));
    // The line ends with a note, so its button has to carry the filled mark. It is searched for on
    // each try in case the panel replaces it while updating.
    ASSERT_TRUE(waitUntil([&] {
        noteButton = panel->findChild<QAbstractButton *>(QStringLiteral("noteButton"));
        return noteButton && noteButton->property("filled").toBool();
    }));
}

// One piece is in stock, yet plus raises the quantity from 1 to 2. Two taps on minus then take it
// to 1 and to 0, where the line disappears and the panel shows its empty text.
TEST(CartReviewPanelTest, PlusIgnoresStockAndMinusOnTheLastLineEmptiesTheCart)
{
    Till till;
    till.stock("kopi", 1);
    till.cart()->addItem(item("kopi"), 1);
    Host host({390, 844});
    auto *panel = host.show(new CartReviewPanel(till.container, [] {}));
    panel->findChild<QAbstractButton *>(QStringLiteral("plusButton"))->click();
    EXPECT_EQ(till.qtyOf(QStringLiteral("kopi")), 2);
    QTest::qWait(10);
    for (int i = 0; i < 2; ++i) {
        QAbstractButton *minus = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QAbstractButton *b :
                 panel->findChildren<QAbstractButton *>(QStringLiteral("minusButton"))) {
                // Skips buttons that are hidden in the panel, so the click lands on one the
                // cashier could use.
                if (b->isVisibleTo(panel))
                    minus = b;
            }
            return minus != nullptr;
        }));
        minus->click();
        QTest::qWait(10);
    }
    EXPECT_TRUE(till.cart()->state().isEmpty());
    EXPECT_TRUE(showsText(panel, QStringLiteral("Keranjang kosong")));
}

// Loads a held order that also has a table, so both banners appear at once and their order can be
// compared.
TEST(CartReviewPanelTest, ResumedOrderBannerComesBeforeTheTableBanner)
{
    Till till;
    CartState resumed;
    resumed.lines = {CartLine::of(item("kopi", 10000, false), 1)};
    resumed.resumedOrderId = QStringLiteral("o1");
    resumed.resumedOrderNumber = QStringLiteral("ORD-7");
    resumed.diningTableId = QStringLiteral("t3");
    resumed.diningTableName = QStringLiteral("Meja 3");
    resumed.orderType = OrderType::DineIn;
    (void)till.cart()->loadValidated(resumed);
    // The load is not finished when the call returns, so the panel is built only once the cart has
    // its line.
    ASSERT_TRUE(waitUntil([&] { return !till.cart()->state().isEmpty(); }));
    Host host({1280, 800});
    auto *panel = host.show(new CartReviewPanel(
        till.container, [] {}, [] {}));
    ASSERT_TRUE(showsText(panel, QStringLiteral("Melanjutkan pesanan ORD-7")));
    QStringList order;
    // findChildren walks the widget tree in child order. The comparison is therefore about the
    // order in the tree, not about measured positions on screen.
    for (const QLabel *label : panel->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("Melanjutkan pesanan ORD-7")
            || label->text() == QStringLiteral("Meja 3"))
            order << label->text();
    }
    EXPECT_EQ(order, (QStringList{"Melanjutkan pesanan ORD-7", "Meja 3"}));
    EXPECT_EQ(panel->holdButton()->label(), QStringLiteral("Simpan"));
    EXPECT_EQ(panel->payButton()->label(), QStringLiteral("Bayar"));
    // Releasing the table also turns the dine-in order back into takeaway, so no dine-in order is
    // left without its table.
    panel->findChild<QAbstractButton *>(QStringLiteral("releaseTableButton"))->click();
    EXPECT_FALSE(till.cart()->state().diningTableName);
    EXPECT_EQ(till.cart()->state().orderType, OrderType::Takeaway);
}

// The pay button first asks the stock check. A false answer has to leave the payment count at 0
// and a true one has to open payment exactly once.
TEST(PosCartSideTest, PaymentOpensOnlyWhenTheStockCheckPasses)
{
    for (const bool validates : {false, true}) {
        SCOPED_TRACE(validates);
        Till till;
        till.validates = validates;
        till.cart()->addItem(item("kopi"), 1);
        Host host({390, 844});
        auto *bar = host.show(new PosBottomBar(till.container));
        bar->payButton()->click();
        // In the failing case there is no event to wait for, so both cases use the same fixed
        // pause before counting.
        QTest::qWait(20);
        EXPECT_EQ(till.payments, validates ? 1 : 0);
    }
}

// The sheet follows its content: in an 800 high window it is 576 with ten lines and 240 with one.
// Removing the last line closes it, as an empty cart has nothing to review.
TEST(PosCartSideTest, CartSheetFitsItsLinesAndClosesWhenTheCartEmpties)
{
    Till till;
    // The temporary byte array lives until the end of this statement, long enough for item() to
    // copy the id. The ids run from "i0" to "i9".
    for (int i = 0; i < 10; ++i)
        till.cart()->addItem(item(QStringLiteral("i%1").arg(i).toLatin1().constData()), 1);
    Host host({390, 800});
    auto *bar = host.show(new PosBottomBar(till.container));
    bar->openSheet();
    auto *sheet = host.window.findChild<PosCartSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->height(), 576);
    for (int i = 1; i < 10; ++i)
        till.cart()->remove(QStringLiteral("i%1").arg(i));
    // Read right after the removals without waiting, so the sheet has to adjust its height as the
    // cart changes.
    EXPECT_EQ(sheet->height(), 240);
    // Becomes null once the sheet is deleted, so the wait below sees a real close and not just a
    // hidden sheet.
    QPointer<BdBottomSheet> shown(BdBottomSheet::shownOn(bar));
    ASSERT_TRUE(shown);
    till.cart()->remove(QStringLiteral("i0"));
    EXPECT_TRUE(waitUntil([&] { return !shown; }));
}

// Scanned lines stay on the page until they are handed over. Going back reports no lines, and the
// cart keeps exactly what it had before.
TEST(PosScanPageTest, NothingScannedDisablesTheButtonAndBackLeavesTheCart)
{
    Till till;
    till.product("kopi", "Kopi");
    till.item("kopi-1", "kopi", 18000, "sellable", QStringLiteral("899001"));
    till.cart()->addItem(item("teh"), 1);
    const CartState before = till.cart()->state();
    Host host({390, 844});
    // The outer optional tells whether the callback ran at all, the inner one whether it brought
    // lines. Leaving with back has to give a filled outer and an empty inner value.
    std::optional<std::optional<QList<ScannedLine>>> result;
    auto *page = host.show(new PosScanPage(till.container, [&](auto lines) { result = lines; }));
    // The expected notice is built from the platform's name, so the check holds on whichever
    // system runs the test.
    EXPECT_EQ(page->scanner()->noticeLabel()->text(),
              BdScannerView::notice(BdScannerView::platformName()));
    EXPECT_TRUE(showsText(page, QStringLiteral("Belum ada item dipindai")));
    EXPECT_FALSE(page->addButton()->isEnabled());
    EXPECT_EQ(page->addButton()->label(), QStringLiteral("Tambahkan ke Keranjang"));

    // A fake code source: the same code twice, and one that matches nothing.
    for (const char *code : {"899001", "000", "899001"})
        page->codeRead(QString::fromLatin1(code));
    // Codes are looked up asynchronously. "899001" read twice gives one line with quantity 2, and
    // "000" adds nothing.
    ASSERT_TRUE(
        waitUntil([&] { return !page->lines().isEmpty() && page->lines().first().qty == 2; }));
    EXPECT_EQ(page->lines().size(), 1);
    // The number on the button counts pieces, not lines: one line of 2 reads "(2 item)".
    EXPECT_EQ(page->addButton()->label(), QStringLiteral("Tambahkan ke Keranjang (2 item)"));
    EXPECT_TRUE(page->addButton()->isEnabled());

    page->back();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(till.cart()->state(), before);
}

// The action is disabled while the cart is empty and follows the cart at once. Two ways of
// declining come first, then one confirmation, on the same cart of two pieces.
TEST(PosPageActionsTest, ClearingTheCartAsksFirstAndOnlyAYesEmptiesIt)
{
    Till till;
    Host host({1280, 800});
    auto *clear = host.show(new ClearCartAction(till.container));
    EXPECT_FALSE(clear->action()->isEnabled());
    EXPECT_EQ(clear->action()->toolTip(), QStringLiteral("Bersihkan keranjang"));
    till.cart()->addItem(item("kopi"), 2);
    ASSERT_TRUE(clear->action()->isEnabled());

    // Batal, then closing the dialog without a choice, both keep the cart.
    for (const bool viaCancel : {true, false}) {
        SCOPED_TRACE(viaCancel ? "Batal" : "dismissed");
        QTest::mouseClick(clear->action(), Qt::LeftButton);
        BdConfirmDialog *dialog = shownConfirm();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Bersihkan keranjang?"));
        if (viaCancel)
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            dialog->reject();
        // The old dialog has to be gone before the next click, otherwise shownConfirm() could
        // return it again.
        ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }));
        EXPECT_EQ(till.qtyOf(QStringLiteral("kopi")), 2);
    }

    QTest::mouseClick(clear->action(), Qt::LeftButton);
    BdConfirmDialog *dialog = shownConfirm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->label(), QStringLiteral("Hapus"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return till.cart()->state().isEmpty(); }));
    EXPECT_FALSE(clear->action()->isEnabled());
}

// Compares the menu entries of two tills, one without tables and an empty cart, one with tables
// and a filled cart. The table entry exists only with the module on, and hold and clear are
// enabled only when the cart has lines.
TEST(PosPageActionsTest, OverflowMenuFollowsTheModulesTheCartAndTheStockFilter)
{
    // Flattens the entries into strings so that order, text and state are compared in one go: a
    // disabled "Simpan" becomes "Simpan (off)".
    const auto texts = [](const QList<PosMenuEntry> &entries) {
        QStringList out;
        for (const PosMenuEntry &entry : entries)
            out << entry.text + (entry.enabled ? QString() : QStringLiteral(" (off)"));
        return out;
    };
    Till till;
    till.tables(false);
    Host host({390, 844});
    auto *menu = host.show(new PosOverflowMenu(till.container));
    EXPECT_EQ(menu->button()->toolTip(), QStringLiteral("Menu lainnya"));
    EXPECT_EQ(texts(menu->entries()),
              QStringList({"Simpan (off)", "Stok tersedia", "Bersihkan (off)"}));
    // Nothing to hold or clear: the entries do nothing.
    menu->select(PosMenu::Hold);
    EXPECT_EQ(till.holds, 0);

    Till tables;
    tables.tables(true);
    // Has no parent and is never shown, so no Host owns it and the test deletes it itself.
    auto *withTables = new PosOverflowMenu(tables.container);
    tables.cart()->addItem(item("kopi"), 1);
    EXPECT_EQ(texts(withTables->entries()),
              QStringList({"Pilih meja", "Simpan", "Stok tersedia", "Bersihkan"}));
    tables.table = PosTableChoice{QStringLiteral("t3"), QStringLiteral("Meja 3")};
    withTables->select(PosMenu::Table);
    // Once a table is set, the first entry names it instead of offering the choice.
    ASSERT_TRUE(waitUntil(
        [&] { return withTables->entries().first().text == QStringLiteral("Meja: Meja 3"); }));
    withTables->select(PosMenu::Hold);
    EXPECT_EQ(tables.holds, 1);

    // The stock filter entry mirrors the switch and inverts the wish.
    const auto stockEntry = [&] { return withTables->entries().at(2); };
    // The switch shows the effective filter while select() flips the stored wish, and the two can
    // differ. That is why the entry is compared with the effective value again after the flip.
    EXPECT_EQ(stockEntry().switchOn, tables.container.read(posStockOnlyEffectiveProvider));
    const bool before = tables.container.read(posStockOnlyProvider)->state();
    withTables->select(PosMenu::StockOnly);
    EXPECT_NE(tables.container.read(posStockOnlyProvider)->state(), before);
    EXPECT_EQ(stockEntry().switchOn, tables.container.read(posStockOnlyEffectiveProvider));
    // Deleted here, before the till it reads from is destroyed at the end of the test.
    delete withTables;
}

// Covers the path from a click on the button to an empty cart, including the same confirmation
// that the separate clear action uses.
TEST(PosPageActionsTest, OverflowMenuOpensItsRowsAndClearRunsThroughTheConfirmation)
{
    Till till;
    till.tables(true);
    till.cart()->addItem(item("kopi"), 1);
    Host host({390, 844});
    auto *menu = host.show(new PosOverflowMenu(till.container));
    QTest::mouseClick(menu->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->shownMenu() && menu->shownMenu()->isVisible(); }));
    QList<QWidget *> rows;
    int separators = 0;
    // Rows are widgets wrapped in QWidgetAction. An ordinary action would not be collected, and
    // the row count below would then fail.
    for (QAction *action : menu->shownMenu()->actions()) {
        if (action->isSeparator())
            ++separators;
        else if (auto *row = qobject_cast<QWidgetAction *>(action))
            rows << row->defaultWidget();
    }
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(rows.at(0)->height(), 48);
    // With tables on there are four rows and clearing is the last. The click goes straight to the
    // row's widget.
    QTest::mouseClick(rows.at(3), Qt::LeftButton);
    BdConfirmDialog *dialog = shownConfirm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Bersihkan keranjang?"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return till.cart()->state().isEmpty(); }));
}

// A wide picture has to fill its box with its sides cropped. Green has to appear while red and
// blue stay out of sight, in the list as well as in the grid.
TEST(PosCatalogViewTest, ACloudPictureCoversItsBoxInsteadOfStretching)
{
    const QString fileId = QStringLiteral("3f2b1c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        Till till;
        auto assets = std::make_shared<FakeAssetCache>();
        assets->putWidePicture(fileId);
        // The type is spelled out because the provider holds a pointer to the base class, while
        // assets points to the fake.
        till.container.overrideWithValue<std::shared_ptr<AssetCache>>(directusAssetCacheProvider,
                                                                      assets);
        till.container.read(posStockOnlyProvider)->set(false);
        till.product("kopi", "Kopi", "Single", SqlValue(), fileId);
        till.item("kopi-1", "kopi");
        till.stock("kopi-1", 5);
        Host host(size);
        auto *grid = host.show(new PosProductGrid(
            till.container, [](const auto &) {}, [] {}));
        ASSERT_TRUE(waitUntil([&] { return grid->list()->rows()->rowCount() == 1; }));
        QWidget *viewport = grid->list()->viewport();
        // Pixels are counted only once the picture is drawn. Before that, the two zero checks
        // below would pass without proving anything.
        ASSERT_TRUE(waitUntil([&] { return pixelsOf(viewport, QColor(0, 255, 0)) > 400; }));
        EXPECT_EQ(pixelsOf(viewport, QColor(255, 0, 0)), 0);
        EXPECT_EQ(pixelsOf(viewport, QColor(0, 0, 255)), 0);
    }
}

TEST(PosCatalogViewTest, APictureKeptInTheCloudFileStoreIsDrawn)
{
    const QString fileId = QStringLiteral("3f2b1c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");
    // One flat colour lets the test recognise the picture by counting pixels of exactly that
    // value.
    const QColor magenta(255, 0, 255);
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        Till till;
        auto assets = std::make_shared<FakeAssetCache>();
        assets->putPicture(fileId, magenta);
        till.container.overrideWithValue<std::shared_ptr<AssetCache>>(directusAssetCacheProvider,
                                                                      assets);
        till.container.read(posStockOnlyProvider)->set(false);
        till.product("kopi", "Kopi", "Single", SqlValue(), fileId);
        till.item("kopi-1", "kopi");
        till.stock("kopi-1", 5); // not sold out, so drawn at full strength
        Host host(size);
        auto *grid = host.show(new PosProductGrid(
            till.container, [](const auto &) {}, [] {}));
        ASSERT_TRUE(waitUntil([&] { return grid->list()->rows()->rowCount() == 1; }));
        // Fetched through the asset cache and drawn in place of the initials.
        EXPECT_TRUE(waitUntil([&] { return pixelsOf(grid->list()->viewport(), magenta) > 400; }));
        // Shows that the picture was really requested from the asset cache.
        EXPECT_FALSE(assets->fetched().isEmpty());
    }
}
