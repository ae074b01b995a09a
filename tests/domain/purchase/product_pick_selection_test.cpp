/*
 * Exercises the selection behind a product picker, where single variants or whole products are
 * ticked and later read back as purchase items. Ticks change one ordered list; values(), countOf()
 * and confirmLabel() are views of it, and checkOf() turns two counts into a checkbox state. The
 * order of ticking matters, so the tests compare complete id lists instead of testing for
 * membership.
 */
#include "domain/purchase/product_pick_selection.h"

#include <gtest/gtest.h>

namespace {

// The last field is a fixed 0, which no expectation here reads.
PickableItem item(const QString &id, const QString &product, const QString &name, double cost = 0)
{
    return PickableItem{id, product, name, cost, 0};
}

QStringList ids(const ProductPickSelection &selection)
{
    QStringList out;
    for (const PickedItem &picked : selection.values())
        out << picked.itemId;
    return out;
}

TEST(ProductPickSelectionTest, KeepsTickOrderAndCountsInTheConfirmLabel)
{
    ProductPickSelection selection;
    EXPECT_EQ(selection.confirmLabel(), "Tambahkan");
    selection.toggle("Kopi", item("k-l", "kopi", "Large", 2500.5));
    selection.toggle("Teh", item("t", "teh", "", 0));
    selection.toggle("Kopi", item("k-s", "kopi", "Small"));
    EXPECT_EQ(ids(selection), (QStringList{"k-l", "t", "k-s"}));
    EXPECT_EQ(selection.confirmLabel(), "Tambahkan (3)");
    // The label joins product and variant name, and the cost is rounded to a whole number: 2500.5
    // becomes 2501.
    EXPECT_EQ(selection.values().at(0), (PickedItem{"kopi", "k-l", "Kopi · Large", 2501}));
    // With no variant name the label is the product name alone, without a separator.
    EXPECT_EQ(selection.values().at(1), (PickedItem{"teh", "t", "Teh", 0}));

    // Unticking removes; ticking again appends at the end.
    selection.toggle("Kopi", item("k-l", "kopi", "Large", 2500.5));
    selection.toggle("Kopi", item("k-l", "kopi", "Large", 2500.5));
    EXPECT_EQ(ids(selection), (QStringList{"t", "k-s", "k-l"}));
}

TEST(ProductPickSelectionTest, ToggleAllFillsAPartialProductThenClearsIt)
{
    const QList<PickableItem> variants{item("a", "p", "A"), item("b", "p", "B"),
                                       item("c", "p", "  ")};
    ProductPickSelection selection;
    // This item belongs to another product and has to survive both toggleAll calls on "p".
    selection.toggle("Roti", item("x", "q", ""));
    selection.toggle("Roti", variants.at(1));
    EXPECT_EQ(ProductPickSelection::checkOf(3, selection.countOf(variants)), PickCheck::Partial);
    selection.toggleAll("Roti", variants);
    // b was ticked before and keeps its place; a and c are appended behind it in variant order.
    // Adding b again would give a duplicate.
    EXPECT_EQ(ids(selection), (QStringList{"x", "b", "a", "c"}));
    EXPECT_EQ(selection.values().last().label, "Roti"); // a blank variant name
    EXPECT_EQ(ProductPickSelection::checkOf(3, selection.countOf(variants)), PickCheck::Ticked);
    selection.toggleAll("Roti", variants);
    EXPECT_EQ(ids(selection), QStringList{"x"});
    // An empty variant list has nothing to tick or clear, so the selection stays as it is.
    selection.toggleAll("Roti", {});
    EXPECT_EQ(ids(selection), QStringList{"x"});
}

TEST(ProductPickSelectionTest, CheckStateFollowsTheVariantCount)
{
    struct Case
    {
        int variants;
        int picked;
        PickCheck check;
    };
    // The count is compared with "at least", so 4 of 3 and 1 of 0 are Ticked instead of Partial.
    // Zero picks give Unticked.
    const QList<Case> cases{{3, 0, PickCheck::Unticked}, {3, 1, PickCheck::Partial},
                            {3, 3, PickCheck::Ticked},   {3, 4, PickCheck::Ticked},
                            {1, 0, PickCheck::Unticked}, {1, 1, PickCheck::Ticked},
                            {0, 1, PickCheck::Ticked}};
    for (const Case &c : cases)
        EXPECT_EQ(ProductPickSelection::checkOf(c.variants, c.picked), c.check)
            << c.variants << "/" << c.picked;
}

} // namespace
