/*
 * Drives the product form page from opening to saving, leaving and deleting, and compares what the
 * form shows with what the database holds. FormFixture opens the page in a host window, with a
 * callback that sets closed when the page goes away. Tests store rows and override providers
 * before open(), then type, click and wait, because loads, saves and image work finish later.
 * Field checks on save and the messages about conversions are ready as soon as the click returns,
 * so those are read without a wait.
 */
#include "ui/products/product_form_page.h"

#include "ui/core/navigation/feature_views.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_product_image.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/products/barcode_print_sheet.h"
#include "application/units/unit_providers.h"
#include "support/wait.h"
#include "ui/products/product_form_test_support.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Holds the page under test. The close callback writes to this object, so the fixture must outlive
// the page.
struct FormFixture : ProductPageFixture
{
    using ProductPageFixture::ProductPageFixture;

    // With an id it waits until loading has ended, whether the read worked or failed, so a test
    // can also open a product that can't be read. A new product has nothing to wait for.
    ProductFormPage *open(const std::optional<QString> &id = std::nullopt, QSize size = kPhone)
    {
        QWidget *host = window(size);
        closed = false;
        page = ProductFormPage::open(host, container, id, [this] { closed = true; });
        if (id) {
            // EXPECT is used because ASSERT can't be in a function that returns a value.
            EXPECT_TRUE(waitUntil([&] { return !page->view()->isLoading(); }));
        }
        return page;
    }

    ProductFormView *view() const { return page->view(); }

    // Goes through the real button, so a disabled button saves nothing. Tests that must get past
    // that call save() on the view.
    void clickSave() { QTest::mouseClick(view()->saveButton(), Qt::LeftButton); }

    ProductFormPage *page = nullptr;
    bool closed = false;
};

} // namespace

TEST(ProductFormPageTest, NewFormStartsEmptyAndLeavesAtOnceWhileUntouched)
{
    FormFixture f;
    f.open();
    const ProductDraft draft = f.view()->draft();
    EXPECT_EQ(draft.type, "Single");
    // A new product already has a base unit, so it can be saved without a visit to the unit
    // select.
    EXPECT_EQ(draft.unitId, "unit-pcs");
    ASSERT_EQ(draft.items.size(), 1);
    EXPECT_EQ(draft.items.first(), ItemDraft{});
    EXPECT_EQ(f.page->bar()->title(), "Tambah Produk");
    EXPECT_EQ(f.page->barcodeAction(), nullptr);
    EXPECT_TRUE(f.view()->editors().first()->stockSwitch()->value());

    // A letter typed and deleted again is no change.
    CataloguePageFixture::type(f.view()->nameField(), "K");
    CataloguePageFixture::type(f.view()->nameField(), "");
    EXPECT_FALSE(f.view()->hasUnsavedChanges());
    // Escape pressed inside a field leaves the page too, and with nothing changed no question
    // comes first.
    QTest::keyClick(f.view()->nameField()->editor(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return f.closed; }));
}

TEST(ProductFormPageTest, NamesAndCodesStopAtTheLengthTheCloudKeeps)
{
    FormFixture f;
    f.open();
    // 300 letters are more than the limit of 255, so the last 45 must be dropped.
    const QString longText(300, QLatin1Char('k'));
    for (BdTextField *field : {f.view()->nameField(), f.view()->editors().first()->skuField()}) {
        auto *editor = qobject_cast<QLineEdit *>(field->editor());
        ASSERT_NE(editor, nullptr);
        // Sent key by key, so the limit of the editor applies as it does for a user; setting the
        // text in code would be another path.
        QTest::keyClicks(editor, longText);
        EXPECT_EQ(field->text(), QString(255, QLatin1Char('k')));
        // Pasted text is cut there too.
        QGuiApplication::clipboard()->setText(longText + QStringLiteral("x"));
        editor->selectAll();
        // The old text is selected first so that the paste replaces it. In a full field with no
        // selection, nothing could be added and the length check would prove little.
        QTest::keySequence(editor, QKeySequence::Paste);
        EXPECT_EQ(field->text().size(), 255);
    }
}

TEST(ProductFormPageTest, LeavingWithEditsAsksAndKeepsThemUntilConfirmed)
{
    FormFixture f;
    f.open();
    CataloguePageFixture::type(f.view()->nameField(), "K");
    ASSERT_TRUE(f.view()->hasUnsavedChanges());

    QTest::mouseClick(f.page->bar()->backButton(), Qt::LeftButton);
    BdConfirmDialog *dialog = CataloguePageFixture::confirmDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->text(), "Buang perubahan");
    EXPECT_EQ(dialog->cancelButton()->text(), "Tetap di halaman");
    EXPECT_NE(dialog->findChild<QLabel *>(), nullptr);
    // A second back while the question is up opens no second one.
    PushedPage::pop(f.page);
    // This is still the first dialog. Had the second back put another one on top, this click would
    // not settle the matter.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Closing happens later, so a single look right after the click could miss it.
    EXPECT_TRUE(staysFalse([&] { return f.closed; }));
    EXPECT_EQ(f.view()->nameField()->text(), "K");
    // The window's close asks the same question.
    EXPECT_FALSE(PushedPage::mayCloseWindow(f.host.get()));
    dialog = CataloguePageFixture::confirmDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return f.closed; }));
}

TEST(ProductFormPageTest, StoredProductLoadsWithItsRulesApplied)
{
    FormFixture f;
    // Stored as "Single" but given two items below, so the form must treat it as "Variasi" or one
    // item would be hidden.
    f.product("p1", "Kopi", "Single");
    // The cost has a fraction but the field shows whole amounts: 1234.6 is rounded to 1.235, with
    // the dot parting thousands.
    f.item("i1", "p1", "Besar", 15000, 1234.6);
    f.item("i2", "p1", "Kecil", 10000);
    f.conversionRow();
    // One stock movement on one item is enough to lock the base unit of the product.
    f.sql("INSERT INTO stocks (item, type, qty, stock, created_at) "
          "VALUES ('i1', 'In', 3, 3, 1700000000)");
    f.open(QString("p1"), kDesktop);

    EXPECT_EQ(f.page->bar()->title(), "Edit Produk");
    EXPECT_NE(f.page->barcodeAction(), nullptr);
    EXPECT_EQ(f.view()->draft().type, "Variasi");
    ASSERT_EQ(f.view()->editors().size(), 2);
    ItemEditor *first = f.view()->editors().first();
    // The cheaper i2 is shown first although it was stored second, so rows can't be found by the
    // order of the inserts.
    EXPECT_EQ(first->priceField()->text(), "10.000");
    EXPECT_EQ(f.view()->editors().at(1)->priceField()->text(), "15.000");
    EXPECT_EQ(f.view()->editors().at(1)->costField()->text(), "1.235");
    // Stock history locks the base unit, the conversions stay editable; the type is fixed.
    EXPECT_TRUE(f.view()->isBaseUnitLocked());
    EXPECT_TRUE(f.view()->unitLockedNote()->isVisibleTo(f.view()));
    // The lock is also shown by fading the select, which is why the effect itself is read here.
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(f.view()->unitSelect()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.55);
    EXPECT_TRUE(f.view()->conversionsButton()->isEnabled());
    EXPECT_EQ(f.view()->conversionsButton()->text(), "1 konversi");
    EXPECT_TRUE(f.view()->typeFixedNote()->isVisibleTo(f.view()));
    EXPECT_EQ(f.view()->typeFixedNote()->text(), "Jenis produk tidak dapat diubah setelah dibuat.");
    // The changed type, the rounded cost and the new row order come from loading, so they must not
    // count as edits by the user.
    EXPECT_FALSE(f.view()->hasUnsavedChanges());
}

TEST(ProductFormPageTest, StoredProductWithoutItemsOpensWithOneNewRow)
{
    FormFixture f;
    f.product("p1", "Kopi");
    f.open(QString("p1"));
    ASSERT_EQ(f.view()->itemRows().size(), 1);
    // The form needs at least one row to edit, and it fills the gap with a plain new one that has
    // no id yet.
    EXPECT_EQ(*f.view()->itemRows().first(), ItemDraft{});
    EXPECT_FALSE(f.view()->isBaseUnitLocked());
    EXPECT_FALSE(f.view()->unitLockedNote()->isVisibleTo(f.view()));
}

TEST(ProductFormPageTest, AFailedReadKeepsTheFormClosedToSavesUntilARetryLoadsIt)
{
    FormFixture f;
    f.product("p1", "Kopi");
    f.item("i1", "p1", "Besar", 15000);
    f.conversionRow();
    // Only the stock-history read fails; a save could still write the catalogue.
    f.sql("ALTER TABLE stocks RENAME TO stocks_away");
    f.open(QString("p1"));
    auto *state = f.view()->findChild<BdAsyncView *>();
    ASSERT_NE(state, nullptr);
    // The fixture only waited for loading to end. The mode tells that it ended in an error and not
    // with data.
    ASSERT_TRUE(waitUntil([&] { return state->mode() == BdAsyncView::Mode::Error; }));
    EXPECT_TRUE(state->retryButton()->isVisibleTo(f.view()));
    EXPECT_FALSE(f.view()->saveButton()->isEnabled());

    // Even a save asked for directly, with a name and prices typed, writes nothing.
    CataloguePageFixture::type(f.view()->nameField(), "Kopi Baru");
    // Goes over whatever rows there are, since a form that failed to load may have none.
    for (ItemEditor *editor : f.view()->editors())
        CataloguePageFixture::type(editor->priceField(), "5000");
    // The outer optional tells that the callback has run; the inner one is the saved id. An answer
    // that holds nullopt therefore means the save was refused, not that it is still going on.
    std::optional<std::optional<QString>> answer;
    f.view()->save(true, [&](std::optional<QString> id) { answer = id; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_FALSE(f.closed);
    // A wrong write could still be waiting on a worker thread. Letting the pool finish first makes
    // the three queries below count for it as well.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(f.column("SELECT name FROM products"), QStringList{"Kopi"});
    EXPECT_EQ(f.column("SELECT id FROM items WHERE is_deleted = 0"), QStringList{"i1"});
    EXPECT_EQ(f.column("SELECT id FROM product_unit_conversions WHERE is_deleted = 0"),
              QStringList{"c1"});

    // Renaming the table back restores the same rows, so the retry finds all it needs.
    f.sql("ALTER TABLE stocks_away RENAME TO stocks");
    QTest::mouseClick(state->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state->mode() == BdAsyncView::Mode::Data; }));
    EXPECT_TRUE(f.view()->saveButton()->isEnabled());
    // The retry shows the stored name; the "Kopi Baru" typed while the form was closed to saves is
    // gone.
    EXPECT_EQ(f.view()->nameField()->text(), "Kopi");
    ASSERT_EQ(f.view()->itemRows().size(), 1);
    EXPECT_EQ(f.view()->itemRows().first()->id, "i1");
    EXPECT_FALSE(f.view()->hasUnsavedChanges());
}

TEST(ProductFormPageTest, SaveStoresTheProductAndCloses)
{
    FormFixture f;
    f.open();
    CataloguePageFixture::type(f.view()->nameField(), "Kopi Susu");
    // The price is required above 0.
    f.clickSave();
    EXPECT_EQ(f.view()->editors().first()->priceField()->errorText(), "Harga wajib diisi");
    // Zero is treated like an empty price, so the same message must come again.
    CataloguePageFixture::type(f.view()->editors().first()->priceField(), "0");
    f.clickSave();
    EXPECT_EQ(f.view()->editors().first()->priceField()->errorText(), "Harga wajib diisi");
    CataloguePageFixture::type(f.view()->editors().first()->priceField(), "18000");
    // The message goes with the price that mends it, before any save.
    EXPECT_EQ(f.view()->editors().first()->priceField()->errorText(), "");
    f.clickSave();
    EXPECT_TRUE(waitUntil([&] { return f.closed; }));
    EXPECT_EQ(f.message(), "Produk disimpan");
    EXPECT_EQ(f.column("SELECT name FROM products"), QStringList{"Kopi Susu"});
    // The item's own name was left empty. A "Single" product gives its item the product name on
    // saving.
    EXPECT_EQ(f.column("SELECT name || ':' || price FROM items"), QStringList{"Kopi Susu:18000"});
}

TEST(ProductFormPageTest, RefusedSaveShowsItsTextAndKeepsTheInput)
{
    // This role may open the form but not save, so the refusal comes only after the click.
    FormFixture f(StaffRole::Kasir);
    f.open();
    CataloguePageFixture::type(f.view()->nameField(), "Kopi");
    CataloguePageFixture::type(f.view()->editors().first()->priceField(), "5000");
    f.clickSave();
    EXPECT_TRUE(waitUntil([&] { return f.message() == "Akses hanya lihat."; }));
    EXPECT_FALSE(f.closed);
    EXPECT_FALSE(f.view()->isSaving());
    // The input stays in the form, shown the way the fields format it: 5000 reads as 5.000.
    EXPECT_EQ(f.view()->nameField()->text(), "Kopi");
    EXPECT_EQ(f.view()->editors().first()->priceField()->text(), "5.000");
}

TEST(ProductFormPageTest, CreateCommittedButNotQueuedIsUpdatedByTheNextSave)
{
    FormFixture f;
    auto recorder = std::make_shared<FakeSyncRecorder>();
    // Recording the change for sync fails after the product has been written, so the user sees an
    // error while the row is already in the database.
    recorder->failWith(std::make_exception_ptr(std::runtime_error("queue down")));
    f.container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
    f.open();
    CataloguePageFixture::type(f.view()->nameField(), "Kopi");
    CataloguePageFixture::type(f.view()->editors().first()->priceField(), "5000");
    f.clickSave();
    EXPECT_TRUE(waitUntil([&] { return f.message() == "Gagal menyimpan produk"; }));
    EXPECT_FALSE(f.closed);
    const QStringList ids = f.column("SELECT id FROM products");
    ASSERT_EQ(ids.size(), 1);
    // The form must remember the id it was given, and the id of the item row too. Otherwise the
    // next save would create a second product.
    EXPECT_EQ(f.view()->savedId(), ids.first());
    const std::optional<QString> itemId = f.view()->itemRows().first()->id;
    ASSERT_TRUE(itemId);

    // From here on recording works again, so the second save can run to its end.
    recorder->failWith(nullptr);
    CataloguePageFixture::type(f.view()->nameField(), "Kopi Panas");
    f.clickSave();
    EXPECT_TRUE(waitUntil([&] { return f.closed; }));
    EXPECT_EQ(f.column("SELECT name FROM products"), QStringList{"Kopi Panas"});
    // The same item id is the only live one, which shows that the row was updated and not
    // replaced.
    EXPECT_EQ(f.column("SELECT id FROM items WHERE is_deleted = 0"), QStringList{*itemId});
}

TEST(ProductFormPageTest, ItemEditorSwitchesToRawMaterial)
{
    FormFixture f;
    f.open();
    ItemEditor *editor = f.view()->editors().first();
    CataloguePageFixture::type(editor->priceField(), "15000");
    EXPECT_EQ(editor->priceField()->text(), "15.000");
    // The selector is one widget with several segments, so the click has to aim at the middle of
    // the second one.
    QTest::mouseClick(editor->roleSelector(), Qt::LeftButton, {},
                      editor->roleSelector()->segmentRect(1).center());
    EXPECT_FALSE(editor->priceField()->isVisibleTo(editor));
    EXPECT_TRUE(editor->rawCostField()->isVisibleTo(editor));
    // A raw material must have its stock tracked: the switch is on and can't be turned off.
    EXPECT_TRUE(editor->stockSwitch()->value());
    EXPECT_FALSE(editor->stockSwitch()->isEnabled());
    // The price is also cleared in the row behind the editor. Hiding the field alone would let
    // 15000 be saved.
    EXPECT_EQ(f.view()->itemRows().first()->price, "");
    // Back to a sellable row: the price is empty and required again.
    QTest::mouseClick(editor->roleSelector(), Qt::LeftButton, {},
                      editor->roleSelector()->segmentRect(0).center());
    EXPECT_EQ(editor->priceField()->text(), "");
    EXPECT_FALSE(editor->validate());
}

TEST(ProductFormPageTest, VariantsNeedNamesAndSingleSavesTheFirstRow)
{
    FormFixture f;
    f.open(std::nullopt, kDesktop);
    CataloguePageFixture::type(f.view()->nameField(), "Teh");
    f.view()->setType("Variasi");
    f.view()->addItemRow();
    ASSERT_EQ(f.view()->editors().size(), 2);
    // With two rows a row can be taken away, so the button must be there.
    ASSERT_NE(f.view()->editors().first()->removeButton(), nullptr);
    CataloguePageFixture::type(f.view()->editors().at(0)->priceField(), "1000");
    CataloguePageFixture::type(f.view()->editors().at(1)->priceField(), "2000");
    CataloguePageFixture::type(f.view()->editors().at(1)->nameField(), "Besar");
    // Only the second variant has a name. The first one stops the whole save, so not even the
    // product is written.
    f.clickSave();
    EXPECT_EQ(f.view()->editors().at(0)->nameField()->errorText(), "Nama varian wajib diisi");
    EXPECT_TRUE(f.column("SELECT id FROM products").isEmpty());

    // Going back to "Single" leaves one editor and drops the need for a variant name. The second
    // row, Besar at 2000, must not reach the database.
    f.view()->setType("Single");
    EXPECT_EQ(f.view()->editors().size(), 1);
    f.clickSave();
    EXPECT_TRUE(waitUntil([&] { return f.closed; }));
    EXPECT_EQ(f.column("SELECT name || ':' || price FROM items"), QStringList{"Teh:1000"});
}

namespace {

// Opens the sheet and waits twice: for the sheet, then for the list of units that fills its
// selects. Without the second wait a test could find no options or a disabled add button. Returns
// nullptr if no sheet appears.
UnitConversionsSheet *conversionsSheet(FormFixture &f)
{
    f.view()->openUnitConversions();
    UnitConversionsSheet *sheet = nullptr;
    (void)waitUntil([&] {
        BdBottomSheet *s = BdBottomSheet::shownOn(f.view());
        sheet = s ? s->findChild<UnitConversionsSheet *>() : nullptr;
        return sheet != nullptr;
    });
    (void)waitUntil([&] {
        // A value can be there while a newer one is still loading, so both are checked.
        const auto &units = f.container.read(unitsProvider)->state();
        return units.hasValue() && !units.isLoading();
    });
    // Lets events still in the queue run, so the sheet has taken up the units before the test
    // looks at it.
    QCoreApplication::processEvents();
    return sheet;
}

} // namespace

TEST(ProductFormPageTest, ConversionsAreEditedInTheSheetAndCheckedOnSave)
{
    FormFixture f;
    f.product("p1", "Kopi");
    f.item("i1", "p1", "Kopi", 1000);
    f.conversionRow();
    f.open(QString("p1"), kDesktop);
    UnitConversionsSheet *sheet = conversionsSheet(f);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->addButton()->text(), "Tambah Konversi");
    ASSERT_TRUE(sheet->addButton()->isEnabled());
    // A stored factor shows as typed; every unit but the base one is offered, a blank symbol
    // adding nothing to the name.
    ASSERT_EQ(sheet->factorFields().size(), 1);
    EXPECT_EQ(sheet->factorFields().first()->text(), "12");
    const QList<BdSelectItem> options = sheet->unitSelects().first()->items();
    // Three units are stored. Pcs is the base unit and can't be converted to itself, which leaves
    // two.
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options.at(0).text, "Box");
    EXPECT_EQ(options.at(1).text, "Pack");
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    // One stored row plus two added ones. The middle one stays empty and is taken out below, to
    // show that removal hits the right row.
    ASSERT_EQ(sheet->factorFields().size(), 3);
    EXPECT_EQ(sheet->factorFields().at(1)->text(), "");
    CataloguePageFixture::type(sheet->factorFields().at(2), "6");
    sheet->removeRow(1);
    // The titles are numbered anew after the removal, and the row with factor 6 moves from index 2
    // to 1 with its text.
    EXPECT_EQ(sheet->cardTitles(), (QStringList{"Konversi 1", "Konversi 2"}));
    EXPECT_EQ(sheet->factorFields().at(1)->text(), "6");
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(f.view()) == nullptr; }));
    // Done closes the sheet with an unfinished row in it: factor 6 has no unit yet. Such a row is
    // counted here and stopped only on save.
    EXPECT_EQ(f.view()->conversionsButton()->text(), "2 konversi");

    f.clickSave();
    EXPECT_EQ(f.message(), "Setiap konversi wajib memiliki satuan dan faktor minimal 2");
    // Sets the unit on the row itself, past the sheet. Both rows now use Box, so the next check,
    // for duplicates, takes over.
    f.view()->conversionRows()[1]->unitId = "unit-box";
    f.clickSave();
    EXPECT_EQ(f.message(), "Satuan konversi tidak boleh duplikat");
    EXPECT_FALSE(f.closed);
    // Choosing Box as the base unit takes away the rows that use it.
    f.view()->chooseBaseUnit("unit-box");
    // A base unit can't have a conversion to itself. Both rows used Box, so none is left and the
    // button shows its plain label again.
    EXPECT_TRUE(f.view()->conversionRows().isEmpty());
    EXPECT_EQ(f.view()->conversionsButton()->text(), "Konversi satuan");
}

TEST(ProductFormPageTest, ConversionsSheetOnPhonesWithOneUnit)
{
    FormFixture f;
    // Runs before the form opens, so that the unit list has only the base unit in it.
    f.sql("DELETE FROM measurement_units WHERE id <> 'unit-pcs'");
    f.open();
    UnitConversionsSheet *sheet = conversionsSheet(f);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->addButton()->text(), "Tambah konversi");
    // With the base unit as the only one, there is nothing a conversion could lead to.
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    EXPECT_TRUE(sheet->introLabel()->text().startsWith("Satuan utama: Pcs. "));
}

TEST(ProductFormPageTest, PickedImageBecomesBase64AndAFailureKeepsThePrevious)
{
    FormFixture f;
    f.open();
    QTemporaryDir dir;
    const QString good = dir.filePath("wide.png");
    // Twice as wide as the largest width kept, so the stored picture must come out at 1024.
    QImage wide(2048, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(good));
    f.view()->usePickedImage(good);
    ASSERT_TRUE(waitUntil([&] { return f.view()->draft().image.has_value(); }));
    // The draft holds Base64 text of a JPEG, although the picked file was a PNG. Decoding it as
    // JPEG checks both steps.
    const QImage stored =
        QImage::fromData(QByteArray::fromBase64(f.view()->draft().image->toLatin1()), "JPEG");
    EXPECT_EQ(stored.width(), 1024);
    const std::optional<QString> before = f.view()->draft().image;

    const QString bad = dir.filePath("broken.png");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    // Closing writes the text out to disk, so the form reads a full file that is not an image.
    file.close();
    f.view()->usePickedImage(bad);
    EXPECT_TRUE(waitUntil([&] { return f.message() == "Gagal memproses gambar"; }));
    // The failed picture leaves the earlier one as it was, so the user loses nothing by a bad
    // pick.
    EXPECT_EQ(f.view()->draft().image, before);

    QTest::mouseClick(f.view()->imageField()->deleteButton(), Qt::LeftButton);
    // Deleting leaves no image at all, which is not the same as an empty text.
    EXPECT_EQ(f.view()->draft().image, std::nullopt);
}

TEST(ProductFormPageTest, ProductionSavesANewProductFirstThenOpensItsPage)
{
    FormFixture f(StaffRole::Owner, true);
    QStringList opened;
    auto views = std::make_shared<FeatureViews>();
    // Stands in for the real production page: it keeps the id it was opened with and changes the
    // stored item behind the form's back.
    views->productProductionPage = [&](ProviderContainer &, const QString &id) {
        opened << id;
        // The production page turns stock tracking off before it closes.
        f.sql("UPDATE items SET stock_enabled = 0");
        return standInPage("Produksi");
    };
    // Set before the form opens, so that its production button leads to the page above.
    f.container.overrideWithValue(featureViewsProvider, views);
    f.open();
    ASSERT_TRUE(f.view()->productionButton()->isVisibleTo(f.view()));
    CataloguePageFixture::type(f.view()->nameField(), "Kopi");
    CataloguePageFixture::type(f.view()->editors().first()->priceField(), "5000");
    // The product has no id yet, and the production page needs one. The form therefore saves first
    // and passes on the id it gets.
    f.view()->manageProduction();
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(f.view()->savedId(), opened.first());
    EXPECT_FALSE(f.closed);
    // This save is only a step on the way, so it neither closes the form nor tells the user about
    // it.
    EXPECT_NE(f.message(), "Produk disimpan");
    // The page stays a new one in its bar, but its type is fixed now.
    EXPECT_EQ(f.page->bar()->title(), "Tambah Produk");
    EXPECT_EQ(f.page->barcodeAction(), nullptr);
    EXPECT_TRUE(f.view()->isTypeFixed());

    PushedPage::pop(PushedPage::top(f.host.get()));
    EXPECT_TRUE(waitUntil([&] { return !f.view()->itemRows().first()->stockEnabled; }));
    // The row and the switch are checked apart: updating the data alone would leave the old state
    // on screen.
    EXPECT_FALSE(f.view()->editors().first()->stockSwitch()->value());
}

TEST(ProductFormPageTest, RefusedSaveOpensNoProductionPage)
{
    FormFixture f(StaffRole::Kasir, true);
    // Counts how often the page is asked for. It must still be 0 once the refusal has been shown.
    int opened = 0;
    auto views = std::make_shared<FeatureViews>();
    views->productProductionPage = [&](ProviderContainer &, const QString &) {
        ++opened;
        return standInPage("Produksi");
    };
    f.container.overrideWithValue(featureViewsProvider, views);
    f.open();
    CataloguePageFixture::type(f.view()->nameField(), "Kopi");
    CataloguePageFixture::type(f.view()->editors().first()->priceField(), "5000");
    f.view()->manageProduction();
    // Waiting for the message first gives the save time to end; a count read straight away would
    // be 0 in either case.
    EXPECT_TRUE(waitUntil([&] { return f.message() == "Akses hanya lihat."; }));
    EXPECT_EQ(opened, 0);

    // Without a sellable row there is no production button.
    QTest::mouseClick(f.view()->editors().first()->roleSelector(), Qt::LeftButton, {},
                      f.view()->editors().first()->roleSelector()->segmentRect(1).center());
    EXPECT_FALSE(f.view()->productionButton()->isVisibleTo(f.view()));
}

TEST(ProductFormPageTest, DeleteAsksThenRemovesAndCloses)
{
    FormFixture f;
    f.product("p1", "Kopi");
    f.item("i1", "p1", "Kopi", 1000);
    f.open(QString("p1"));
    f.page->deleteProduct();
    BdConfirmDialog *dialog = CataloguePageFixture::confirmDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return f.closed; }));
    EXPECT_EQ(f.message(), "Produk dihapus");
    // The row stays in the table and is only marked as deleted, so queries for live rows have to
    // test is_deleted.
    EXPECT_EQ(f.column("SELECT is_deleted FROM products"), QStringList{"1"});
}

TEST(ProductFormPageTest, BarcodeSheetListsOnlyWhatIsStored)
{
    FormFixture f;
    f.product("p1", "Kopi");
    f.item("i1", "p1", "Kopi", 1000);
    f.open(QString("p1"));
    // The SKU is typed but not saved. The sheet goes by the database, so it must still report that
    // there is none.
    CataloguePageFixture::type(f.view()->editors().first()->skuField(), "899123");
    f.page->printBarcode();
    EXPECT_TRUE(waitUntil(
        [&] { return f.message() == "Belum ada SKU pada produk ini. Isi SKU lalu simpan dulu."; }));
    EXPECT_EQ(BdBottomSheet::shownOn(f.host.get()), nullptr);

    bool saved = false;
    // The page is used again after this save, so it passes false and takes the result from the
    // callback instead of waiting for closed.
    f.view()->save(false, [&](std::optional<QString> id) { saved = id.has_value(); });
    ASSERT_TRUE(waitUntil([&] { return saved; }));
    f.page->printBarcode();
    // The new sheet may need a moment to appear, so the lookup is repeated until it is there.
    BarcodePrintSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        BdBottomSheet *s = BdBottomSheet::shownOn(f.host.get());
        sheet = s ? s->findChild<BarcodePrintSheet *>() : nullptr;
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->titles(), QStringList{"Kopi"});
}
