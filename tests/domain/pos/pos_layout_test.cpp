/*
 * Pins the size rules of the point-of-sale screen: when it splits, how many catalog columns it
 * has, how tall cells, category bar and cart sheet are, and what a product row says about its
 * stock. Each test feeds plain values to free functions, and most of the inputs sit right at a
 * limit, so a moved threshold or a changed rounding fails here.
 */
#include "domain/pos/pos_layout.h"

#include <gtest/gtest.h>

using namespace PosLayout;

TEST(PosLayoutTest, SplitLayoutNeedsShortestSide600AndWidth900)
{
    // Both conditions must hold, and both limits are inclusive. 800 x 1280 has a shortest side of
    // 800 but is only 800 wide, so it stays unsplit.
    const struct
    {
        QSize screen;
        bool split;
    } cases[] = {{{1000, 700}, true},
                 {{900, 600}, true},
                 {{899, 700}, false},
                 {{1000, 599}, false},
                 {{800, 1280}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.screen.width()).arg(c.screen.height()).toStdString());
        EXPECT_EQ(usesSplitPosLayoutForSize(c.screen), c.split);
    }
}

TEST(PosLayoutTest, ColumnCountFollowsWidthThenShortestSide)
{
    // The width limit is exclusive: 1440 still gives 4 columns and 1441 gives 6.
    EXPECT_EQ(posCatalogColumnCount({1441, 900}), 6);
    EXPECT_EQ(posCatalogColumnCount({1440, 900}), 4);
    EXPECT_EQ(posCatalogColumnCount({800, 1280}), 4);
    EXPECT_EQ(posCatalogColumnCount({390, 844}), 2);
}

TEST(PosLayoutTest, CellAndCategoryBarHeightsClampTheTextScale)
{
    // The numbers fit a column width plus a text part: 800 / 4 + 86 = 286.
    EXPECT_EQ(catalogCellHeight(800, 4, true, 1.0), 286);
    EXPECT_EQ(catalogCellHeight(360, 2, false, 1.0), 270);
    // 2.0 counts as 1.5: 17 more than at 1.0.
    EXPECT_EQ(catalogCellHeight(800, 4, true, 2.0), 303);
    // A scale below 1.0 counts as 1.0, so small text does not shrink the cell.
    EXPECT_EQ(catalogCellHeight(800, 4, true, 0.8), 286);
    // A negative width counts as 0, which leaves just the 86 of the text part.
    EXPECT_EQ(catalogCellHeight(-10, 4, true, 1.0), 86);
    EXPECT_EQ(categoryBarHeight(true, 1.0), 48);
    EXPECT_EQ(categoryBarHeight(false, 1.0), 44);
    EXPECT_EQ(categoryBarHeight(false, 2.0), 54);
}

TEST(PosLayoutTest, RemainingShowsOnlyForSingleTrackedProductsInStock)
{
    ProductListItem single{.id = "p", .name = "Kopi", .variantCount = 1, .stock = 3};
    ProductListItem variant = single;
    variant.type = QStringLiteral("Variasi");
    ProductListItem soldOut = single;
    // The stock of 3 stays set, so this row shows that the sold-out flag wins over a balance.
    soldOut.soldOut = true;
    ProductListItem unknown = single;
    unknown.stock.reset();
    const struct
    {
        const char *name;
        ProductListItem row;
        qint64 inCart;
        std::optional<qint64> remaining;
    } cases[] = {{"all in cart", single, 3, 0},
                 {"two in cart", single, 2, 1},
                 {"more than the balance", single, 5, 0},
                 {"variant", variant, 0, std::nullopt},
                 {"sold out", soldOut, 0, std::nullopt},
                 {"no balance", unknown, 0, std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(catalogRemaining(c.row, c.inCart), c.remaining);
    }
}

TEST(PosLayoutTest, CartSheetHeightIsClampedTo240And72PercentOfTheScreen)
{
    // Ten lines at 82 each already come to 820, so the cap applies: 72% of 800 is 576.
    EXPECT_EQ(cartSheetHeight(10, false, false, 800), 576);
    EXPECT_EQ(cartSheetHeight(1, false, false, 800), 240);
    // 392 lies between 240 and 576, so the sum is returned unclamped.
    EXPECT_EQ(cartSheetHeight(2, true, true, 800), 82 * 2 + 140 + 88);
}

TEST(PosLayoutTest, StockRefusalNamesTheProductAndWhatIsLeft)
{
    EXPECT_EQ(stockRefusal(QStringLiteral("Kopi"), 2), QStringLiteral("Stok Kopi hanya 2."));
    EXPECT_EQ(stockRefusal(QStringLiteral("Kopi"), 0), QStringLiteral("Stok Kopi sudah habis."));
    // A negative balance reads as sold out rather than showing a negative number.
    EXPECT_EQ(stockRefusal(QStringLiteral("Kopi"), -1), QStringLiteral("Stok Kopi sudah habis."));
}
