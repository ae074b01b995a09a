/*
 * Drives the categories page and its form sheet through seeded rows, search, saving and deleting,
 * once at phone and once at desktop size. Each test builds its own CataloguePageFixture, since the
 * role is chosen when that is constructed. Page loads, sheets and list refreshes arrive later than
 * the call that causes them, so the helpers poll before the checks go on.
 */
#include "ui/categories/categories_page.h"

#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/categories/category_form_sheet.h"
#include "ui/catalogue_page_fixture.h"
#include "support/wait.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct CategoriesPageTest : ::testing::TestWithParam<QSize>
{
    // Rows are best added before open(), so that the first load already finds them.
    void category(CataloguePageFixture &f, const QString &id, const QString &name)
    {
        f.sql("INSERT INTO categories (id, name) VALUES (?, ?)", {id, name});
    }

    CategoriesPage *open(CataloguePageFixture &f, bool inShell = false)
    {
        // The page is owned by the fixture's window and dies with it. Waiting for the end of
        // loading keeps later checks from reading rows or empty states too early.
        auto *page = f.show(new CategoriesPage(f.container, inShell), GetParam());
        EXPECT_TRUE(
            waitUntil([&] { return page->asyncView()->mode() != BdAsyncView::Mode::Loading; }));
        return page;
    }

    // Looks for the form inside the sheet, not just for a sheet, and gives null when none appears
    // in time, hence the ASSERT_NE after each use.
    static CategoryFormSheet *sheetOn(QWidget *page)
    {
        CategoryFormSheet *form = nullptr;
        (void)waitUntil([&] {
            BdBottomSheet *sheet = BdBottomSheet::shownOn(page);
            form = sheet ? sheet->findChild<CategoryFormSheet *>() : nullptr;
            return form != nullptr;
        });
        return form;
    }

    static bool sheetGone(QWidget *page)
    {
        return waitUntil([&] { return BdBottomSheet::shownOn(page) == nullptr; });
    }
};

TEST_P(CategoriesPageTest, EditorsGetTheAddControlsAndACashierOnlyLooks)
{
    {
        // Each block has its own fixture, so the next role starts with an empty database and a new
        // container.
        CataloguePageFixture f;
        CategoriesPage *page = open(f);
        ASSERT_NE(page->appBar(), nullptr);
        ASSERT_NE(page->appBarAddButton(), nullptr);
        EXPECT_EQ(page->appBarAddButton()->label(), "+ Tambah");
        EXPECT_EQ(page->noCategories()->titleLabel()->text(), "Belum ada kategori");
        ASSERT_NE(page->noCategories()->actionButton(), nullptr);
        EXPECT_EQ(page->noCategories()->actionButton()->label(), "Tambah Kategori");
        // isVisibleTo asks about the field's own state within the page: with no categories there
        // is nothing to search.
        EXPECT_FALSE(page->searchField()->isVisibleTo(page));
    }
    {
        CataloguePageFixture f(StaffRole::Kasir);
        category(f, "c1", "Minuman");
        CategoriesPage *page = open(f);
        EXPECT_EQ(page->appBarAddButton(), nullptr);
        EXPECT_EQ(page->noCategories()->actionButton(), nullptr);
        // One row shows the list did load, so the missing buttons above come from the role and not
        // from an unfinished page.
        ASSERT_EQ(page->rows().size(), 1);
        EXPECT_FALSE(page->rows().first()->isTappable());
    }
    {
        CataloguePageFixture f;
        CategoriesPage *page = open(f, true);
        EXPECT_EQ(page->appBar(), nullptr); // the shell's scaffold carries title and action
    }
}

TEST_P(CategoriesPageTest, SearchIsTrimmedAndIgnoresCase)
{
    CataloguePageFixture f;
    category(f, "c1", "Kopi Susu");
    category(f, "c2", "Makanan");
    category(f, "c3", "kopi hitam");
    CategoriesPage *page = open(f);
    ASSERT_TRUE(waitUntil([&] { return page->shownNames().size() == 3; }));

    struct Case
    {
        QString query;
        QStringList names;
    };
    // Trimmed and compared without case, "  KOPI " finds "Kopi Susu" and "kopi hitam"; blanks
    // alone trim to nothing and bring back all three; "teh" finds none.
    const QList<Case> cases{
        {"  KOPI ", {"Kopi Susu", "kopi hitam"}},
        {"   ", {"Kopi Susu", "Makanan", "kopi hitam"}},
        {"teh", {}},
    };
    for (const Case &c : cases) {
        f.type(page->searchField(), c.query);
        // Read straight after type(), so the filter must have run by the time pending events are
        // handled. Both lists are sorted because only the set of names matters here, not the
        // page's order.
        QStringList sorted = page->shownNames();
        QStringList expected = c.names;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << c.query.toStdString();
        EXPECT_EQ(page->noMatches()->isVisibleTo(page), c.names.isEmpty());
    }
    // Relies on "teh" being the last case, which leaves the page without matches.
    EXPECT_EQ(page->noMatches()->titleLabel()->text(), "Tidak ada kategori cocok");
    EXPECT_EQ(page->noMatches()->messageLabel()->text(), "Coba kata kunci lain.");
}

TEST_P(CategoriesPageTest, SheetChecksTheNameSavesItTrimmedAndDeletesAfterAsking)
{
    CataloguePageFixture f;
    CategoriesPage *page = open(f);
    page->addCategory();
    CategoryFormSheet *form = sheetOn(page);
    ASSERT_NE(form, nullptr);
    // A new category has nothing to delete; the same form opened from a row below must have the
    // button.
    EXPECT_EQ(form->deleteButton(), nullptr);
    // Blanks are not an empty string, so this passes only if the name is trimmed before it is
    // checked. The error is read at once and the same form is used again, so a rejected save must
    // leave the sheet open.
    form->nameField()->setText("   ");
    form->save();
    EXPECT_EQ(form->nameField()->errorText(), "Nama kategori wajib diisi");
    form->nameField()->setText("  Minuman  ");
    form->save();
    ASSERT_TRUE(sheetGone(page));
    EXPECT_EQ(f.snackbar(page), "Kategori disimpan");
    // The exact comparison fails if the outer spaces were kept. Waiting also makes sure there is a
    // row for the click that follows.
    ASSERT_TRUE(waitUntil([&] { return page->shownNames() == QStringList{"Minuman"}; }));

    page->rows().first()->setFocus();
    QTest::mouseClick(page->rows().first(), Qt::LeftButton);
    form = sheetOn(page);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->deleteButton(), nullptr);
    // remove() has to return while the dialog is still open, since the test then looks it up as
    // the active modal widget and answers it.
    form->remove();
    BdConfirmDialog *dialog = f.confirmDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Hapus kategori?");
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel *l) {
        return l->text() == "\"Minuman\" akan dihapus.";
    }));
    dialog->confirmButton()->click();
    ASSERT_TRUE(sheetGone(page));
    EXPECT_EQ(f.snackbar(page), "Kategori dihapus");
    // The deleted category was the only one, so the page falls back to its empty state.
    ASSERT_TRUE(waitUntil([&] { return page->noCategories()->isVisibleTo(page); }));
}

TEST_P(CategoriesPageTest, CashierRefusalIsASaveFailureAndKeepsTheSheet)
{
    CataloguePageFixture f(StaffRole::Kasir);
    // The form is opened on a plain widget because the page gives a cashier no way to reach it.
    auto *host = f.show(new QWidget, GetParam());
    // The outer optional tells whether the callback ran, the inner one whether it brought an id.
    // After the refused save the outer is still empty; after dismissing, the outer is set and the
    // inner is empty.
    std::optional<std::optional<QString>> result;
    showCategoryForm(host, f.container, std::nullopt,
                     [&](std::optional<QString> id) { result = id; });
    CategoryFormSheet *form = sheetOn(host);
    ASSERT_NE(form, nullptr);
    form->nameField()->setText("Kopi");
    form->save();
    ASSERT_TRUE(waitUntil([&] { return f.snackbar(host) == "Gagal menyimpan kategori"; }));
    EXPECT_NE(BdBottomSheet::shownOn(host), nullptr);
    EXPECT_FALSE(result.has_value());
    // Closing without a save must still report back, once the sheet has gone, or a caller waiting
    // for an answer would never get one.
    BdBottomSheet::shownOn(host)->dismiss();
    ASSERT_TRUE(sheetGone(host));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CategoriesPageTest, ::testing::Values(kPhone, kDesktop));

} // namespace
