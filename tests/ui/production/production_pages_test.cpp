/*
 * Drives the production pages through their widgets against a seeded database: the history, the
 * batch form, a product's recipe list and the recipe editor, each at a narrow and a wide window
 * size. Tests write rows or rename tables with sql() to set up stock levels and failing reads,
 * then wait until the widgets show the result, since pages load through the event loop. Forms are
 * pushed over a page, and PushedPage::top(page) returning null tells that the form has closed and
 * the page below is back. The last test goes through the router and the shell instead, with a
 * session of its own.
 */
#include "ui/production/production_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_select.h"
#include "application/production/production_form_notifier.h"
#include "application/production/recipe_editor_notifier.h"
#include "ui/production/product_production_page.h"
#include "ui/production/production_form_page.h"
#include "ui/production/recipe_editor_page.h"
#include "support/production_bakery.h"
#include "support/signed_in_fixture.h"
#include "ui/catalogue_page_fixture.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

struct ProductionPagesTest : CataloguePageFixture, ::testing::TestWithParam<QSize>
{
    ProductionPagesTest()
    {
        // The reads follow the stock branch; a lite shop has none.
        container.overrideWithValue(operationalBranchProvider, std::optional<QString>());
        // Seeds the products and recipes but no runs, so the history starts empty in each test
        // until history() is called.
        seedProductionBakery([this](const QString &s, const SqlArgs &a) { sql(s, a); });
    }

    // Adds three production runs. It may be called while the history page is open; that page then
    // has to read again to show them.
    void history()
    {
        seedProductionHistory([this](const QString &s, const SqlArgs &a) { sql(s, a); });
    }

    // Waits for the first read to finish. An empty history also counts as Data, so this works with
    // or without history().
    ProductionPage *openHistory()
    {
        auto *page = show(new ProductionPage(container), GetParam());
        EXPECT_TRUE(
            waitUntil([&] { return page->asyncView()->mode() == BdAsyncView::Mode::Data; }));
        return page;
    }

    // Waits for a page of type W to appear under the host and be visible. Returns null when there
    // is none, so callers assert on the result before using it.
    template<typename W>
    W *pushed()
    {
        W *found = nullptr;
        (void)waitUntil([&] {
            found = host->findChild<W *>();
            return found && found->isVisible();
        });
        return found;
    }

    // Chooses an option as a user would, through the popup menu. The text must match exactly, and
    // the first match wins. The return type is void because ASSERT_NE can only be used in such a
    // function; a failure there ends pick, not the calling test.
    static void pick(BdSelect *select, const QString &text)
    {
        select->openPopup();
        ASSERT_NE(select->popup(), nullptr);
        for (QAction *action : select->popup()->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no option " << text.toStdString();
    }
};

// Each TEST_P below runs twice, once per size, and has to hold in both layouts.
INSTANTIATE_TEST_SUITE_P(Sizes, ProductionPagesTest,
                         ::testing::Values(QSize(390, 844), QSize(1280, 800)));

TEST_P(ProductionPagesTest, TheHistoryTellsStockOnSaleAndVoidRunsApart)
{
    history();
    ProductionPage *page = openHistory();
    const QList<ProductionHistoryCard *> &cards = page->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->titleText(), "Roti Tawar");
    // The time is formatted with the app's own helper, so the check does not depend on how dates
    // are written. The same goes for the Money::format calls.
    EXPECT_EQ(cards[0]->metaText(), "PRD-260310003 · " + DateX::dateTime(1773140400));
    EXPECT_EQ(cards[0]->summaryText(),
              "Produksi Stok · Qty 10 · HPP " + Money::format(qint64(85000)));
    EXPECT_EQ(cards[2]->titleText(), "Kopi Susu · Dingin");
    EXPECT_EQ(cards[2]->summaryText(),
              "Produksi Saat Terjual · Qty 3 · HPP " + Money::format(qint64(37500)));
    const struct
    {
        QRgb badge;
        bool chip;
        bool voidButton;
    } expected[] = {{ProductionHistoryCard::stockColor, false, true},
                    {ProductionHistoryCard::stockColor, true, false},
                    {ProductionHistoryCard::onSaleColor, false, false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->badgeColor().rgba(), expected[i].badge);
        EXPECT_EQ(cards[i]->showsVoidChip(), expected[i].chip);
        EXPECT_EQ(cards[i]->voidButton() != nullptr, expected[i].voidButton);
    }
    EXPECT_EQ(cards[0]->voidButton()->toolTip(), "Batalkan produksi");
}

TEST_P(ProductionPagesTest, AnEmptyHistoryInvitesARecipeAndF5ReadsAgain)
{
    ProductionPage *page = openHistory();
    EXPECT_TRUE(page->emptyState()->isVisible());
    EXPECT_EQ(page->emptyState()->titleLabel()->text(), "Belum ada produksi");
    EXPECT_EQ(page->emptyState()->messageLabel()->text(),
              "Atur BOM pada produk, lalu buat produksi stok.");
    history();
    page->setFocus();
    // The runs were written behind the open page, so F5 is what brings them in.
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 3; }));
    EXPECT_FALSE(page->emptyState()->isVisible());
}

TEST_P(ProductionPagesTest, AVoidOfSoldLoavesIsRefusedWithTheirCountThenGoesThrough)
{
    history();
    // Ten loaves were made and six sold, so the balance is 10 - 6 = 4. Voiding the run would take
    // back ten, which gives the "4/10" in the refusal.
    sql("INSERT INTO stocks (item, type, qty, stock, created_at) VALUES"
        " ('roti', 'Out', -6, 4, 1773144000)");
    ProductionPage *page = openHistory();
    page->cards()[0]->voidButton()->click();
    BdConfirmDialog *dialog = confirmDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Batalkan produksi?");
    EXPECT_EQ(dialog->confirmButton()->text(), "Batalkan produksi");
    dialog->cancelButton()->click();
    // Gives a void that was started by mistake the time to show its message; after a cancel there
    // must be none.
    QTest::qWait(50);
    EXPECT_EQ(snackbar(page), QString());

    page->cards()[0]->voidButton()->click();
    confirmDialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return snackbar(page) == "Stok produk jadi tidak cukup untuk dibatalkan (4/10)."; }));
    EXPECT_FALSE(page->cards()[0]->showsVoidChip());

    // Brings the balance back to 4 + 6 = 10, with a later time than the sale, so the same void now
    // has enough stock.
    sql("INSERT INTO stocks (item, type, qty, stock, created_at) VALUES"
        " ('roti', 'In', 6, 10, 1773144100)");
    page->cards()[0]->voidButton()->click();
    confirmDialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return snackbar(page) == "Produksi dibatalkan"; }));
    ASSERT_TRUE(
        waitUntil([&] { return !page->cards().isEmpty() && page->cards()[0]->showsVoidChip(); }));
}

TEST_P(ProductionPagesTest, TheBatchFormShowsNeedsAgainstStockAndSavesABatch)
{
    ProductionPage *page = openHistory();
    page->openForm();
    auto *form = pushed<ProductionFormPage>();
    ASSERT_NE(form, nullptr);
    // Without a product there are no needs to check against stock, so the form can't be confirmed
    // yet.
    EXPECT_EQ(form->componentsMessage(), "Pilih produk untuk melihat kebutuhan bahan.");
    EXPECT_FALSE(form->confirmButton()->isEnabled());
    // The select is created only after the candidates have loaded and is null until then.
    ASSERT_TRUE(waitUntil([&] { return form->candidateSelect() != nullptr; }));
    pick(form->candidateSelect(), "Roti Tawar");
    ASSERT_TRUE(waitUntil([&] { return form->needLabels().size() == 2; }));
    // One loaf takes 3 eggs and 250 g, so two need 6 and 500 g. With 5 eggs in stock only the
    // first balance is marked as an error. The cost doubles too: 2 × 8500 = 17000.
    type(form->quantityField(), "2");
    EXPECT_EQ(form->needLabels()[0]->text(), "6 btr");
    EXPECT_EQ(form->balanceLabels()[0]->text(), "Stok 5");
    EXPECT_EQ(form->balanceLabels()[0]->property("bdTone").toString(), "error");
    EXPECT_EQ(form->needLabels()[1]->text(), "500 g");
    EXPECT_EQ(form->balanceLabels()[1]->property("bdTone").toString(), "muted");
    EXPECT_EQ(form->estimateLabel()->text(), "Estimasi total HPP: " + Money::format(qint64(17000)));

    // The button stays enabled despite the shortage; the refusal comes on saving and names the
    // ingredient with both amounts.
    form->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return snackbar(form) == "Stok bahan tidak cukup. Telur Ayam: tersedia 5, perlu 6";
    }));

    // An empty field counts as zero instead of keeping the last number, so needs and estimate drop
    // to 0 and saving is refused.
    type(form->quantityField(), "");
    EXPECT_EQ(form->needLabels()[0]->text(), "0 btr");
    EXPECT_EQ(form->estimateLabel()->text(), "Estimasi total HPP: " + Money::format(qint64(0)));
    form->confirmButton()->click();
    EXPECT_EQ(snackbar(form), "Jumlah produk jadi harus lebih dari nol");

    // One loaf needs 3 of the 5 eggs, so this batch goes through.
    type(form->quantityField(), "1");
    form->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return PushedPage::top(page) == nullptr; }));
    // The form is gone by now, so the message has to appear on the page below it.
    EXPECT_EQ(snackbar(page), "Produksi berhasil disimpan");
    // Closing the form reads the history again.
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 1; }));
    EXPECT_EQ(page->cards()[0]->summaryText(),
              "Produksi Stok · Qty 1 · HPP " + Money::format(qint64(8500)));
}

TEST_P(ProductionPagesTest, AProductOfRawMaterialsOnlyHasNoItemToSetUp)
{
    auto *page = show(new ProductProductionPage(container, "p-tepung"), GetParam());
    ASSERT_TRUE(waitUntil([&] { return page->showsEmpty(); }));
    EXPECT_EQ(page->emptyState()->titleLabel()->text(), "Item tidak ditemukan");
    EXPECT_EQ(page->emptyState()->messageLabel()->text(),
              "Simpan item produk sebelum mengatur bahan baku.");
}

TEST_P(ProductionPagesTest, TheProductPageListsRecipesAndReadsAgainAfterTheEditorSaves)
{
    auto *page = show(new ProductProductionPage(container, "p-kopi"), GetParam());
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 2; }));
    EXPECT_TRUE(page->hintLabel()->isVisible());
    QStringList lines;
    for (int i = 0; i < 2; ++i)
        lines << page->nameLabels()[i]->text() + " | " + page->summaryLabels()[i]->text();
    // Sorted because the order of the items is not what this test checks.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"Dingin | Produksi Saat Terjual · 3 bahan · HPP "
                                      + Money::format(qint64(12500)),
                                  "Panas | Belum diatur"}));

    // This item has no recipe yet, so the editor opens with one blank row and nothing to delete.
    page->openEditor("kopi-panas", "Panas");
    auto *empty = pushed<RecipeEditorPage>();
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(waitUntil([&] { return empty->shownView() == empty->editorView(); }));
    EXPECT_EQ(empty->title(), "Panas");
    EXPECT_FALSE(empty->deleteAction()->isVisible());
    ASSERT_EQ(empty->rows().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return empty->rows()[0].card->isVisible(); }));
    // A recipe keeps at least one row, so the remove button is hidden while there is only one and
    // appears on both once a second is added.
    EXPECT_FALSE(empty->rows()[0].remove->isVisible());
    EXPECT_EQ(empty->modeHint()->text(),
              "Bahan berkurang saat transaksi produksi; stok produk jadi bertambah.");
    empty->addButton()->click();
    ASSERT_EQ(empty->rows().size(), 2);
    // New rows show once the event loop runs.
    EXPECT_TRUE(waitUntil([&] {
        return empty->rows()[0].remove->isVisible() && empty->rows()[1].remove->isVisible();
    }));
    // Leaves without saving, so the blank recipe is not stored.
    PushedPage::pop(empty);

    page->openEditor("kopi-dingin", "Dingin");
    RecipeEditorPage *editor = nullptr;
    // The editor is looked up afresh on each turn, and waiting for the editor view makes sure that
    // the recipe has loaded before its rows are read.
    ASSERT_TRUE(waitUntil([&] {
        editor = host->findChild<RecipeEditorPage *>();
        return editor && editor->isVisible() && editor->shownView() == editor->editorView();
    }));
    EXPECT_TRUE(editor->deleteAction()->isVisible());
    ASSERT_EQ(editor->rows().size(), 3);
    EXPECT_EQ(editor->rows()[0].qty->text(), "100");
    // Going from 100 to 2 lowers the cost from 12500 to 11030: 1470 less for 98 units, so this
    // ingredient costs 15 per unit. The estimate follows the typing, before anything is saved.
    type(editor->rows()[0].qty, "2");
    EXPECT_EQ(editor->estimateLabel()->text(),
              "Estimasi HPP per produk: " + Money::format(qint64(11030)));
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return PushedPage::top(page) == nullptr; }));
    EXPECT_EQ(snackbar(page), "Resep produksi disimpan");
    // The new cost in the list comes from a fresh read after the save. All labels are searched, so
    // the position of the item doesn't matter.
    ASSERT_TRUE(waitUntil([&] {
        for (QLabel *label : page->summaryLabels()) {
            if (label->text().endsWith(Money::format(qint64(11030))))
                return true;
        }
        return false;
    }));
}

TEST_P(ProductionPagesTest, FailedReadsSayWhatFailedAndOfferARetry)
{
    ProductionPage *history = openHistory();
    history->openForm();
    auto *form = pushed<ProductionFormPage>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] { return form->candidateSelect() != nullptr; }));
    // Renaming the table makes the next read fail. It is done after the candidates have loaded, so
    // only the read of the needs is hit.
    sql("ALTER TABLE production_recipe_items RENAME TO gone");
    pick(form->candidateSelect(), "Roti Tawar");
    // Looks for a visible label with exactly this text. Visibility matters because a page can hold
    // labels of views that are not shown at the moment.
    const auto shows = [](QWidget *page, const QString &text) {
        return waitUntil([&] {
            for (const QLabel *label : page->findChildren<QLabel *>()) {
                if (label->text() == text && label->isVisible())
                    return true;
            }
            return false;
        });
    };
    EXPECT_TRUE(shows(form, "Kebutuhan bahan gagal dimuat."));
    // With the needs unknown, the form must not be confirmed even though a product is chosen.
    EXPECT_FALSE(form->confirmButton()->isEnabled());
    // The table has to be back before the retry is clicked, or the second read would fail as well.
    sql("ALTER TABLE gone RENAME TO production_recipe_items");
    auto *retry = form->findChild<BdButton *>("productionRetry");
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return form->needLabels().size() == 2; }));
    EXPECT_TRUE(form->confirmButton()->isEnabled());
    PushedPage::pop(form);

    sql("ALTER TABLE production_recipes RENAME TO gone");
    // Pushed directly over the history page, since this test needs only the editor and its failing
    // first read.
    auto *editor = new RecipeEditorPage(container, "roti", "Roti Tawar");
    PushedPage::push(history, editor);
    ASSERT_TRUE(waitUntil([&] { return editor->shownView() == editor->failureView(); }));
    EXPECT_TRUE(shows(editor, "Data resep belum dapat dimuat."));
    // While the recipe can't be read, the editor has this general title and not the item name it
    // was given.
    EXPECT_EQ(editor->title(), "Atur Bahan Baku");
    sql("ALTER TABLE gone RENAME TO production_recipes");
    editor->findChild<BdButton *>("productionRetry")->click();
    ASSERT_TRUE(waitUntil([&] { return editor->shownView() == editor->editorView(); }));
    // The retry fills the editor in place: two rows, matching the two needs that the form showed
    // for the same bread.
    EXPECT_EQ(editor->rows().size(), 2);
}

TEST(ProductionRouteTest, TheRouteShowsThePageInTheShellWithItsActions)
{
    SignedInContainer session;
    session.setUp();
    session.enableAll();
    AppRouterView view(session.container);
    view.resize(1280, 800);
    view.show();
    // The page is reached by its route, so this also checks that the route is registered and leads
    // into the shell.
    session.container.read(routerProvider)->go(QString::fromLatin1(ProductionPage::route));
    ProductionPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = view.findChild<ProductionPage *>()); }));
    AppShell *shell = AppShell::of(page);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->options().title, "Produksi");
    EXPECT_EQ(shell->options().description, "Ubah bahan baku menjadi stok produk jadi.");
    QStringList tips;
    // Only the tooltips are compared, which fixes both the set of actions and their order.
    for (QWidget *action : shell->options().actions)
        tips << action->toolTip();
    EXPECT_EQ(tips, (QStringList{"Muat ulang", "Buat produksi"}));
    // The shell options hold a plain widget, so the cast also checks that it is a BdButton before
    // its label is read.
    auto *floating = qobject_cast<BdButton *>(shell->options().floatingAction);
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->label(), "Buat Produksi");
    // The whole button lies inside the shell.
    ASSERT_TRUE(waitUntil([&] { return floating->isVisible(); }));
    EXPECT_TRUE(shell->rect().contains(floating->geometry()));
    floating->click();
    // The button has to open the same batch form that the history page opens through openForm().
    EXPECT_TRUE(waitUntil([&] { return view.findChild<ProductionFormPage *>() != nullptr; }));
}

} // namespace
