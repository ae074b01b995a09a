/*
 * Checks how a product's category is chosen in both forms of the picker: a select with an add
 * button on wide windows, and a field that opens a searchable sheet on phones. Both write to one
 * CategoryChoiceController, which the tests read to see what was chosen. PickerFixture stores two
 * categories and makes the controller before the picker is opened on it. The category list loads
 * on its own time, so tests wait for listed() before they look at options.
 */
#include "ui/products/category_picker.h"

#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_picker_field.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/categories/category_providers.h"
#include "ui/categories/category_form_sheet.h"
#include "application/products/category_choice.h"
#include "support/wait.h"
#include "ui/catalogue_page_fixture.h"

#include <QMenu>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

struct PickerFixture : CataloguePageFixture
{
    PickerFixture()
    {
        // listed() waits for exactly these two rows, so a change in their number must be made
        // there too.
        sql("INSERT INTO categories (id, name) VALUES ('c1', 'Kopi'), ('c2', 'Teh')");
        choice =
            std::make_unique<CategoryChoiceController>(container.read(categoryRepositoryProvider));
    }

    CategoryPicker *open(QSize size)
    {
        picker = show(new CategoryPicker(container, *choice), size);
        return picker;
    }

    // Looks at the provider and not at the widgets, which may still need a moment to show the new
    // list.
    bool listed()
    {
        return waitUntil([&] {
            const auto &state = container.read(categoriesProvider)->state();
            return state.hasValue() && state.value().size() == 2;
        });
    }

    // Polls for the sheet on top of the picker and gives nullptr if none comes. It needs open() to
    // have run, since picker is null until then.
    CategoryPickerSheet *sheet()
    {
        CategoryPickerSheet *found = nullptr;
        (void)waitUntil([&] {
            BdBottomSheet *s = BdBottomSheet::shownOn(picker);
            found = s ? s->findChild<CategoryPickerSheet *>() : nullptr;
            return found != nullptr;
        });
        return found;
    }

    std::unique_ptr<CategoryChoiceController> choice;
    CategoryPicker *picker = nullptr;
};

TEST(CategoryPickerTest, TabletShowsTheSelectWithNoneAndTheFormsUnlistedChoice)
{
    PickerFixture f;
    // These ids match no stored category. The select must still offer the choice, which makes 4
    // options: none, Kopi, Teh and Roti.
    f.choice->setChoice({"local-x", "cloud-x", "Roti"});
    CategoryPicker *picker = f.open(kDesktop);
    EXPECT_TRUE(picker->showsTabletForm());
    ASSERT_TRUE(f.listed());
    BdSelect *select = picker->dropdown()->select();
    ASSERT_TRUE(waitUntil([&] { return select->items().size() == 4; }));
    EXPECT_FALSE(picker->dropdown()->progress()->isVisibleTo(picker));
    EXPECT_EQ(select->shownText(), "Roti");
    EXPECT_EQ(picker->addButton()->toolTip(), "Kategori baru");

    // The unlisted option changes nothing; a listed one is chosen; "Tanpa kategori" clears.
    const auto pick = [&](int index) {
        // The popup is opened anew for each pick, so its actions match the current options. A
        // failed ASSERT in here leaves only this lambda, not the test.
        select->openPopup();
        QMenu *menu = select->popup();
        ASSERT_NE(menu, nullptr);
        menu->actions().at(index)->trigger();
        QCoreApplication::processEvents();
    };
    pick(3);
    // A wrong change could come late, so the choice is watched for a while and not just read once.
    EXPECT_TRUE(staysFalse([&] { return f.choice->choice().name != "Roti"; }, 100));
    pick(2);
    ASSERT_TRUE(waitUntil([&] { return f.choice->choice().name == "Teh"; }));
    // A stored category fills both id fields of the choice with its one id.
    EXPECT_EQ(f.choice->choice(), (CategoryChoice{"c2", "c2", "Teh"}));
    EXPECT_EQ(select->shownText(), "Teh");
    // Once Teh is chosen, nothing needs the unlisted Roti any more and the options drop from 4 to
    // 3.
    EXPECT_EQ(select->items().size(), 3);
    pick(0);
    ASSERT_TRUE(waitUntil([&] { return f.choice->choice() == CategoryChoice{}; }));
    EXPECT_EQ(select->shownText(), "Tanpa kategori");
}

TEST(CategoryPickerTest, PhoneSheetSearchesAndAlwaysOffersNone)
{
    PickerFixture f;
    CategoryPicker *picker = f.open(kPhone);
    EXPECT_FALSE(picker->showsTabletForm());
    ASSERT_TRUE(f.listed());
    EXPECT_EQ(picker->pickerField()->field()->text(), "Tanpa kategori");

    picker->pickerField()->open();
    CategoryPickerSheet *sheet = f.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->entryTexts(), (QStringList{"Tanpa kategori", "Kopi", "Teh"}));
    // Capitals and the blank at the end don't matter to the search: "KOPI " still finds Kopi.
    f.type(sheet->searchField(), "KOPI ");
    EXPECT_EQ(sheet->entryTexts(), (QStringList{"Tanpa kategori", "Kopi"}));
    f.type(sheet->searchField(), "zzz");
    EXPECT_EQ(sheet->entryTexts(), QStringList{"Tanpa kategori"});

    // Closing by the button is no choice, even after a search that left only the "none" entry.
    QTest::mouseClick(sheet->findChild<BdIconButton *>("closeCategorySheet"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(picker) == nullptr; }));
    EXPECT_EQ(f.choice->choice(), CategoryChoice{});

    picker->pickerField()->open();
    sheet = f.sheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet opened again lists everything, without the old search, so index 2 is Teh.
    QTest::mouseClick(sheet->entries().at(2), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.choice->choice().name == "Teh"; }));
    EXPECT_EQ(picker->pickerField()->field()->text(), "Teh");

    // A dismissed sheet keeps the choice.
    picker->pickerField()->open();
    ASSERT_NE(f.sheet(), nullptr);
    BdBottomSheet::shownOn(picker)->dismiss();
    ASSERT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(picker) == nullptr; }));
    EXPECT_EQ(f.choice->choice().name, "Teh");
}

TEST(CategoryPickerTest, ACategoryMadeFromThePickerIsChosenAtOnce)
{
    // The two forms reach the category form by different ways, but the result must be the same.
    for (const QSize size : {kPhone, kDesktop}) {
        PickerFixture f;
        CategoryPicker *picker = f.open(size);
        ASSERT_TRUE(f.listed());
        if (picker->showsTabletForm()) {
            picker->addCategory();
        } else {
            picker->pickerField()->open();
            CategoryPickerSheet *sheet = f.sheet();
            ASSERT_NE(sheet, nullptr);
            sheet->addNew();
        }
        CategoryFormSheet *form = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The search starts at the window, so it finds the form whichever way it was opened.
            form = f.host->window()->findChild<CategoryFormSheet *>();
            return form != nullptr;
        }));
        form->nameField()->setText("Roti");
        form->save();
        ASSERT_TRUE(waitUntil([&] { return f.choice->choice().name == "Roti"; }));
        EXPECT_FALSE(f.choice->choice().localId.isEmpty());
        // On phones the picker's own sheet has to go as well, not just the form that was on top of
        // it.
        EXPECT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(picker) == nullptr; }));
    }
}

} // namespace
