/*
 * Checks how a chosen category ends up in the product form and how the picker shows it. The
 * controller tests run against a real repository and database: a selection goes in, the changed
 * signal reports the end of the work, and the resulting choice is compared with the stored row.
 * The picker tests call plain functions with fixed lists and need no database.
 */
#include "application/products/category_choice.h"

#include "data/local/daos/category_dao.h"
#include "application/categories/data/category_repository.h"
#include "application/products/category_picker_options.h"
#include "support/catalogue_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

Category cat(const QString &id, const QString &name)
{
    return Category{id, name, std::nullopt, false};
}

struct Choosing : CatalogueFixture
{
    CategoryDao dao{db};
    std::shared_ptr<CategoryRepository> repository =
        std::make_shared<CategoryRepository>(dao, recorder, StaffRole::Owner);
    CategoryChoiceController controller{repository};

    // The spy is attached before select(), so a signal sent during the call is counted as well.
    // Waiting happens only when none has arrived yet, since wait() looks for a further signal and
    // would otherwise run to its 2000 ms limit and fail.
    void choose(const std::optional<Category> &category)
    {
        QSignalSpy changed(&controller, &CategoryChoiceController::changed);
        controller.select(category);
        if (changed.isEmpty()) {
            ASSERT_TRUE(changed.wait(2000));
        }
    }
};

TEST(CategoryChoiceTest, ACloudCategoryIsChosenByItsLocalCopyAndShownByItsCloudId)
{
    Choosing form;
    form.choose(cat("cloud-7", "Kopi"));
    const CategoryChoice first = form.controller.choice();
    // The local id is generated, so it can only be compared with the cloud id here and then looked
    // up in the stored row below.
    EXPECT_NE(first.localId, "cloud-7");
    EXPECT_EQ(first.pickerId, "cloud-7");
    EXPECT_EQ(first.name, "Kopi");
    EXPECT_EQ(form.rows("categories"), QStringList{first.localId + "|Kopi|NULL|0"});

    // Choosing it again reuses the copy; none clears all three.
    form.controller.setChoice({});
    // The choice was emptied first, so matching the first one shows that the same local id was
    // found again and not merely left over.
    form.choose(cat("cloud-7", "Kopi"));
    EXPECT_EQ(form.controller.choice(), first);
    form.choose(std::nullopt);
    EXPECT_EQ(form.controller.choice(), CategoryChoice{});
    EXPECT_TRUE(form.recorder->writes().isEmpty());
}

TEST(CategoryChoiceTest, ALocalCategoryKeepsItsIdForBoth)
{
    Choosing form;
    form.sql("INSERT INTO categories (id, name) VALUES ('c1', 'Teh')");
    form.choose(cat("c1", "Teh"));
    // The row c1 exists locally before the selection, so no second id comes into play.
    EXPECT_EQ(form.controller.choice(), (CategoryChoice{"c1", "c1", "Teh"}));
}

TEST(CategoryPickerOptionsTest, DropdownListsNoneTheCategoriesAndAChoiceTheListLacks)
{
    const QList<Category> listed{cat("a", "Kopi"), cat("b", "Teh")};
    struct Case
    {
        const char *name;
        QString pickerId;
        QString formName;
        QStringList texts;
        QString shown;
    };
    // An id the list lacks gets an extra last option only if the form knows its name: z with Roti
    // is added and shown, while z without a name falls back to the empty value, which is the
    // "Tanpa kategori" entry.
    const QList<Case> cases{
        {"none", "", "", {"Tanpa kategori", "Kopi", "Teh"}, ""},
        {"listed", "b", "Teh", {"Tanpa kategori", "Kopi", "Teh"}, "b"},
        {"unlisted with name", "z", "Roti", {"Tanpa kategori", "Kopi", "Teh", "Roti"}, "z"},
        {"unlisted without name", "z", "", {"Tanpa kategori", "Kopi", "Teh"}, ""},
    };
    for (const Case &c : cases) {
        const CategoryDropdownModel model = categoryDropdownModel(listed, c.pickerId, c.formName);
        QStringList texts;
        for (const CategorySelectOption &option : model.options)
            texts << option.text;
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(model.shownValue, c.shown) << c.name;
    }

    // The result is an optional within an optional: the outer one tells whether the value was
    // recognised, the inner one holds the category or none. Testing only the outer one would
    // confuse "no category" with a real one.
    const auto none = categoryForValue(listed, "");
    ASSERT_TRUE(none.has_value()); // "Tanpa kategori" chooses none
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(categoryForValue(listed, "a"), std::optional(std::optional(listed.first())));
    EXPECT_FALSE(categoryForValue(listed, "z").has_value()); // the added option changes nothing
}

TEST(CategoryPickerOptionsTest, FieldShowsTheListedNameThenTheFormsNameThenNone)
{
    const QList<Category> listed{cat("a", "Kopi")};
    // The form still holds an older name for a; the listed name wins over it.
    EXPECT_EQ(categoryFieldText(listed, "a", "Kopi lama"), "Kopi");
    EXPECT_EQ(categoryFieldText(listed, "z", "Roti"), "Roti");
    EXPECT_EQ(categoryFieldText({}, "", ""), "Tanpa kategori");
}

} // namespace
