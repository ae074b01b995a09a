/*
 * Drives the suppliers page, its form, its delete question and the supplier picker through real
 * widgets, with the starting rows written by SQL. A test inserts its rows and then calls open(),
 * which sets the page pointer that names() and the search steps read. Forms are looked for in the
 * host window and then in the other top-level windows, so the same steps work at both sizes.
 * Database results arrive later and are awaited, while validation errors are read straight after
 * save().
 */
#include "ui/suppliers/suppliers_page.h"

#include "ui/core/widgets/bd_adaptive_modal.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_table.h"
#include "ui/core/widgets/bd_table_row.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/suppliers/supplier_providers.h"
#include "ui/suppliers/supplier_form_sheet.h"
#include "ui/suppliers/supplier_picker.h"
#include "ui/catalogue_page_fixture.h"
#include "support/wait.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct SuppliersTest : CataloguePageFixture, ::testing::TestWithParam<QSize>
{
    // Phone and email default to SQL NULL, which lets a test set a missing value apart from blank
    // text such as "  ".
    void supplier(const QString &id, const QString &name, const SqlValue &phone = SqlValue(),
                  const SqlValue &email = SqlValue())
    {
        sql("INSERT INTO suppliers (id, name, phone, email) VALUES (?, ?, ?, ?)",
            {id, name, phone, email});
    }

    // Shows the page at the size under test and waits for its list. An empty table has to reach
    // Data mode too, since the form test opens without rows. A timeout records a failure but the
    // page is still returned.
    SuppliersPage *open()
    {
        page = show(new SuppliersPage(container), GetParam());
        EXPECT_TRUE(
            waitUntil([&] { return page->asyncView()->mode() == BdAsyncView::Mode::Data; }));
        return page;
    }

    QStringList names() const
    {
        QStringList out;
        // Keeps the page's own order, so comparing with a list also checks the sorting.
        for (const Supplier &s : page->rows())
            out << s.name;
        return out;
    }

    // Waits for a widget of type W and returns null on timeout, so callers check the pointer
    // first. A match inside the host window counts even while hidden; in other top-level windows
    // it has to be visible.
    template<typename W>
    W *shown()
    {
        W *found = nullptr;
        (void)waitUntil([&] {
            found = host->window()->findChild<W *>();
            if (!found) {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if ((found = top->findChild<W *>()) && found->isVisible())
                        break;
                    // Drops a hidden match, otherwise the loop could end with it and the wait
                    // would succeed too early.
                    found = nullptr;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    // A widget that still exists but is hidden counts as gone, so this does not wait for its
    // destruction.
    bool gone(const QString &objectName)
    {
        return waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (QWidget *w = top->findChild<QWidget *>(objectName); w && w->isVisible())
                    return false;
            }
            return true;
        });
    }

    static QStringList cellTexts(BdTable *table, int row)
    {
        QStringList out;
        for (const QLabel *label : table->row(row)->findChildren<QLabel *>())
            out << label->text();
        return out;
    }

    SuppliersPage *page = nullptr;
};

TEST_P(SuppliersTest, ListsSuppliersWithDashesAndFollowsTheSearch)
{
    // A blank phone and a NULL email both stand for no value, and the row shows a dash in place of
    // empty text.
    supplier("s1", "Toko Abadi", "  ", SqlValue());
    supplier("s2", "CV Maju", "0812", "maju@x.id");
    open();
    EXPECT_EQ(names(), (QStringList{"CV Maju", "Toko Abadi"}));
    BdTable *table = page->showsTable() ? page->table() : page->phoneList();
    // Row 1 is Toko Abadi although it was inserted first, because the list is sorted by name.
    const QStringList abadi = cellTexts(table, 1);
    EXPECT_TRUE(abadi.contains("—")) << abadi.join(",").toStdString();

    type(page->searchField(), "0812");
    ASSERT_TRUE(waitUntil([&] { return names() == QStringList{"CV Maju"}; }));
    type(page->searchField(), "");
    ASSERT_TRUE(waitUntil([&] { return names().size() == 2; }));
}

TEST_P(SuppliersTest, FormFocusesTheFirstBadFieldAndSavesAsTyped)
{
    open();
    page->showForm(std::nullopt);
    SupplierFormSheet *form = shown<SupplierFormSheet>();
    ASSERT_NE(form, nullptr);

    // Each round mends the field that failed before, so the next save() stops at the following
    // one: name, then email, then website.
    form->save();
    EXPECT_EQ(form->nameField()->errorText(), "Nama supplier wajib diisi");
    EXPECT_TRUE(hasFocus(form->nameField()));

    form->nameField()->setText("Toko Abadi");
    form->emailField()->setText("bukan-email");
    form->save();
    EXPECT_EQ(form->emailField()->errorText(), "Format email tidak valid");
    EXPECT_TRUE(hasFocus(form->emailField()));

    form->emailField()->setText("");
    form->websiteField()->setText("bukan website");
    form->save();
    EXPECT_EQ(form->websiteField()->errorText(), "Format website tidak valid");
    EXPECT_TRUE(hasFocus(form->websiteField()));

    form->websiteField()->setText("tokoabadi.id");
    // The spaces around the number are trimmed on saving, while the website is stored without a
    // scheme being added.
    form->phoneField()->setText(" 0812 ");
    form->save();
    ASSERT_TRUE(gone("supplierForm"));
    EXPECT_EQ(snackbar(page), "Supplier disimpan");
    ASSERT_TRUE(waitUntil([&] { return names() == QStringList{"Toko Abadi"}; }));
    const Supplier saved = page->rows().first();
    EXPECT_EQ(saved.website, std::optional<QString>("tokoabadi.id"));
    EXPECT_EQ(saved.phone, std::optional<QString>("0812"));

    // Editing and clearing the phone stores none.
    page->showForm(saved);
    form = shown<SupplierFormSheet>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->phoneField()->text(), "0812");
    form->phoneField()->setText("   ");
    form->save();
    ASSERT_TRUE(gone("supplierForm"));
    // The emptiness check comes first because first() on an empty list is invalid while the list
    // is being read again.
    ASSERT_TRUE(waitUntil(
        [&] { return !page->rows().isEmpty() && !page->rows().first().phone.has_value(); }));
}

TEST_P(SuppliersTest, DeleteAsksThenRemovesAndAFailureIsReported)
{
    supplier("s1", "Toko Abadi");
    open();
    page->confirmDelete(page->rows().first());
    BdConfirmDialog *dialog = confirmDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Hapus supplier?");
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel *l) {
        return l->text() == "\"Toko Abadi\" akan dihapus.";
    }));
    dialog->cancelButton()->click();
    EXPECT_EQ(snackbar(page), QString());
    EXPECT_EQ(names(), QStringList{"Toko Abadi"});

    // The trigger fires on UPDATE, so this step relies on the delete being written as an update of
    // the row.
    sql("CREATE TRIGGER no_delete BEFORE UPDATE ON suppliers BEGIN "
        "SELECT RAISE(ABORT, 'locked'); END");
    page->confirmDelete(page->rows().first());
    confirmDialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return snackbar(page) == "Gagal menghapus supplier"; }));
    EXPECT_EQ(names(), QStringList{"Toko Abadi"});

    sql("DROP TRIGGER no_delete");
    page->confirmDelete(page->rows().first());
    confirmDialog()->confirmButton()->click();
    // The failure message may still be showing, so the new text is awaited, not read once.
    ASSERT_TRUE(waitUntil([&] { return snackbar(page) == "Supplier dihapus"; }));
    ASSERT_TRUE(waitUntil([&] { return names().isEmpty(); }));
}

TEST_P(SuppliersTest, PickerStartsOnTheFullListAndQuickAddReturnsTheNewSupplier)
{
    supplier("s1", "Toko Abadi");
    supplier("s2", "CV Maju");
    open();
    // Narrows the page to one supplier; the picker must still list two, which shows that it does
    // not share the page's search.
    type(page->searchField(), "Maju");
    ASSERT_TRUE(waitUntil([&] { return names() == QStringList{"CV Maju"}; }));

    // The outer optional tells whether the callback ran, the inner one whether it brought a
    // supplier.
    std::optional<std::optional<Supplier>> picked;
    showSupplierPicker(page, container, [&](std::optional<Supplier> s) { picked = s; });
    SupplierPickerContent *picker = shown<SupplierPickerContent>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->rows().size() == 2; }));

    picker->add();
    AddSupplierForm *quick = shown<AddSupplierForm>();
    ASSERT_NE(quick, nullptr);
    quick->nameField()->setText("   ");
    quick->save();
    EXPECT_EQ(snackbar(quick), "Nama supplier wajib diisi");
    quick->nameField()->setText(" Sumber Rejeki ");
    quick->save();
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
    ASSERT_TRUE(picked->has_value());
    EXPECT_EQ((*picked)->name, "Sumber Rejeki");
    EXPECT_FALSE((*picked)->phone.has_value());
    EXPECT_TRUE(gone("supplierPicker"));
    EXPECT_TRUE(gone("addSupplierForm"));
    // The quick form hands its supplier to the callback without the message that the page's own
    // form shows.
    EXPECT_NE(snackbar(page), "Supplier disimpan");
}

// Runs every test above once per size.
INSTANTIATE_TEST_SUITE_P(Sizes, SuppliersTest, ::testing::Values(kPhone, kDesktop));

} // namespace
