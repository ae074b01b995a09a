/*
 * Checks the product list page by opening it over a seeded database, clicking it and reading what
 * it shows. The row text test calls the formatting functions directly; the other tests go through
 * PageFixture::open(), which builds the page and its actions and waits for the first load. Reads
 * and deletes finish later on the event loop, so results are polled with waitUntil(), and
 * staysFalse() covers things that must not happen. Some tests write to the tables behind the
 * page's back to see whether it follows.
 */
#include "ui/products/products_page.h"

#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/categories/category_providers.h"
#include "ui/pos/pos_catalog_view.h"
#include "application/products/product_providers.h"
#include "ui/products/product_form_page.h"
#include "application/core/cloud/asset_cache_providers.h"
#include "support/fake_asset_cache.h"
#include "support/wait.h"
#include "ui/products/product_form_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace {

// open() has to run before rows() or loaded(), since both follow the page pointer that it sets.
struct PageFixture : ProductPageFixture
{
    using ProductPageFixture::ProductPageFixture;

    ProductsPage *open(QSize size)
    {
        page = new ProductsPage(container);
        // The actions come as loose widgets; the layout puts them above the page in one frame, so
        // their visibility can be tested.
        actions = page->makeActions();
        auto *frame = new QWidget;
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        for (QWidget *action : std::as_const(actions))
            column->addWidget(action);
        column->addWidget(page, 1);
        show(frame, size);
        // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT
        // macros.
        EXPECT_TRUE(loaded());
        return page;
    }

    // Data mode alone is not enough: a search left over from before may still be filtering the
    // rows, so the search must be empty as well.
    bool loaded()
    {
        return waitUntil([&] {
            return page->asyncView()->mode() == BdAsyncView::Mode::Data
                   && container.read(productFilterProvider).search.isEmpty();
        });
    }

    // Succeeds as soon as the count is reached once; it does not check that the count stays.
    bool rows(int count)
    {
        return waitUntil([&] { return page->rowCount() == count; });
    }

    ProductFormPage *pushedForm()
    {
        // Null when the top page is of another type, so tests use it both to find the form and to
        // prove that none opened.
        return qobject_cast<ProductFormPage *>(PushedPage::top(host.get()));
    }

    ProductsPage *page = nullptr;
    QList<QWidget *> actions;
};

// An unsaved row with the fields the texts depend on. The category is left at its default, which
// is what yields "Tanpa kategori".
ProductListItem listed(ItemRole role, bool stock, qint64 price = 15000, double cost = 9000)
{
    ProductListItem row;
    row.role = role;
    row.stockEnabled = stock;
    row.price = price;
    row.cost = cost;
    return row;
}

} // namespace

TEST(ProductsPageTest, RowTextsFollowRoleAndStock)
{
    // The sellable rows show the price of 15000, while the raw material shows its cost of 9000 as
    // "Nilai Rp9.000".
    const struct
    {
        const char *name;
        ProductListItem row;
        QString tag;
        QString price;
        QString plain;
    } cases[] = {
        {"stock-tracked sellable", listed(ItemRole::Sellable, true), "", "Rp15.000", "Rp15.000"},
        {"sellable without stock", listed(ItemRole::Sellable, false), "Tanpa stok", "Rp15.000",
         "Rp15.000"},
        {"raw material", listed(ItemRole::RawMaterial, true), "Bahan Baku", "Nilai Rp9.000",
         "Bahan baku"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProductRowText::cardTag(c.row), c.tag);
        EXPECT_EQ(ProductRowText::priceLine(c.row), c.price);
        EXPECT_EQ(ProductRowText::plainLine(c.row), c.plain);
    }
    EXPECT_EQ(ProductRowText::categoryLine(listed(ItemRole::Sellable, true)), "Tanpa kategori");
}

TEST(ProductsPageTest, OpensUnfilteredWithAllSelected)
{
    PageFixture f;
    f.sql("INSERT INTO categories (id, name) VALUES ('c1', 'Kopi')");
    f.product("p1", "Kopi Susu", "Single", "c1");
    f.item("i1", "p1", "Kopi Susu", 15000);
    f.product("p2", "Roti");
    f.item("i2", "p2", "Roti", 8000);
    // Both filters are set before opening, as if left by another page. Opening must drop them:
    // with "zzz" kept no row would match, and with c1 kept Roti would be missing from the two
    // rows.
    f.container.read(productSearchProvider)->set("zzz");
    f.container.read(productCategoryFilterProvider)->set(QString("c1"));
    f.open(kPhone);
    EXPECT_TRUE(f.rows(2));
    EXPECT_EQ(f.page->searchField()->text(), "");
    EXPECT_TRUE(waitUntil([&] {
        return qobject_cast<PosCategoryBar *>(f.page->categoryBar())->selectedLabel() == "Semua";
    }));
    // An owner gets tiles at phone size and cards at desktop size; a cashier gets plain rows.
    EXPECT_EQ(f.page->rowStyle(), ProductRowStyle::Tile);

    // A search that finds nothing says so, with no action.
    CataloguePageFixture::type(f.page->searchField(), "teh");
    EXPECT_TRUE(waitUntil([&] {
        return f.page->emptyState()->isVisibleTo(f.page)
               && f.page->emptyState()->titleLabel()->text() == "Tidak ada produk cocok";
    }));
    EXPECT_EQ(f.page->emptyState()->messageLabel()->text(), "Coba kata kunci atau kategori lain.");
    // Unlike the empty catalogue, which does offer a button for the first product.
    EXPECT_EQ(f.page->emptyState()->actionButton(), nullptr);
}

TEST(ProductsPageTest, SelectedCategoryDeletedElsewhereGoesBackToAll)
{
    PageFixture f;
    f.sql("INSERT INTO categories (id, name) VALUES ('c1', 'Kopi'), ('c2', 'Teh')");
    f.open(kPhone);
    // Set after open(), because opening the page resets the category filter.
    f.container.read(productCategoryFilterProvider)->set(QString("c2"));
    ASSERT_TRUE(waitUntil([&] {
        return qobject_cast<PosCategoryBar *>(f.page->categoryBar())->selectedLabel() == "Teh";
    }));
    // Committed elsewhere (the mirror, another page): the categories follow their table.
    f.sql("UPDATE categories SET is_deleted = 1 WHERE id = 'c2'");
    // A filter state without a value means all categories.
    EXPECT_TRUE(waitUntil(
        [&] { return !f.container.read(productCategoryFilterProvider)->state().has_value(); }));
}

TEST(ProductsPageTest, ListAndCountsFollowCommitsMadeElsewhere)
{
    PageFixture f;
    f.product("p1", "Roti");
    f.item("i1", "p1", "Roti", 8000);
    f.open(kDesktop);
    ASSERT_TRUE(f.rows(1));
    // The manage page's product count, watched as that page does.
    f.container.listen<std::shared_ptr<FutureNotifier<CategoryCounts>>>(
        productCategoryCountsProvider, f.page,
        [](const std::shared_ptr<FutureNotifier<CategoryCounts>> &) {});
    // Gives -1 while there is no value, so a pending or failed read cannot pass for a real count.
    const auto total = [&] {
        const auto &state = f.container.read(productCategoryCountsProvider)->state();
        return state.hasValue() ? state.value().total : -1;
    };
    ASSERT_TRUE(waitUntil([&] { return total() == 1; }));

    // Written straight to the tables, as the sync mirror does: no page or use case is told.
    f.product("p2", "Kopi");
    // The product and its item are two separate commits, so the page may reload in between; the
    // waits below look at the end result.
    f.item("i2", "p2", "Kopi", 15000);
    EXPECT_TRUE(f.rows(2));
    EXPECT_TRUE(waitUntil([&] { return total() == 2; }));
    // The row stays in the table with its flag set, so both the list and the count have to leave
    // it out.
    f.sql("UPDATE products SET is_deleted = 1 WHERE id = 'p1'");
    EXPECT_TRUE(f.rows(1));
    EXPECT_TRUE(waitUntil([&] { return total() == 1; }));
}

TEST(ProductsPageTest, EmptyCatalogueOffersTheFirstProduct)
{
    PageFixture f;
    f.open(kDesktop);
    ASSERT_TRUE(waitUntil([&] { return f.page->emptyState()->isVisibleTo(f.page); }));
    EXPECT_EQ(f.page->emptyState()->titleLabel()->text(), "Belum ada produk");
    EXPECT_EQ(f.page->emptyState()->messageLabel()->text(), "Tambahkan produk pertama Anda.");
    ASSERT_NE(f.page->emptyState()->actionButton(), nullptr);
    EXPECT_EQ(f.page->emptyState()->actionButton()->text(), "Tambah Produk");
    QTest::mouseClick(f.page->emptyState()->actionButton(), Qt::LeftButton);
    ASSERT_NE(f.pushedForm(), nullptr);
    // The title tells a new product from an existing one, whose form says "Edit Produk".
    EXPECT_EQ(f.pushedForm()->bar()->title(), "Tambah Produk");
}

TEST(ProductsPageTest, CashierSeesPlainRowsThatOpenNothing)
{
    PageFixture f(StaffRole::Kasir);
    f.product("p1", "Gula");
    f.item("i1", "p1", "Gula", 0, 12000, "raw_material");
    f.open(kPhone);
    ASSERT_TRUE(f.rows(1));
    EXPECT_EQ(f.page->rowStyle(), ProductRowStyle::Plain);
    EXPECT_EQ(f.page->addAction(), nullptr);
    EXPECT_EQ(f.page->tabletAddAction(), nullptr);
    // The add actions do not exist for a cashier, but the way to the categories stays.
    ASSERT_NE(f.page->categoriesAction(), nullptr);
    EXPECT_TRUE(f.page->categoriesAction()->isVisibleTo(f.host.get()));
    EXPECT_EQ(f.page->categoriesAction()->toolTip(), "Kelola kategori");
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    const QRect row = f.page->list()->visualRect(f.page->list()->viewIndexOfRow(0));
    QTest::mouseClick(f.page->list()->viewport(), Qt::LeftButton, {}, row.center());
    // Something that must not happen cannot be waited for, so the condition is watched for a while
    // instead.
    EXPECT_TRUE(staysFalse([&] { return f.pushedForm() != nullptr; }));
    // An empty rectangle means that the row has no delete button.
    EXPECT_TRUE(f.page->deleteButtonRect(0).isEmpty());
}

TEST(ProductsPageTest, DeleteFromACardAsksThenRemoves)
{
    PageFixture f;
    f.product("p1", "Kopi Susu");
    f.item("i1", "p1", "Kopi Susu", 15000);
    f.product("p2", "Gula");
    f.item("i2", "p2", "Gula", 0, 1000, "raw_material");
    // Kopi Susu is made from Gula: the recipe of i1 uses i2. That is what blocks deleting Gula
    // below, while Kopi Susu itself can go.
    f.sql("INSERT INTO production_recipes (id, item, mode) VALUES ('r1', 'i1', 'stock')");
    f.sql("INSERT INTO production_recipe_items (id, recipe, material_item, qty) "
          "VALUES ('r1-1', 'r1', 'i2', 1)");
    f.open(kDesktop);
    ASSERT_TRUE(f.rows(2));
    EXPECT_EQ(f.page->rowStyle(), ProductRowStyle::Card);
    // Rows are looked up by name, so the test does not depend on the sort order. Gives -1 if the
    // name is not listed.
    const auto rowOf = [&](const QString &name) {
        for (int row = 0; row < f.page->rowCount(); ++row) {
            if (f.page->rowAt(row).name == name)
                return row;
        }
        return -1;
    };
    // Returns the open confirm dialog, or null if the click did not bring one up. The row is
    // resolved anew for each click, since the list may have reloaded.
    const auto clickDelete = [&](int row) {
        QTest::mouseClick(f.page->list()->viewport(), Qt::LeftButton, {},
                          f.page->deleteButtonRect(row).center());
        return CataloguePageFixture::confirmDialog();
    };

    // Cancelling changes nothing and says nothing.
    BdConfirmDialog *dialog = clickDelete(rowOf("Kopi Susu"));
    ASSERT_NE(dialog, nullptr);
    // The heading may be the window title or the first label in the dialog; either is accepted.
    EXPECT_EQ(dialog->windowTitle().isEmpty() ? dialog->findChildren<QLabel *>().first()->text()
                                              : dialog->windowTitle(),
              "Hapus produk?");
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("\"Kopi Susu\" beserta variannya akan dihapus."));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(staysFalse([&] { return !f.message().isEmpty(); }));
    // The click on the delete button must not count as a tap on the card, which would open the
    // form.
    EXPECT_EQ(f.pushedForm(), nullptr);

    // A material of another product's recipe is refused with the refusal's own text.
    dialog = clickDelete(rowOf("Gula"));
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Only the start of the refusal is compared, not its full wording.
    EXPECT_TRUE(waitUntil([&] { return f.message().startsWith("Produk tidak dapat"); }));

    // A failure of the database itself is no refusal: its own text is not the user's.
    f.sql("CREATE TRIGGER broken BEFORE UPDATE ON products BEGIN "
          "SELECT RAISE(ABORT, 'disk I/O error'); END");
    // Updates and deletes are both blocked, so the failure comes whether the row is flagged or
    // removed.
    f.sql("CREATE TRIGGER broken_delete BEFORE DELETE ON products BEGIN "
          "SELECT RAISE(ABORT, 'disk I/O error'); END");
    dialog = clickDelete(rowOf("Kopi Susu"));
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return f.message() == "Gagal menghapus produk"; }));
    // The failed delete must leave both products in the list.
    EXPECT_TRUE(f.rows(2));
    // The triggers have to go first, or the last delete would fail in the same way.
    f.sql("DROP TRIGGER broken");
    f.sql("DROP TRIGGER broken_delete");

    dialog = clickDelete(rowOf("Kopi Susu"));
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return f.message() == "Produk dihapus"; }));
    EXPECT_TRUE(f.rows(1));
}

TEST(ProductsPageTest, ATappedCardOpensItsFormAndTheListRefreshesAfter)
{
    PageFixture f;
    f.product("p1", "Kopi");
    f.item("i1", "p1", "Kopi", 15000);
    f.open(kDesktop);
    ASSERT_TRUE(f.rows(1));
    // Both add actions exist for an owner; at desktop size the tablet one is shown and the other
    // hidden.
    EXPECT_TRUE(f.page->tabletAddAction()->isVisibleTo(f.host.get()));
    EXPECT_FALSE(f.page->addAction()->isVisibleTo(f.host.get()));
    const QRect card = f.page->list()->visualRect(f.page->list()->viewIndexOfRow(0));
    QTest::mouseClick(f.page->list()->viewport(), Qt::LeftButton, {}, card.center());
    ProductFormPage *form = nullptr;
    // The assignment inside the condition keeps the form found by the last poll for the steps
    // below.
    ASSERT_TRUE(waitUntil([&] { return (form = f.pushedForm()) != nullptr; }));
    // The name is typed only after loading has ended, so the edit starts from the stored product.
    ASSERT_TRUE(waitUntil([&] { return !form->view()->isLoading(); }));
    EXPECT_EQ(form->bar()->title(), "Edit Produk");
    CataloguePageFixture::type(form->view()->nameField(), "Kopi Tubruk");
    QTest::mouseClick(form->view()->saveButton(), Qt::LeftButton);
    // The count staying at 1 shows that the product was changed and not added again.
    EXPECT_TRUE(waitUntil(
        [&] { return f.page->rowCount() == 1 && f.page->rowAt(0).name == "Kopi Tubruk"; }));
}

// "Kopi Susu" pictured by a file of the cloud file store, which `put` lays in the asset cache.
std::shared_ptr<FakeAssetCache>
openWithCloudPicture(PageFixture &f, QSize size,
                     const std::function<void(FakeAssetCache &, QString)> &put)
{
    // The same id goes into the cache and into products.image; that match is how the row finds its
    // picture.
    const QString fileId = QStringLiteral("3f2b1c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");
    auto assets = std::make_shared<FakeAssetCache>();
    put(*assets, fileId);
    // Replaced before open(), so that the page's first reads already use the fake cache.
    f.container.overrideWithValue<std::shared_ptr<AssetCache>>(directusAssetCacheProvider, assets);
    f.product("kopi", "Kopi Susu");
    f.item("kopi-1", "kopi", "Kopi Susu", 18000);
    f.sql("UPDATE products SET image = ? WHERE id = 'kopi'", {fileId});
    f.open(size);
    return assets;
}

TEST(ProductsPageTest, APictureKeptInTheCloudFileStoreIsDrawn)
{
    const QColor magenta(255, 0, 255);
    for (const QSize size : {kPhone, kDesktop}) {
        SCOPED_TRACE(size.width());
        PageFixture f;
        const auto assets = openWithCloudPicture(
            f, size, [&](FakeAssetCache &a, const QString &id) { a.putPicture(id, magenta); });
        ASSERT_TRUE(f.rows(1));
        // Fetched through the asset cache and drawn in place of the initials.
        EXPECT_TRUE(waitUntil([&] { return pixelsOf(f.page->list()->viewport(), magenta) > 400; }));
        // One fetch, however many times the row is painted during the wait.
        EXPECT_EQ(assets->fetched().size(), 1);
    }
}

// The picture band of a card is drawn square: its corners are the picture's.
TEST(ProductsPageTest, ACardsPictureBandHasSquareCorners)
{
    const QColor magenta(255, 0, 255);
    PageFixture f;
    openWithCloudPicture(f, kDesktop,
                         [&](FakeAssetCache &a, const QString &id) { a.putPicture(id, magenta); });
    ASSERT_TRUE(f.rows(1));
    QWidget *viewport = f.page->list()->viewport();
    ASSERT_TRUE(waitUntil([&] { return pixelsOf(viewport, magenta) > 400; }));
    // The band is measured and its corners are read in this same image, so the screen's scale
    // factor plays no part.
    const QImage shot = viewport->grab().toImage();
    // The band is the box the picture's pixels span: a square band fills its corners too.
    QRect band;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // A null rectangle united with a pixel becomes that pixel, so no start value is
            // needed. Pixels at (10,20) and (12,20) give a band 3 wide and 1 high.
            if (shot.pixelColor(x, y) == magenta)
                band |= QRect(x, y, 1, 1);
        }
    }
    // Stops here if the band is missing or too small for its corners to mean anything.
    ASSERT_GE(band.height(), 100);
    // QRect's corners are inclusive, so these four points lie inside the band. With rounded
    // corners the outermost pixels would show another colour.
    for (const QPoint corner :
         {band.topLeft(), band.topRight(), band.bottomLeft(), band.bottomRight()}) {
        SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
        EXPECT_EQ(shot.pixelColor(corner), magenta);
    }
}

TEST(ProductsPageTest, ACloudPictureCoversItsBoxInsteadOfStretching)
{
    for (const QSize size : {kPhone, kDesktop}) {
        SCOPED_TRACE(size.width());
        PageFixture f;
        openWithCloudPicture(f, size,
                             [](FakeAssetCache &a, const QString &id) { a.putWidePicture(id); });
        ASSERT_TRUE(f.rows(1));
        QWidget *viewport = f.page->list()->viewport();
        // The green middle is waited for first: before any picture is drawn, the checks for no red
        // and no blue would pass for nothing.
        ASSERT_TRUE(waitUntil([&] { return pixelsOf(viewport, QColor(0, 255, 0)) > 400; }));
        // The middle shows; the stripes at the picture's ends are cut away.
        EXPECT_EQ(pixelsOf(viewport, QColor(255, 0, 0)), 0);
        EXPECT_EQ(pixelsOf(viewport, QColor(0, 0, 255)), 0);
    }
}
