/*
 * Pins down the rules between the product form and what gets saved, without a database or a
 * screen. A stored product becomes a draft of typed texts through draftOf, and plan turns a draft
 * into either an error message or a cleaned input for saving. Around these two, snapshot tells
 * whether a draft was changed, and giveNewIds fixes the ids of new rows before a save is sent.
 * Texts use a dot between thousands, so "15.000" stands for 15000.
 */
#include "application/products/product_form_rules.h"

#include "application/units/data/unit_repository.h"

#include <gtest/gtest.h>

namespace {

const QString kConversionError = "Setiap konversi wajib memiliki satuan dan faktor minimal 2";
const QString kDuplicateError = "Satuan konversi tidak boleh duplikat";

// Sets only name and price; the other fields keep the defaults of a new row: no id, empty cost and
// sku, tracked stock and the sellable role, as the snapshot test shows.
ItemDraft sellable(const QString &name, const QString &price)
{
    ItemDraft row;
    row.name = name;
    row.price = price;
    return row;
}

ProductDraft single(const QString &name, ItemDraft row)
{
    ProductDraft draft;
    draft.name = name;
    draft.items = {std::move(row)};
    return draft;
}

// Stock is tracked and the product is p1 for every item built here; a test that needs something
// else has to change the result.
Item storedItem(const QString &id, const QString &name, qint64 price, double cost = 0,
                const QString &role = "sellable")
{
    Item item;
    item.id = id;
    item.product = "p1";
    item.name = name;
    item.price = price;
    item.cost = cost;
    item.itemRole = role;
    item.stockEnabled = true;
    return item;
}

} // namespace

TEST(ProductFormRulesTest, SnapshotKeepsTheKeyOrderAndTheTextsAsTyped)
{
    ProductDraft draft = single(" Kopi", sellable("", "15.000"));
    draft.conversions = {ConversionDraft{std::nullopt, QString("unit-box"), "12"}};
    // The comparison is on the exact text, so a reordered key, a trimmed space or a price turned
    // into a number would all fail here. The unit is the default base unit, as the draft never
    // sets one.
    EXPECT_EQ(ProductFormRules::snapshot(draft).toStdString(),
              R"({"name":" Kopi","category":null,"type":"Single","image":null,"unit":"unit-pcs",)"
              R"("unitConversions":[{"id":null,"unit":"unit-box","factor":"12"}],)"
              R"("items":[{"id":null,"name":"","price":"15.000","cost":"","sku":"","stock":true,)"
              R"("role":"sellable"}]})");

    // A character typed and deleted again is no change; a space added is one.
    ProductDraft same = draft;
    EXPECT_EQ(ProductFormRules::snapshot(same), ProductFormRules::snapshot(draft));
    same.name += " ";
    EXPECT_NE(ProductFormRules::snapshot(same), ProductFormRules::snapshot(draft));
}

TEST(ProductFormRulesTest, ConversionRowsAreCheckedRowByRowInOrder)
{
    // A row needs a unit and a whole factor of at least 2. Its unit may equal neither the base
    // unit nor that of an earlier row, and a different factor does not excuse a repeat: box at 12
    // and box at 6 still clash.
    const struct
    {
        const char *name;
        QList<ConversionDraft> rows;
        std::optional<QString> error;
    } cases[] = {
        {"factor 1", {{std::nullopt, QString("box"), "1"}}, kConversionError},
        {"empty factor", {{std::nullopt, QString("box"), ""}}, kConversionError},
        {"letters", {{std::nullopt, QString("box"), "1a"}}, kConversionError},
        {"no unit", {{std::nullopt, std::nullopt, "12"}}, kConversionError},
        {"base unit", {{std::nullopt, QString("unit-pcs"), "12"}}, kDuplicateError},
        {"repeated unit",
         {{std::nullopt, QString("box"), "12"}, {std::nullopt, QString("box"), "6"}},
         kDuplicateError},
        // The first bad row decides, whatever follows it.
        {"duplicate before a bad factor",
         {{std::nullopt, QString("box"), "12"},
          {std::nullopt, QString("box"), "6"},
          {std::nullopt, QString("pack"), "1"}},
         kDuplicateError},
        {"good rows, trimmed", {{QString("c1"), QString("box"), " 12 "}}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProductDraft draft = single("Kopi", sellable("", "1.000"));
        draft.conversions = c.rows;
        const ProductSavePlan plan = ProductFormRules::plan(draft, "");
        EXPECT_EQ(plan.error, c.error);
        // The input is looked at only when the plan has no error. The id c1 must survive and " 12
        // " must arrive as the number 12.
        if (!c.error) {
            EXPECT_EQ(plan.input.units,
                      (QList<ProductUnitInput>{{QString("c1"), QString("box"), 12}}));
        }
    }
}

TEST(ProductFormRulesTest, ASingleItemTakesTheProductNameUnlessItHasItsOwn)
{
    // The loaded name is the product's name when the form was opened. An item still bearing it
    // follows the rename from "Kopi" to "Kopi Susu", while "Gelas besar" differs from it and is
    // left alone.
    const struct
    {
        const char *name;
        QString rowName;
        QString loadedName;
        QString saved;
    } cases[] = {
        {"new product", "", "", "Kopi Susu"},
        {"item bore the old product name", "Kopi", "Kopi", "Kopi Susu"},
        {"item with a name of its own", "Gelas besar", "Kopi", "Gelas besar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The product name is typed with blanks around it, so the item has to take over the
        // trimmed form.
        const ProductSavePlan plan = ProductFormRules::plan(
            single("  Kopi Susu ", sellable(c.rowName, "1.000")), c.loadedName);
        ASSERT_FALSE(plan.error);
        ASSERT_EQ(plan.input.items.size(), 1);
        EXPECT_EQ(plan.input.items.first().name, c.saved);
        EXPECT_EQ(plan.input.name, "Kopi Susu");
    }
}

TEST(ProductFormRulesTest, ItemInputsFollowRoleAndType)
{
    ProductDraft draft;
    draft.name = "Kopi";
    draft.type = "Variasi";
    // Each field is set to something the role overrules or the plan must clean: a price, a stock
    // flag switched off, a grouped cost and a blank sku.
    ItemDraft raw = sellable("Biji", "5.000");
    raw.role = ItemRole::RawMaterial;
    raw.stockEnabled = false;
    raw.cost = "1.235";
    raw.sku = "  ";
    ItemDraft untracked = sellable("Es", "12.000");
    untracked.stockEnabled = false;
    untracked.sku = " SKU-1 ";
    draft.items = {raw, untracked, sellable("Panas", "10.000")};

    ProductSavePlan plan = ProductFormRules::plan(draft, "");
    ASSERT_FALSE(plan.error);
    ASSERT_EQ(plan.input.items.size(), 3);
    // A raw material saves price 0 and tracks stock, whatever its fields say.
    EXPECT_EQ(plan.input.items[0].price, 0);
    EXPECT_TRUE(plan.input.items[0].stockEnabled);
    // The dot groups thousands, so "1.235" is 1235 and not a little over 1.
    EXPECT_EQ(plan.input.items[0].cost, 1235.0);
    // A sku of blanks is saved as none at all, not as an empty text; " SKU-1 " below only loses
    // its blanks.
    EXPECT_EQ(plan.input.items[0].sku, std::nullopt);
    EXPECT_EQ(plan.input.items[1].price, 12000);
    EXPECT_FALSE(plan.input.items[1].stockEnabled);
    EXPECT_EQ(plan.input.items[1].sku, QString("SKU-1"));

    // Back to "Single": the first row alone is saved.
    draft.type = "Single";
    plan = ProductFormRules::plan(draft, "");
    ASSERT_EQ(plan.input.items.size(), 1);
    EXPECT_EQ(plan.input.items[0].name, "Biji");
    EXPECT_EQ(plan.input.type, "Single");

    // Two variants need a name each; one alone may go without.
    draft.type = "Variasi";
    draft.items = {sellable("", "1.000"), sellable("Besar", "2.000")};
    EXPECT_EQ(ProductFormRules::plan(draft, "").error, QString("Nama setiap varian wajib diisi"));
    draft.items = {sellable("", "1.000")};
    EXPECT_FALSE(ProductFormRules::plan(draft, "").error);
}

TEST(ProductFormRulesTest, NewIdsAreGivenOnceAndKept)
{
    ProductDraft draft = single("Kopi", sellable("", "1.000"));
    // This row already has an id, as a row loaded from storage would, and it must come through
    // untouched.
    draft.items << ItemDraft{QString("kept"), "", "", "", "", true, ItemRole::Sellable};
    draft.conversions = {ConversionDraft{std::nullopt, QString("box"), "12"}};
    ProductFormRules::giveNewIds(draft);
    ASSERT_TRUE(draft.items[0].id);
    // 36 characters is the length of a UUID written with its four hyphens and without braces.
    EXPECT_EQ(draft.items[0].id->size(), 36);
    EXPECT_EQ(draft.items[1].id, QString("kept"));
    ASSERT_TRUE(draft.conversions[0].id);

    // A retry sends the same ids.
    const ProductDraft first = draft;
    // The second call finds every id filled in and changes nothing. Fresh ids here would make a
    // repeated save look like a new product.
    ProductFormRules::giveNewIds(draft);
    EXPECT_EQ(draft, first);
}

TEST(ProductFormRulesTest, PriceIsRequiredAboveZero)
{
    EXPECT_EQ(ProductFormRules::priceError(""), QString("Harga wajib diisi"));
    // Zero is treated like an empty field and gets the same message, which fits draftOf showing a
    // stored price of 0 as an empty text.
    EXPECT_EQ(ProductFormRules::priceError("0"), QString("Harga wajib diisi"));
    EXPECT_EQ(ProductFormRules::priceError("15.000"), std::nullopt);
}

TEST(ProductFormRulesTest, LoadingMapsTheStoredProduct)
{
    StoredProductForm stored;
    Product product;
    product.id = "p1";
    product.name = "Kopi";
    product.type = QString("Single");
    product.category = QString("c1");
    stored.product = product;
    // 1234.6 has a fraction the form does not show. The second item has no price and another role,
    // to see both mapped.
    stored.items = {storedItem("i1", "Kecil", 15000, 1234.6),
                    storedItem("i2", "", 0, 0, "raw_material")};
    stored.conversions = {UnitConversionInput{"c1", "unit-box", 12}};

    ProductDraft draft = ProductFormRules::draftOf(stored);
    // Two stored items make "Variasi" whatever the stored type says.
    EXPECT_EQ(draft.type, "Variasi");
    EXPECT_EQ(draft.unitId, "unit-pcs");
    EXPECT_EQ(draft.categoryId, QString("c1"));
    ASSERT_EQ(draft.items.size(), 2);
    EXPECT_EQ(draft.items[0].price, "15.000");
    // The cost is rounded to 1235 before the dots go in, so the fraction is gone once the form is
    // loaded.
    EXPECT_EQ(draft.items[0].cost, "1.235");
    EXPECT_EQ(draft.items[1].price, "");
    EXPECT_EQ(draft.items[1].role, ItemRole::RawMaterial);
    EXPECT_EQ(draft.conversions,
              (QList<ConversionDraft>{{QString("c1"), QString("unit-box"), "12"}}));
    // An untouched cost field saves the rounded cost.
    EXPECT_EQ(ProductFormRules::plan(draft, "Kopi").input.items[0].cost, 1235.0);

    // Without items: one new row; a stored "Variasi" stays so with one row.
    stored.items.clear();
    stored.product->type = QString("Variasi");
    draft = ProductFormRules::draftOf(stored);
    EXPECT_EQ(draft.items, QList<ItemDraft>{ItemDraft{}});
    EXPECT_EQ(draft.type, "Variasi");
    stored.product->type = QString("Single");
    EXPECT_EQ(ProductFormRules::draftOf(stored).type, "Single");
}
