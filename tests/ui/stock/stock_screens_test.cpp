/*
 * Exercises the stock screens against a local catalogue database, from text and colour helpers up
 * to the page opened through the router. Shop supplies the rows, Host or a router view gives a
 * widget a phone or desktop window, and a test then types, clicks or changes a provider and reads
 * the outcome from the widget, the provider or the ledger. Loading and saving are asynchronous, so
 * waits for a visible outcome stand between an action and the checks that depend on it. Shops are
 * declared before the windows that use them, so widgets are destroyed before the data they read.
 */
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/pagination/paged_list_model.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_tab_bar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/daos/unit_dao.h"
#include "ui/reports/widgets/report_kpi.h"
#include "application/stock/stock_actions.h"
#include "application/stock/stock_providers.h"
#include "ui/stock/adjust_stock_sheet.h"
#include "ui/stock/stock_cards_page.h"
#include "ui/stock/widgets/stock_colors.h"
#include "ui/stock/stock_export_action.h"
#include "ui/stock/stock_filter_drawer.h"
#include "ui/stock/stock_history_page.h"
#include "ui/stock/stock_page.h"
#include "ui/stock/stock_page_stack.h"
#include "ui/stock/widgets/movements_infinite_table.h"
#include "ui/stock/widgets/stock_rows.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "support/pos_catalogue.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The two widths fall on either side of the layout switch: at 390 the balance tab shows two
// figures and no table, at 1280 three figures and a table.
const QSize kPhone{390, 844};
const QSize kDesktop{1280, 800};

// A window of the given size holding one view.
struct Host
{
    // The size is set before a view is added, so the view meets the intended width from its first
    // layout.
    explicit Host(QSize size) { window.resize(size); }

    template<typename W>
    W *show(W *view)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.show();
        return view;
    }

    QWidget window;
};

// A lite shop over a fresh catalogue: product "Kopi" with the items the test adds.
struct Shop : PosCatalogue
{
    Shop()
    {
        // Points the unit DAO at this shop's database, so the units a test inserts are the ones
        // the adjust sheet finds.
        container.overrideWithValue(unitDaoProvider, std::make_shared<UnitDao>(db));
        product("p-kopi", "Kopi");
    }

    void tracked(const QString &id, const QString &name, qint64 balance,
                 const QString &productId = "p-kopi")
    {
        sql("INSERT INTO items (id, product, type, name, price, cost, item_role, stock_enabled) "
            "VALUES (?, ?, 'Single', ?, 1000, 500.0, 'sellable', 1)",
            {id, productId, name});
        // A zero balance writes no movement, so such an item is tracked but has an empty ledger;
        // the history test relies on this to get an exact row count.
        if (balance != 0)
            stock(id, balance);
    }

    qint64 balanceOf(const QString &item)
    {
        // Sums the ledger itself and not a figure kept by a screen. COALESCE gives 0 for an item
        // without movements.
        return db.connection()
            .select("SELECT COALESCE(SUM(qty),0) FROM stocks WHERE item = ?", {item})
            .first()
            .at(0)
            .toInt();
    }
};

// Replaces a field's text by key events instead of setText, so handlers of user edits run. Each
// key is an edit of its own: "+7" passes through empty and "+" first. The function must return
// void for ASSERT_TRUE, and a failed assertion leaves this helper but not the calling test.
void type(BdTextField *field, const QString &text)
{
    auto *editor = qobject_cast<QLineEdit *>(field->editor());
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// The label texts of a widget that are shown.
bool showsText(QWidget *root, const QString &text)
{
    // Matches the whole text exactly, and polls because the label may appear only after a load.
    return waitUntil([&] {
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(root))
                return true;
        }
        return false;
    });
}

} // namespace

TEST(StockRowsTest, BadgesAndSignedQuantitiesTakeTheirColours)
{
    // The cases sit on the edges: 0 still takes the negative colour, 5 is the last low balance and
    // 6 the first one in the plain text colour.
    const struct
    {
        const char *name;
        qint64 balance;
        QRgb text;
    } badges[] = {{"negative", -1, StockColors::negative},
                  {"zero", 0, StockColors::negative},
                  {"five", 5, StockColors::low},
                  {"six", 6, AppTheme::current().colors.onSurface}};
    for (const auto &c : badges) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stockBadgeColors(c.balance).text, c.text);
    }
    EXPECT_EQ(stockBadgeColors(0).background, StockColors::negativeTint);
    EXPECT_EQ(stockBadgeColors(5).background, StockColors::lowTint);

    // Zero is read differently here than in a badge: as a balance it is coloured negative, but as
    // a moved quantity it takes a plus sign and the positive colour.
    EXPECT_EQ(StockText::signedQty(0), "+0");
    EXPECT_EQ(StockColors::ofQuantity(0), StockColors::positive);
    EXPECT_EQ(StockText::signedQty(-3), "-3");
    EXPECT_EQ(StockColors::ofQuantity(-3), StockColors::negative);

    // A movement with no time and a note of two spaces: the date falls back to "-", while the note
    // is dropped altogether.
    const MovementDetailSheet zero(StockMovementRow{"In", 0, 4, std::nullopt, "Kopi", "  "});
    EXPECT_EQ(zero.chipText(), "Masuk");
    EXPECT_EQ(zero.chipColor(), StockColors::positive);
    EXPECT_EQ(zero.valueOf("Jumlah"), "+0");
    EXPECT_EQ(zero.valueOf("Tanggal"), "-");
    EXPECT_EQ(zero.valueOf("Catatan"), ""); // a blank note is left out
    // The counterpart with a real note: the spaces around it are trimmed, so " Rusak " is shown as
    // "Rusak".
    const MovementDetailSheet out(StockMovementRow{"Out", -3, 1, 1700000000, "", " Rusak "});
    EXPECT_EQ(out.chipText(), "Keluar");
    EXPECT_EQ(out.chipColor(), StockColors::negative);
    EXPECT_EQ(out.valueOf("Jumlah"), "-3");
    EXPECT_EQ(out.valueOf("Catatan"), "Rusak");
}

TEST(AdjustStockSheetTest, FieldsFollowEachOtherAndSaveWritesTheMovement)
{
    Shop shop;
    shop.sql("INSERT INTO measurement_units (id, name, symbol) VALUES ('u-pcs', 'Pcs', 'pcs'), "
             "('u-dus', 'Dus', '')");
    shop.sql("UPDATE products SET unit = 'u-pcs' WHERE id = 'p-kopi'");
    // Adds a second unit with a factor of 12, so a movement booked in the wrong unit shows in the
    // saved row, where u-pcs and factor 1 are expected.
    shop.conversion("c-dus", "p-kopi", "u-dus", 12);
    shop.tracked("i-kopi", "", 10);
    Host host(kPhone);
    auto *sheet = host.show(new AdjustStockSheet(shop.container, {"i-kopi", "Kopi", 10, {}}));
    // The units are loaded after the sheet is built, so the selector must be visible before the
    // form's chosen unit can be checked.
    ASSERT_TRUE(waitUntil([&] { return sheet->unitSelect()->isVisibleTo(sheet); }));
    EXPECT_EQ(sheet->form().chosenUnit()->unitId, "u-pcs");

    // Picks the larger unit first on purpose. A final count typed afterwards is taken in the base
    // unit: 7 against 10 known is 3 out, and the row is saved with u-pcs although u-dus had been
    // chosen.
    sheet->unitSelect()->setValue("u-dus");
    type(sheet->finalField(), "+7");
    // Its own write to the quantity never runs the final field's handler again.
    EXPECT_EQ(sheet->finalField()->text(), "+7");
    EXPECT_EQ(sheet->quantityField()->text(), "3");
    EXPECT_TRUE(sheet->outButton()->isChecked());
    EXPECT_EQ(sheet->finalLabel()->text(), "7");

    QSignalSpy saved(sheet, &AdjustStockSheet::saved);
    sheet->save();
    ASSERT_TRUE(saved.wait());
    EXPECT_EQ(shop.balanceOf("i-kopi"), 7);
    // The seeded movement of 10 is in the ledger too, so the newest row is picked by its id.
    const auto row = shop.db.connection().select(
        "SELECT qty, source_qty, unit, conversion_factor, stock_card FROM stocks "
        "WHERE item = 'i-kopi' ORDER BY id DESC LIMIT 1");
    // qty carries the sign of the movement while source_qty keeps the entered amount without it,
    // here -3 and 3.
    EXPECT_EQ(row.first().at(0).toInt(), -3);
    EXPECT_EQ(row.first().at(1).toInt(), 3);
    EXPECT_EQ(row.first().at(2).toText(), "u-pcs");
    EXPECT_EQ(row.first().at(3).toInt(), 1);
    // The sheet was opened without a card, so the movement belongs to none.
    EXPECT_TRUE(row.first().at(4).isNull());
}

TEST(AdjustStockSheetTest, RefusalsShowTheirTextClearBusyAndKeepTheSheet)
{
    const struct
    {
        const char *name;
        bool breakStore;
        QString text;
    } cases[] = {
        // The stored balance (2) is below what the opener knew (10).
        {"stored balance moved", false, "Stok tidak mencukupi. Tersedia 2, diminta 5."},
        {"store failure", true, "Gagal menyimpan penyesuaian stok"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        // The ledger holds 2 while the sheet is told 10, as if stock had moved after it was
        // opened.
        shop.tracked("i-kopi", "", 2);
        Host host(kPhone);
        auto *sheet = host.show(new AdjustStockSheet(shop.container, {"i-kopi", "Kopi", 10, {}}));
        // The tables go after the sheet is built, so that the failure meets the save.
        if (c.breakStore) {
            // The ledger and the totals kept beside it.
            shop.sql("DROP TABLE stocks");
            shop.sql("DROP TABLE stock_balances");
        }
        QSignalSpy saved(sheet, &AdjustStockSheet::saved);
        sheet->outButton()->click();
        // 5 out fits the 10 the sheet was opened with but not the 2 in the ledger, so the refusal
        // has to come from the stored balance.
        type(sheet->quantityField(), "5");
        sheet->save();
        // Not "until no longer busy": a write that ends before it is looked at never shows busy.
        ASSERT_TRUE(waitUntil([&] { return !sheet->errorText().isEmpty(); }));
        // Once the error text is there the sheet must already be free again; a busy flag left set
        // would keep the user from trying once more.
        EXPECT_FALSE(sheet->isBusy());
        EXPECT_EQ(sheet->errorText(), c.text);
        EXPECT_EQ(saved.count(), 0);
        ASSERT_TRUE(BdSnackbar::shownOn(sheet));
        EXPECT_EQ(BdSnackbar::shownOn(sheet)->message(), c.text);
        EXPECT_FALSE(sheet->saveButton()->isLoading());

        // The note has no part in the refusal, so editing it leaves the message. The quantity
        // does, so changing it clears the message at once.
        type(sheet->noteField(), "x");
        EXPECT_EQ(sheet->errorText(), c.text); // a note edit keeps the error
        type(sheet->quantityField(), "1");
        EXPECT_EQ(sheet->errorText(), "");
    }
}

TEST(StockBalanceTabTest, LowFigureShowsOnTabletsOnlyAndCountsFiveAndBelow)
{
    Shop shop;
    // Four balances around the limit: -1, 0 and 5 count as low and 6 does not, which makes the
    // expected figure 3 while the list still has all 4 rows.
    shop.tracked("a", "A", -1);
    shop.tracked("b", "B", 0);
    shop.tracked("c", "C", 5);
    shop.tracked("d", "D", 6);
    Host desktop(kDesktop);
    auto *tab = desktop.show(new StockBalanceTab(shop.container));
    // The figure exists as soon as the tab is shown at this width; its value arrives later, hence
    // the wait on the next line.
    ASSERT_TRUE(tab->lowFigure());
    ASSERT_TRUE(waitUntil([&] { return tab->lowFigure()->value() == "3"; }));
    EXPECT_EQ(tab->lowFigure()->accent(), StockColors::low);
    EXPECT_EQ(tab->figures()->tiles().size(), 3);
    ASSERT_TRUE(waitUntil([&] { return tab->rows()->rowCount() == 4; }));
    EXPECT_TRUE(tab->showsTable());

    // The same data on a narrow window: the low figure is not built at all, so lowFigure() is null
    // and one tile fewer is counted.
    Host phone(kPhone);
    auto *narrow = phone.show(new StockBalanceTab(shop.container));
    EXPECT_FALSE(narrow->lowFigure());
    EXPECT_EQ(narrow->figures()->tiles().size(), 2);
    EXPECT_FALSE(narrow->showsTable());
}

TEST(StockBalanceTabTest, EmptyStatesSayWhetherTheListWasNarrowed)
{
    // Text that is only spaces counts as no search, so it gets the message for an empty catalogue
    // and not the one for a narrowed list.
    const struct
    {
        const char *name;
        QString search;
        StockLevel level;
        QString title;
        QString message;
    } cases[] = {
        {"nothing tracked", "", StockLevel::All, "Belum ada item ber-stok",
         "Aktifkan \"lacak stok\" pada item produk."},
        {"spaces only", "   ", StockLevel::All, "Belum ada item ber-stok",
         "Aktifkan \"lacak stok\" pada item produk."},
        {"a search", "teh", StockLevel::All, "Tidak ada item cocok",
         "Coba ubah pencarian atau filter."},
        {"a filter", "", StockLevel::Out, "Tidak ada item cocok",
         "Coba ubah pencarian atau filter."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        // Only the filter case has an item, with 6 in stock, which the Out level then hides. In
        // the search case nothing is tracked, so the search text alone decides the message.
        if (c.level == StockLevel::Out)
            shop.tracked("d", "D", 6);
        Host host(kPhone);
        auto *tab = host.show(new StockBalanceTab(shop.container));
        // Set after the tab exists, so the tab has to follow the change and not merely start from
        // it.
        shop.container.read(stockFilterProvider)->set(StockFilter{.level = c.level});
        if (!c.search.isEmpty())
            type(tab->searchField(), c.search);
        // Checked without a wait: the provider receives the trimmed text while the keys are typed,
        // and the clear button goes by that trimmed text as well.
        EXPECT_EQ(shop.container.read(stockBalanceSearchProvider)->state(), c.search.trimmed());
        EXPECT_EQ(tab->clearButton()->isVisibleTo(tab), !c.search.trimmed().isEmpty());
        ASSERT_TRUE(waitUntil([&] {
            return tab->emptyState()->isVisibleTo(tab)
                   && tab->emptyState()->titleLabel()->text() == c.title;
        }));
        EXPECT_EQ(tab->emptyState()->messageLabel()->text(), c.message);
    }
}

TEST(StockFilterDrawerTest, RangeAppliesWhenItsTimerFiresAndResetRestoresTheDefault)
{
    Shop shop;
    Host host(kDesktop);
    auto *drawer = host.show(new StockFilterDrawer(shop.container, [] {}));
    // Reads the provider afresh on each call, so every check sees the current filter and not a
    // copy from before.
    auto filter = [&] { return shop.container.read(stockFilterProvider)->state(); };
    EXPECT_FALSE(drawer->resetButton()->isVisibleTo(drawer));
    EXPECT_FALSE(drawer->rangeRow()->isVisibleTo(drawer));

    drawer->levels()->setValue(int(StockLevel::Custom));
    // The filter is set directly as well, so the range row's appearance does not hinge on whether
    // setValue reports a change made by code.
    shop.container.read(stockFilterProvider)->set(filter().copyWith({.level = StockLevel::Custom}));
    ASSERT_TRUE(drawer->rangeRow()->isVisibleTo(drawer));
    type(drawer->minField(), "5");
    EXPECT_FALSE(filter().min); // not before the pause
    ASSERT_TRUE(drawer->rangeTimer()->isActive());
    EXPECT_EQ(drawer->rangeTimer()->interval(), 350);
    // Fires the pause by hand instead of waiting 350 ms. The timer is stopped first so that it
    // cannot fire a second time on its own, and the signal is invoked by name because QTimer does
    // not let outside code emit it.
    drawer->rangeTimer()->stop();
    QMetaObject::invokeMethod(drawer->rangeTimer(), "timeout");
    EXPECT_EQ(filter().min, 5);
    // The bounds are independent: with 5 typed as the minimum and the other field untouched, the
    // range stays open at the top.
    EXPECT_FALSE(filter().max);
    type(drawer->maxField(), "9");
    drawer->rangeTimer()->stop();
    QMetaObject::invokeMethod(drawer->rangeTimer(), "timeout");
    EXPECT_EQ(filter().max, 9);
    EXPECT_TRUE(drawer->resetButton()->isVisibleTo(drawer));

    // "Semua" hides the range and "Reset" but keeps the bounds stored.
    shop.container.read(stockFilterProvider)->set(filter().copyWith({.level = StockLevel::All}));
    EXPECT_FALSE(drawer->rangeRow()->isVisibleTo(drawer));
    EXPECT_FALSE(drawer->resetButton()->isVisibleTo(drawer));
    EXPECT_EQ(filter().min, 5);
    EXPECT_EQ(filter().max, 9);

    // A category alone is enough to offer the reset, even with the level at All and the stored
    // bounds out of use.
    shop.container.read(stockFilterProvider)->set(filter().copyWith({.categoryId = "cat-1"}));
    EXPECT_TRUE(drawer->resetButton()->isVisibleTo(drawer));
    drawer->resetButton()->click();
    // Comparing the whole filter also proves that the stored 5 and 9 are gone, not just the
    // category.
    EXPECT_EQ(filter(), StockFilter{});
    EXPECT_EQ(drawer->minField()->text(), "");
    EXPECT_FALSE(drawer->resetButton()->isVisibleTo(drawer));

    // A range still waiting when the drawer goes is not applied.
    shop.container.read(stockFilterProvider)->set(StockFilter{.level = StockLevel::Custom});
    type(drawer->minField(), "3");
    // Hiding happens while the typed 3 is still waiting for the pause, so stopping the timer is
    // what keeps it out of the filter.
    drawer->hide();
    EXPECT_FALSE(drawer->rangeTimer()->isActive());
    EXPECT_FALSE(filter().min);
}

TEST(StockFilterDrawerTest, ButtonDotFollowsTheFilterAndTheSidePanelClosesByItsIcon)
{
    Shop shop;
    Host host(kDesktop);
    auto *button = host.show(new StockFilterButton(shop.container));
    // The last case is the subtle one: bounds kept while the level is All narrow nothing, so they
    // must not light the dot.
    const struct
    {
        const char *name;
        StockFilter filter;
        bool dot;
    } cases[] = {{"default", {}, false},
                 {"category", {.categoryId = "c"}, true},
                 {"level", {.level = StockLevel::Low}, true},
                 {"bounds only", {.min = 2}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shop.container.read(stockFilterProvider)->set(c.filter);
        EXPECT_EQ(button->showsDot(), c.dot);
    }

    button->click();
    StockFilterPanel *panel = StockFilterPanel::shownOn(&host.window);
    ASSERT_TRUE(panel);
    // A QPointer turns null when its object is deleted, so the wait below proves that the panel is
    // destroyed and not merely hidden.
    QPointer<StockFilterPanel> alive(panel);
    panel->drawer()->closeButton()->click();
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
}

TEST(StockCardsPageTest, TitlesAndDatesOfCards)
{
    // A card without a title, or with an empty one, is named by its number, and the number is then
    // left out of the subtitle. The time 1773118800 is 05:00 UTC on 10 March 2026, so the date is
    // 10/03/2026 in zones from UTC-5 eastwards.
    const struct
    {
        const char *name;
        StockCard card;
        QString title;
        QString subtitle;
    } cases[] = {
        {"titled",
         {"c1", "SC-260310001", QString("Opname"), 1773118800, false},
         "Opname",
         "SC-260310001 • 10/03/2026"},
        {"no title",
         {"c2", "SC-260310002", std::nullopt, 1773118800, false},
         "SC-260310002",
         "10/03/2026"},
        {"empty title, no time", {"c3", "SC-3", QString(""), std::nullopt, false}, "SC-3", "-"},
        {"spaces kept",
         {"c4", "SC-4", QString("  Gudang "), std::nullopt, false},
         "  Gudang ",
         "SC-4 • -"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StockCardText::titleOf(c.card), c.title);
        EXPECT_EQ(StockCardText::subtitleOf(c.card), c.subtitle);
    }
}

TEST(StockCardsPageTest, CreatingKeepsTheTitleAsTypedAndABlankTitleCreatesNothing)
{
    Shop shop;
    Host host(kPhone);
    auto *cards = new StockCardsPage(shop.container);
    auto *stack = host.show(new StockPageStack(cards));
    stack->push(cards); // the cards page opened over the stock page
    cards->createWith("   ");
    // Lets events that are already queued run before the table is checked.
    QTest::qWait(0);
    EXPECT_TRUE(shop.rows("stock_cards").isEmpty());
    EXPECT_EQ(stack->top(), cards);

    // Spaces around a real title are kept, both in the stored row and on the page; they count only
    // when nothing else was typed.
    cards->createWith("  Opname Maret ");
    // The detail page is pushed only after the write has ended, so a new top of the stack also
    // means that the card is stored.
    ASSERT_TRUE(waitUntil([&] { return stack->top() != cards; }));
    auto *detail = qobject_cast<StockCardDetailPage *>(stack->top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title(), "  Opname Maret ");
    const auto stored = shop.db.connection().select("SELECT id, title FROM stock_cards");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().at(1).toText(), "  Opname Maret ");
    // The page must carry the id of the stored row, because adjustments made from it are booked on
    // that card.
    EXPECT_EQ(detail->cardId(), stored.first().at(0).toText());
    EXPECT_TRUE(showsText(detail, "Belum ada penyesuaian"));
}

TEST(StockCardsPageTest, AFailedCreationShowsAnErrorAndOpensNothing)
{
    Shop shop;
    // Without its table the insert fails, which drives the page down its error path.
    shop.sql("DROP TABLE stock_cards");
    Host host(kPhone);
    auto *cards = new StockCardsPage(shop.container);
    // An unrelated root page lies below, so finding the cards page on top at the end shows that
    // nothing was pushed over it or popped.
    auto *stack = host.show(new StockPageStack(new QWidget));
    stack->push(cards);
    cards->createWith("Opname");
    ASSERT_TRUE(waitUntil([&] { return BdSnackbar::shownOn(cards) != nullptr; }));
    EXPECT_EQ(BdSnackbar::shownOn(cards)->message(), "Gagal membuat kartu stok");
    EXPECT_EQ(stack->top(), cards);
}

TEST(StockHistoryPageTest, LoadsFiftyRowsAtATimeAsTheTableIsScrolled)
{
    Shop shop;
    // A balance of 0 adds no movement, so the loop below gives exactly 120 rows, read as pages of
    // 50, 50 and 20.
    shop.tracked("i1", "", 0);
    for (int i = 0; i < 120; ++i)
        shop.stock("i1", 1);
    Host host(kDesktop);
    auto *page = host.show(new StockHistoryPage(shop.container, "i1", "Kopi"));
    QScrollBar *bar = page->table()->list()->verticalScrollBar();
    for (const int expected : {50, 100, 120}) {
        SCOPED_TRACE(expected);
        // Both conditions are needed: the rows may be in the model while the load is still marked
        // as running, and a scroll at that moment might not ask for the next page.
        ASSERT_TRUE(waitUntil([&] {
            return page->rows()->rowCount() == expected && !page->rows()->isLoadingMore();
        }));
        if (expected == 120)
            break;
        // The view lays new rows out on a later pass: until then the scroll range is the old one,
        // so the end is scrolled to again until the next page is asked for.
        ASSERT_TRUE(waitUntil([&] {
            bar->setValue(bar->maximum());
            return page->rows()->isLoadingMore() || page->rows()->rowCount() > expected;
        }));
    }
    // With all 120 rows loaded, one more scroll to the end must not start another read.
    bar->setValue(bar->maximum());
    EXPECT_TRUE(staysFalse([&] { return page->rows()->isLoadingMore(); }));
    EXPECT_EQ(page->rows()->rowCount(), 120);
    EXPECT_FALSE(page->rows()->hasMore());
    EXPECT_EQ(page->subtitleLabel()->text(), "Kopi");
}

TEST(StockExportActionTest, ShowsTheOutcomeAsASnackbarAndIsIdleAgain)
{
    const struct
    {
        const char *name;
        bool saveFails;
        BdSnackbarKind kind;
        QString text;
    } cases[] = {
        {"saved", false, BdSnackbarKind::Success, "Unduhan selesai: saved.csv"},
        {"write fails", true, BdSnackbarKind::Error, "Gagal membuat Excel/CSV stok"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The three sources stand in for the stock, the shop's name and the file system, so the
        // export runs without a database and writes no file.
        StockExport::Sources sources;
        sources.items = [] { return runAsync([] { return QList<ItemBalance>{}; }); };
        sources.businessName = [] { return runAsync([] { return QStringLiteral("Toko"); }); };
        sources.save = [fails = c.saveFails](const QByteArray &, const QString &) -> QString {
            // An exception from the save step has to reach the user as the error text; the reason
            // "disk full" itself is not shown.
            if (fails)
                throw std::runtime_error("disk full");
            // The message names just the file, so this path gives "saved.csv" without its folder.
            return QStringLiteral("/tmp/unduhan/saved.csv");
        };
        Host host(kDesktop);
        auto *action = host.show(new StockExportActionButton(sources));
        EXPECT_EQ(action->button()->toolTip(), "Ekspor stok (PDF / Excel)");
        action->run(StockExportAction::SaveCsv);
        // Checked before the event loop turns: the button must be busy as soon as run() returns,
        // or a second click could start another export.
        EXPECT_TRUE(action->button()->isBusy());
        ASSERT_TRUE(waitUntil([&] { return !action->isBusy(); }));
        EXPECT_FALSE(action->button()->isBusy());
        ASSERT_TRUE(BdSnackbar::shownOn(action));
        EXPECT_EQ(BdSnackbar::shownOn(action)->kind(), c.kind);
        EXPECT_EQ(BdSnackbar::shownOn(action)->message(), c.text);
    }
}

TEST(StockPageTest, RouteOpensThePageWhosePhoneDrawerClosesByItsIconAndWhichStartsAfresh)
{
    // The shop outlives the session whose container reads its database.
    Shop shop;
    SignedInContainer session;
    session.setUp();
    // The session has the signed-in user and the router, the shop has the data; this makes the
    // session's providers read the shop's database.
    shop.overrideIn(session.container);
    session.container.overrideWithValue(unitDaoProvider, std::make_shared<UnitDao>(shop.db));
    AppRouterView view(session.container);
    view.resize(kPhone);
    view.show();
    AppRouter &router = *session.container.read(routerProvider);
    router.go(QString::fromLatin1(StockPage::route));
    ASSERT_TRUE(waitUntil([&] { return view.findChild<StockPage *>() != nullptr; }));
    StockPage *page = view.findChild<StockPage *>();
    AppShell *shell = AppShell::of(page);
    ASSERT_TRUE(shell);
    // The kit's tabs, sharing the width.
    const auto *tabs = qobject_cast<const BdTabBar *>(page->tabs());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->fit(), BdTabBar::Fit::Fill);

    // Any widget inside the shell can serve as the starting point. At phone width the filter opens
    // in the shell's drawer and not as a side panel.
    openStockFilter(page->balanceTab()->searchField(), session.container);
    // The drawer slides, so the test waits for its end position: 1.0 is fully open and 0.0 fully
    // closed.
    ASSERT_TRUE(waitUntil([&] { return shell->drawerValue() == 1.0; }));
    auto *drawer = view.findChild<StockFilterDrawer *>();
    ASSERT_TRUE(drawer);
    drawer->closeButton()->click();
    EXPECT_TRUE(waitUntil([&] { return shell->drawerValue() == 0.0; }));

    // Leaves a search and a filter behind in the session's providers, which outlive the page.
    // Opening the page again must clear both, not just show an empty field.
    type(page->balanceTab()->searchField(), "kopi");
    session.container.read(stockFilterProvider)->set(StockFilter{.level = StockLevel::Out});
    router.go(QStringLiteral("/syncStatusPage"));
    // The old page has to be gone before the route is opened again, or findChild could return it
    // in place of the new one.
    ASSERT_TRUE(waitUntil([&] { return view.findChild<StockPage *>() == nullptr; }));
    router.go(QString::fromLatin1(StockPage::route));
    ASSERT_TRUE(waitUntil([&] { return view.findChild<StockPage *>() != nullptr; }));
    // The earlier pointer refers to a deleted page, so it is looked up again.
    page = view.findChild<StockPage *>();
    EXPECT_EQ(page->balanceTab()->searchField()->text(), "");
    EXPECT_EQ(session.container.read(stockBalanceSearchProvider)->state(), "");
    EXPECT_EQ(session.container.read(stockFilterProvider)->state(), StockFilter{});
}

TEST(ItemPickerSheetTest, AFailedReadOffersARetryThatReadsAgain)
{
    Shop shop;
    shop.tracked("i1", "Besar", 4);
    // Renaming, unlike dropping, makes the read fail but keeps the rows, so the table can be put
    // back before the retry.
    shop.sql("ALTER TABLE stock_balances RENAME TO stock_balances_away");
    Host host(kPhone);
    auto *picker = host.show(new ItemPickerSheet(shop.container));
    ASSERT_TRUE(waitUntil([&] { return picker->async()->mode() == BdAsyncView::Mode::Error; }));
    ASSERT_TRUE(picker->async()->retryButton());
    shop.sql("ALTER TABLE stock_balances_away RENAME TO stock_balances");
    picker->async()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return picker->items().size() == 1; }));
    EXPECT_EQ(picker->async()->mode(), BdAsyncView::Mode::Data);
    QStringList picked;
    QObject::connect(picker, &ItemPickerSheet::picked, picker,
                     [&](const ItemBalance &item) { picked << item.displayName(); });
    picker->pick(0);
    // The picker hands over the item itself; its display name joins the product "Kopi" and the
    // item "Besar".
    EXPECT_EQ(picked, QStringList{"Kopi · Besar"});
}

TEST(AdjustStockSheetTest, ADismissedSheetReportsNothingSavedOnce)
{
    Shop shop;
    shop.tracked("i1", "", 4);
    Host host(kPhone);
    host.window.show();
    // A list and not a single flag, so that a callback that runs twice is seen as two entries.
    QList<bool> results;
    showAdjustStockSheet(&host.window, shop.container, {"i1", "Kopi", 4, {}}, false,
                         [&](bool saved) { results << saved; });
    BdBottomSheet *sheet = BdBottomSheet::shownOn(&host.window);
    ASSERT_TRUE(sheet);
    sheet->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    // One more turn of the event loop gives a queued second callback the chance to arrive before
    // the count is checked.
    QTest::qWait(0);
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_EQ(shop.balanceOf("i1"), 4);
}

TEST(AdjustStockSheetTest, ALongNameLeavesEveryControlInsideAPhoneWindow)
{
    // The phrase has 20 characters, so 13 repeats make 260, cut to 255. The second name has the
    // same length but no spaces, so wrapping at words cannot help it.
    const QString words = QStringLiteral("Kopi susu gula aren ").repeated(13).left(255);
    const QString solid(255, QLatin1Char('K'));
    for (const QString &name : {words, solid}) {
        SCOPED_TRACE(name.left(20).toStdString());
        Shop shop;
        shop.tracked("i1", "", 4);
        Host host(kPhone);
        host.window.show();
        showAdjustStockSheet(&host.window, shop.container, {"i1", name + " · Besar", 4, {}}, false,
                             [](bool) {});
        BdBottomSheet *sheet = BdBottomSheet::shownOn(&host.window);
        ASSERT_TRUE(sheet);
        // Gives the sheet time to finish opening, since positions are measured below.
        QTest::qWait(400);
        const auto *label = sheet->findChild<BdElidedLabel *>(QStringLiteral("adjustItemLabel"));
        ASSERT_NE(label, nullptr);
        // The ellipsis at the end of the last line shows that the label cut the name instead of
        // growing and pushing the controls out.
        EXPECT_TRUE(label->linesAt(label->width()).last().endsWith(QStringLiteral("…")));
        expectInsideWindow(&host.window);
        // The button is found by its label because showAdjustStockSheet hands back no sheet to
        // ask.
        BdButton *save = nullptr;
        for (BdButton *button : sheet->findChildren<BdButton *>()) {
            if (button->label() == QStringLiteral("Simpan"))
                save = button;
        }
        ASSERT_NE(save, nullptr);
        // Maps the button into window coordinates, since its own geometry is relative to its
        // parent, and then requires the whole rectangle to be inside, not just a corner.
        const QRect shown(save->mapTo(&host.window, QPoint(0, 0)), save->size());
        EXPECT_TRUE(host.window.rect().contains(shown));
    }
}
