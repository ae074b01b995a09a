/*
 * Runs the units page at a phone and a desktop size, from listing to adding, renaming and deleting
 * units. Tests insert rows first and then call `open()`, which sets the `page` that the other
 * helpers read. Edits go through the form in a bottom sheet, and their outcome is read from three
 * places: the snackbar text, whether the sheet closed, and the listed rows. Since these change
 * asynchronously, the helpers poll for them.
 */
#include "ui/units/units_page.h"

#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/catalogue_page_fixture.h"
#include "support/wait.h"

#include <QLabel>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

struct UnitsPageTest : CataloguePageFixture, ::testing::TestWithParam<QSize>
{
    // The symbol is an `SqlValue` so that a test can store NULL.
    void unit(const QString &id, const QString &name, const SqlValue &symbol, int sort,
              bool isDefault)
    {
        sql("INSERT INTO measurement_units (id, name, symbol, sort, is_default) "
            "VALUES (?, ?, ?, ?, ?)",
            {id, name, symbol, sort, isDefault ? 1 : 0});
    }

    UnitsPage *open()
    {
        page = show(new UnitsPage(container), GetParam());
        EXPECT_TRUE(
            waitUntil([&] { return page->asyncView()->mode() != BdAsyncView::Mode::Loading; }));
        return page;
    }

    // Joins title and subtitle, as in "Pcs | pcs · Bawaan", so one comparison covers the texts,
    // the number of rows and their order.
    QStringList titles() const
    {
        QStringList out;
        for (const BdListTile *row : page->rows())
            out << row->titleLabel()->text() + " | " + row->subtitle();
        return out;
    }

    // Polls until the page reports an open form. Returns null if none appears in time.
    UnitForm *form()
    {
        UnitForm *shown = nullptr;
        (void)waitUntil([&] { return (shown = page->openForm()) != nullptr; });
        return shown;
    }

    // True once no sheet is shown on the page, false if one is still there when the wait ends.
    bool sheetGone()
    {
        return waitUntil([&] { return BdBottomSheet::shownOn(page) == nullptr; });
    }

    UnitsPage *page = nullptr;
};

TEST_P(UnitsPageTest, ListsUnitsInOrderWithTheirSubtitles)
{
    unit("unit-pcs", "Pcs", "pcs", 1, true);
    // A NULL symbol and one made only of spaces both leave the subtitle empty.
    unit("u-box", "Kotak", SqlValue(), 2, false);
    unit("u-rim", "Rim", "  ", 3, false);
    open();
    EXPECT_EQ(titles(), (QStringList{"Pcs | pcs · Bawaan", "Kotak | ", "Rim | "}));
}

TEST_P(UnitsPageTest, EmptyStateOffersTheFirstUnit)
{
    open();
    EXPECT_EQ(page->emptyState()->titleLabel()->text(), "Belum ada satuan");
    ASSERT_NE(page->emptyState()->actionButton(), nullptr);
    EXPECT_EQ(page->emptyState()->actionButton()->label(), "Tambah Satuan");
    page->emptyState()->actionButton()->click();
    UnitForm *added = form();
    ASSERT_NE(added, nullptr);
    // A new unit has nothing to delete, so the form offers no such button.
    EXPECT_EQ(added->deleteButton(), nullptr);
    added->nameField()->setText("Dus");
    // The spaces are trimmed on saving: " dus " is listed as "dus".
    added->symbolField()->setText(" dus ");
    added->save();
    ASSERT_TRUE(sheetGone());
    EXPECT_EQ(snackbar(page), "Satuan disimpan");
    ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{"Dus | dus"}; }))
        << titles().join(", ").toStdString();
}

TEST_P(UnitsPageTest, RenamedDefaultUnitStaysBawaanAndADuplicateNameKeepsTheForm)
{
    unit("unit-pcs", "Pcs", "pcs", 1, true);
    // Two default units may coexist, and both are marked "Bawaan".
    unit("unit-dus", "Dus", "dus", 2, true);
    open();
    ASSERT_EQ(page->rows().size(), 2);

    page->showForm(MeasurementUnit{"unit-pcs", "Pcs", QStringLiteral("pcs"), 1, true, false});
    UnitForm *edit = form();
    // "dus" differs from the existing "Dus" only in case and still counts as a duplicate.
    edit->nameField()->setText("dus");
    edit->save();
    ASSERT_TRUE(
        waitUntil([&] { return snackbar(page) == "Nama satuan sudah ada atau gagal disimpan"; }));
    // The very same form stays open with the typed text, so the user can correct the name and save
    // again.
    EXPECT_EQ(page->openForm(), edit);
    EXPECT_FALSE(edit->isBusy());
    EXPECT_EQ(edit->nameField()->text(), "dus");
    EXPECT_EQ(edit->symbolField()->text(), "pcs");

    // Only the name changes: the unit keeps its symbol, its first place and its default mark.
    edit->nameField()->setText("Biji");
    edit->save();
    ASSERT_TRUE(sheetGone());
    ASSERT_TRUE(waitUntil([&] {
        return titles() == QStringList{"Biji | pcs · Bawaan", "Dus | dus · Bawaan"};
    })) << titles().join(", ").toStdString();
}

TEST_P(UnitsPageTest, DeleteAsksAndExplainsEachRefusalByTheUnitId)
{
    // The fallback unit renamed: its refusal still names Pcs, chosen by the id.
    unit("unit-pcs", "Biji", "pcs", 1, true);
    unit("unit-dus", "Dus", "dus", 2, true);
    unit("u-free", "Ikat", SqlValue(), 3, false);
    // This product uses unit-dus, which is what makes that unit undeletable.
    sql("INSERT INTO products (id, name, type, unit) VALUES ('p1', 'Teh', 'Single', 'unit-dus')");
    open();

    struct Case
    {
        MeasurementUnit unit;
        QString message;
    };
    // Both units are defaults, yet the reasons differ: unit-pcs is refused as the fallback,
    // unit-dus because a product uses it.
    const QList<Case> refusals{
        {{"unit-pcs", "Biji", QStringLiteral("pcs"), 1, true, false},
         "Pcs adalah satuan fallback dan tidak dapat dihapus"},
        {{"unit-dus", "Dus", QStringLiteral("dus"), 2, true, false},
         "Satuan masih dipakai oleh produk"},
    };
    for (const Case &c : refusals) {
        page->showForm(c.unit);
        UnitForm *edit = form();
        ASSERT_NE(edit->deleteButton(), nullptr);
        edit->remove();
        BdConfirmDialog *dialog = confirmDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), "Hapus satuan?");
        // The refusal comes only after the confirmation. It leaves the form open, so the sheet is
        // dismissed by hand before the next case.
        dialog->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return snackbar(page) == c.message; }))
            << c.message.toStdString();
        EXPECT_FALSE(edit->isBusy());
        BdBottomSheet::shownOn(page)->dismiss();
        ASSERT_TRUE(sheetGone());
    }

    // Neither the fallback nor used by a product, so this deletion succeeds and closes the sheet
    // itself.
    page->showForm(MeasurementUnit{"u-free", "Ikat", std::nullopt, 3, false, false});
    UnitForm *edit = form();
    edit->remove();
    BdConfirmDialog *dialog = confirmDialog();
    ASSERT_NE(dialog, nullptr);
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel *l) {
        return l->text() == "Satuan \"Ikat\" akan dihapus.";
    }));
    dialog->confirmButton()->click();
    ASSERT_TRUE(sheetGone());
    EXPECT_EQ(snackbar(page), "Satuan dihapus");
    // The two refused units remain out of three.
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 2; }));
}

TEST_P(UnitsPageTest, DismissedFormSaysNothing)
{
    unit("unit-pcs", "Pcs", "pcs", 1, true);
    open();
    page->showForm(std::nullopt);
    // Waits for the form, so that `shownOn` has a sheet to return on the next line.
    form();
    BdBottomSheet::shownOn(page)->dismiss();
    ASSERT_TRUE(sheetGone());
    EXPECT_EQ(snackbar(page), QString());
}

// Each test above runs once per size, which `open()` takes from `GetParam()`.
INSTANTIATE_TEST_SUITE_P(Sizes, UnitsPageTest, ::testing::Values(kPhone, kDesktop));

} // namespace
